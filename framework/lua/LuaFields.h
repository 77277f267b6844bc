#pragma once
// Field binding: small components that hand values and object references to the
// script of a Lua-bound object without code. The object's LuaBehaviour calls
// their OnInit after its script has run and their OnUninit before it releases
// its table (api/lua/ILuaTableHandlers.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/lua/ILuaTable.h"
#include "api/lua/ILuaTableHandlers.h"
#include "engine/core/Component.h"
#include "engine/core/Serialization.h"
#include "engine/core/Transform.h"
#include "engine/lua/Lua.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "framework/lua/LuaBound.h"
#include "framework/lua/LuaCallFunction.h"

namespace Framework::Lua {

// One field of a LuaTableFields; only the member that _type selects is used.
struct LuaTableField {
    enum class Type : std::int32_t { Object = 0, Long = 1, Double = 2, String = 3 };
    std::string _name;
    Engine::Ref<Engine::Object> _object;
    std::int64_t _long = 0;
    double _double = 0;
    std::optional<std::string> _string;  // absent: stored as ""
    Type _type = Type::Object;
};

// One entry of a FieldList.
struct FieldListEntry {
    std::string _fieldName;
    std::string FieldType;  // a component type name, or empty for the object itself
    Engine::Ref<Engine::GameObject> FieldValue;

    // _fieldName, or the name of FieldValue when it is empty.
    std::string FieldName() const;
    // FieldValue itself when FieldType is empty or names the scene-object type,
    // else its component of that type name (nil when it has none).
    Engine::Lua::Value GetField() const;
};

}  // namespace Framework::Lua

namespace Engine {
template <>
struct FieldCodec<Framework::Lua::LuaTableField> {
    using F = Framework::Lua::LuaTableField;
    static bool Read(const JsonValue& v, F& out, ReadContext& c);
    static JsonValue Write(const F& v, WriteContext& c);
    static void Clone(F& d, const F& s, CloneContext& c);
};
template <>
struct FieldCodec<Framework::Lua::FieldListEntry> {
    using F = Framework::Lua::FieldListEntry;
    static bool Read(const JsonValue& v, F& out, ReadContext& c);
    static JsonValue Write(const F& v, WriteContext& c);
    static void Clone(F& d, const F& s, CloneContext& c);
};
}  // namespace Engine

namespace Framework::Lua {

// Typed fields for the LuaBehaviour of its own object only.
class LuaTableFields : public Engine::MonoBehaviour,
                       public ILuaTableInitHandler,
                       public ILuaTableUninitHandler {
public:
    using Field = LuaTableField;

    std::vector<Field> _fields;
    EMBER_COMPONENT(LuaTableFields, "Framework.Lua.LuaTableFields", EMBER_FIELD(_fields));

    // Stores the fields, provided `lua` is the ILuaTable component of this object.
    void OnInit(ILuaTable* lua) override;
    void OnUninit(ILuaTable* lua) override;
    ILuaTable* Lua() const { return _lua.Get(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Take();
    void Forget();
    TableRef _lua;
    bool _taken = false;
    UninitSubscription _uninit;
};

// Scene objects, or components of them, for every Lua-bound ancestor.
class FieldList : public Engine::MonoBehaviour, public ILuaTableInitHandler, public ILuaTableUninitHandler {
public:
    using FieldComponent = FieldListEntry;

    std::vector<FieldComponent> _fields;
    EMBER_COMPONENT(FieldList, "Framework.Lua.FieldList", EMBER_FIELD(_fields));

    const std::vector<FieldComponent>& Fields() const { return _fields; }
    void OnInit(ILuaTable* lua) override;
    // Removes the keys it published.
    void OnUninit(ILuaTable* lua) override;
};

// Its own scene object, under the object's name.
class LuaSceneObjectField : public Engine::MonoBehaviour, public ILuaTableInitHandler {
public:
    EMBER_COMPONENT(LuaSceneObjectField, "Framework.Lua.LuaSceneObjectField");
    void OnInit(ILuaTable* lua) override;
};

// A component of kind T on its own object, under _fieldName (or the object's name).
template <typename T>
class LuaComponentField : public Engine::MonoBehaviour, public ILuaTableInitHandler {
public:
    std::string _fieldName;
    void OnInit(ILuaTable* lua) override {
        if (!lua) return;
        T* component = GetComponent<T>();
        if (!component) return;
        lua->Set(_fieldName.empty() ? Name() : _fieldName, component);
    }
};

class LuaTransformField : public LuaComponentField<Engine::Transform> {
public:
    EMBER_COMPONENT(LuaTransformField, "Framework.Lua.LuaTransformField", EMBER_FIELD(_fieldName));
};
class LuaButtonField : public LuaComponentField<Engine::UI::Button> {
public:
    EMBER_COMPONENT(LuaButtonField, "Framework.Lua.LuaButtonField", EMBER_FIELD(_fieldName));
};
class LuaRectTransformField : public LuaComponentField<Engine::UI::RectTransform> {
public:
    EMBER_COMPONENT(LuaRectTransformField, "Framework.Lua.LuaRectTransformField", EMBER_FIELD(_fieldName));
};
class LuaTextField : public LuaComponentField<Engine::UI::Text> {
public:
    EMBER_COMPONENT(LuaTextField, "Framework.Lua.LuaTextField", EMBER_FIELD(_fieldName));
};
class LuaToggleField : public LuaComponentField<Engine::UI::Toggle> {
public:
    EMBER_COMPONENT(LuaToggleField, "Framework.Lua.LuaToggleField", EMBER_FIELD(_fieldName));
};

}  // namespace Framework::Lua
