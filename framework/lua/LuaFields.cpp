/*
 * Stores values and object references set in the template into a Lua table under string keys, and
 * converts those settings to and from JSON. OnInit does the storing: LuaTableFields accepts only
 * the table of its own object, while FieldList and LuaSceneObjectField write to the non-null table
 * they are given. In OnUninit, FieldList clears its keys, whereas LuaTableFields just forgets its
 * table. The codecs build a read result aside, so a failed read leaves the output untouched.
 */
#include "framework/lua/LuaFields.h"

#include "framework/core/Global.h"

namespace Framework::Lua {

namespace L = Engine::Lua;

// ---- LuaTableFields ---------------------------------------------------------------------

void LuaTableFields::Take() {
    // Whichever of Awake and OnInit comes first does the work. Forget leaves _taken set, so a
    // forgotten table is not taken again.
    if (_taken) return;
    _taken = true;
    _lua = TableRef(GetComponent<ILuaTable>());
    if (ILuaManager* manager = Core::Global::LuaManager()) _uninit.Subscribe(*manager, [this] { Forget(); });
}

void LuaTableFields::Awake() {
    Take();
}

void LuaTableFields::OnInit(ILuaTable* lua) {
    // The LuaBehaviour of this object may be created (and call in) before this
    // component's own creation; take the table now in that case.
    Take();
    ILuaTable* own = _lua.Get();
    // Compares by identity, so a table from another object is ignored. After Forget, own is null
    // and no table can match.
    if (!lua || lua != own) return;
    for (const Field& f : _fields) {
        switch (f._type) {
            case Field::Type::Object:
                lua->SetStrKeyValue(f._name, L::Value::Object<Engine::Object>(f._object.Get()));
                break;
            case Field::Type::Long:
                lua->SetStrKeyValue(f._name, L::Value(f._long));
                break;
            case Field::Type::Double:
                lua->SetStrKeyValue(f._name, L::Value(f._double));
                break;
            case Field::Type::String:
                // An absent string still creates the key, with "" as its value, so the script does
                // not read nil.
                lua->SetStrKeyValue(f._name, L::Value(f._string.value_or(std::string())));
                break;
        }
    }
}

void LuaTableFields::OnUninit(ILuaTable*) {
    Forget();
}

void LuaTableFields::OnDestroy() {
    Forget();
}

void LuaTableFields::Forget() {
    _uninit.Unsubscribe();
    _lua = TableRef();
}

// ---- FieldList ---------------------------------------------------------------------------

std::string FieldListEntry::FieldName() const {
    // With _fieldName empty and an object named "Icon", the key is "Icon". With neither a name nor
    // an object the result is empty, and FieldList skips the entry.
    if (!_fieldName.empty()) return _fieldName;
    Engine::GameObject* go = FieldValue.Get();
    return go ? go->Name() : std::string();
}

L::Value FieldListEntry::GetField() const {
    Engine::GameObject* go = FieldValue.Get();
    if (!go) return {};
    if (FieldType.empty() || FieldType == "GameObject" || FieldType == "Engine.GameObject")
        return L::Value::Object(go);
    return L::Value::Object<Engine::Component>(go->GetComponentByTypeName(FieldType));
}

void FieldList::OnInit(ILuaTable* lua) {
    if (!lua || _fields.empty()) return;
    for (const auto& f : _fields) {
        std::string name = f.FieldName();
        if (!name.empty()) lua->SetStrKeyValue(name, f.GetField());
    }
}

void FieldList::OnUninit(ILuaTable* lua) {
    if (!lua || _fields.empty()) return;
    for (const auto& f : _fields) {
        std::string name = f.FieldName();
        // An empty Value is nil, and storing nil under a key removes it from a Lua table.
        if (!name.empty()) lua->SetStrKeyValue(name, L::Value());
    }
}

// ---- LuaSceneObjectField ------------------------------------------------------------------

void LuaSceneObjectField::OnInit(ILuaTable* lua) {
    if (!lua) return;
    lua->SetStrKeyValue(Name(), L::Value::Object(GetGameObject()));
}

}  // namespace Framework::Lua

// ---- template fields ------------------------------------------------------------------------

namespace Engine {

namespace {
template <typename T>
bool ReadMember(const JsonValue& obj, const char* name, T& out, ReadContext& c) {
    auto it = obj.FindMember(name);
    // A missing member counts as success and leaves out at its default, so a template may omit it.
    // Reading fails only when a member is present and its codec rejects it.
    if (it == obj.MemberEnd()) return true;
    return FieldCodec<T>::Read(it->value, out, c);
}
template <typename T>
void WriteMember(JsonValue& obj, const char* name, const T& v, WriteContext& c) {
    // StringRef keeps the pointer without copying the text, so name must outlive the JSON value;
    // the callers here pass string literals.
    obj.AddMember(rapidjson::StringRef(name), FieldCodec<T>::Write(v, c), c.Allocator());
}
}  // namespace

bool FieldCodec<Framework::Lua::LuaTableField>::Read(const JsonValue& v, F& out, ReadContext& c) {
    if (!v.IsObject()) return false;
    F f;
    if (!ReadMember(v, "_name", f._name, c) || !ReadMember(v, "_object", f._object, c) ||
        !ReadMember(v, "_long", f._long, c) || !ReadMember(v, "_double", f._double, c) ||
        !ReadMember(v, "_type", f._type, c))
        return false;
    // Read by hand because the member is optional: missing or null leaves _string absent, while ""
    // gives a string that is present but empty.
    auto s = v.FindMember("_string");
    if (s != v.MemberEnd() && !s->value.IsNull()) {
        std::string text;
        if (!FieldCodec<std::string>::Read(s->value, text, c)) return false;
        f._string = std::move(text);
    }
    out = std::move(f);
    return true;
}

JsonValue FieldCodec<Framework::Lua::LuaTableField>::Write(const F& v, WriteContext& c) {
    JsonValue o(rapidjson::kObjectType);
    WriteMember(o, "_name", v._name, c);
    WriteMember(o, "_type", v._type, c);
    WriteMember(o, "_object", v._object, c);
    WriteMember(o, "_long", v._long, c);
    WriteMember(o, "_double", v._double, c);
    // Absent is written as null, which Read turns back into absent, so it stays distinct from ""
    // over a round trip.
    if (v._string)
        WriteMember(o, "_string", *v._string, c);
    else
        o.AddMember("_string", JsonValue(rapidjson::kNullType), c.Allocator());
    return o;
}

void FieldCodec<Framework::Lua::LuaTableField>::Clone(F& d, const F& s, CloneContext& c) {
    // Copies the plain members first; the reference then goes through its own codec, which gets
    // the clone context. In the other order this assignment would overwrite the codec's result.
    d = s;
    FieldCodec<Ref<Object>>::Clone(d._object, s._object, c);
}

bool FieldCodec<Framework::Lua::FieldListEntry>::Read(const JsonValue& v, F& out, ReadContext& c) {
    if (!v.IsObject()) return false;
    F f;
    if (!ReadMember(v, "_fieldName", f._fieldName, c) || !ReadMember(v, "FieldType", f.FieldType, c) ||
        !ReadMember(v, "FieldValue", f.FieldValue, c))
        return false;
    out = std::move(f);
    return true;
}

JsonValue FieldCodec<Framework::Lua::FieldListEntry>::Write(const F& v, WriteContext& c) {
    JsonValue o(rapidjson::kObjectType);
    WriteMember(o, "_fieldName", v._fieldName, c);
    WriteMember(o, "FieldType", v.FieldType, c);
    WriteMember(o, "FieldValue", v.FieldValue, c);
    return o;
}

void FieldCodec<Framework::Lua::FieldListEntry>::Clone(F& d, const F& s, CloneContext& c) {
    // As for LuaTableField, the whole copy must come before the reference is cloned.
    d = s;
    FieldCodec<Ref<GameObject>>::Clone(d.FieldValue, s.FieldValue, c);
}

}  // namespace Engine
