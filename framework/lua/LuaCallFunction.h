#pragma once
// Components that call one named function of a Lua table: with no arguments
// (LuaCallFunction, plus its OnCall event) or with a list of arguments
// (LuaCallFunctionArgs). The function is read from the table when the component
// is created; errors inside the call are dropped.
#include <string>
#include <vector>

#include "api/lua/ILuaTable.h"
#include "engine/core/Event.h"
#include "engine/core/Serialization.h"
#include "engine/lua/Lua.h"
#include "engine/ui/Controls.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/lua/LuaBehaviour.h"
#include "framework/lua/LuaBound.h"

namespace Framework::Lua {

// A table handle that reads as null once the component behind it is gone.
class TableRef {
public:
    TableRef() = default;
    explicit TableRef(ILuaTable* table);
    ILuaTable* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const ILuaTable* other) const { return Get() == other; }

private:
    ILuaTable* _table = nullptr;
    Engine::Ref<Engine::Object> _owner;  // set when the table is a component
    bool _isObject = false;
};

class LuaBaseCallFunction : public Core::BaseBehaviour {
public:
    std::string _functionName;
    EMBER_COMPONENT(LuaBaseCallFunction, "Framework.Lua.LuaBaseCallFunction", EMBER_FIELD(_functionName));

    const std::string& FunctionName() const { return _functionName; }
    bool IsReleased() const { return _released; }

protected:
    // Subscribes to the manager's OnUninit and takes the table (logging
    // "ILuaTable is null" when there is none). Returns the table, or null.
    ILuaTable* BindTable(ILuaTable* table);
    virtual void Release();
    void OnDestroy() override;

    TableRef _tableRef;
    UninitSubscription _uninit;
    bool _released = false;
};

class LuaCallFunction : public LuaBaseCallFunction {
public:
    EMBER_COMPONENT(LuaCallFunction, "Framework.Lua.LuaCallFunction", EMBER_BASE(LuaBaseCallFunction));

    ILuaTable* Table() const { return _tableRef.Get(); }
    bool IsBound() const { return !_function.IsEmpty(); }
    // The bound function, then OnCall, each with errors dropped.
    void Call();
    Engine::Event<> OnCall;

    virtual ILuaTable* GetTable() = 0;

protected:
    void Awake() override;
    void Release() override;

    Engine::Lua::Function _function;
};

class LuaCallFunctionArgs : public LuaBaseCallFunction {
public:
    EMBER_COMPONENT(LuaCallFunctionArgs, "Framework.Lua.LuaCallFunctionArgs",
                    EMBER_BASE(LuaBaseCallFunction));

    ILuaTable* Table() const { return _tableRef.Get(); }
    bool IsBound() const { return !_function.IsEmpty(); }
    // The bound function with the arguments as separate Lua arguments; errors dropped.
    void Call(const std::vector<Engine::Lua::Value>& args);
    template <typename... A>
    requires(!(sizeof...(A) == 1 &&
               (std::is_same_v<std::remove_cvref_t<A>, std::vector<Engine::Lua::Value>> &&
                ...))) void Call(A&&... args) {
        Call(std::vector<Engine::Lua::Value>{Engine::Lua::Value(std::forward<A>(args))...});
    }

    virtual ILuaTable* GetTable() = 0;

protected:
    void Awake() override;
    void Release() override;

    Engine::Lua::Function _function;
};

// Calls a function of the LuaBehaviour set in the template.
class LuaCallFunctionBehaviour : public LuaCallFunction {
public:
    Engine::Ref<LuaBehaviour> _luaBehaviour;
    EMBER_COMPONENT(LuaCallFunctionBehaviour, "Framework.Lua.LuaCallFunctionBehaviour",
                    EMBER_BASE(LuaCallFunction), EMBER_FIELD(_luaBehaviour));

    ILuaTable* GetTable() override;
};

// Calls its function when the button on the same object is clicked.
class ButtonLuaEventTrigger : public LuaCallFunctionBehaviour {
public:
    Engine::Ref<Engine::UI::Button> _buttonUI;
    EMBER_COMPONENT(ButtonLuaEventTrigger, "Framework.Lua.ButtonLuaEventTrigger",
                    EMBER_BASE(LuaCallFunctionBehaviour));

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::uint64_t _listener = 0;
};

}  // namespace Framework::Lua
