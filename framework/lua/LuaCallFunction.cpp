/*
 * Binds one named Lua function when a component awakes and calls it later without letting its
 * errors out. Awake passes the table from GetTable to BindTable, which subscribes to the manager's
 * OnUninit and keeps a TableRef, and BindFunction then reads the function. Release runs from
 * OnUninit or OnDestroy, drops the function and sets _released, after which Awake binds nothing.
 */
#include "framework/lua/LuaCallFunction.h"

#include "framework/lua/LuaBehaviour.h"

namespace Framework::Lua {

TableRef::TableRef(ILuaTable* table) : _table(table) {
    if (auto* o = dynamic_cast<Engine::Object*>(table)) {
        _owner = Engine::Ref<Engine::Object>(o);
        _isObject = true;
    }
}

ILuaTable* TableRef::Get() const {
    // An empty _owner alone proves nothing, since a table that is no engine object never sets it;
    // _isObject tells that case from a component that has gone.
    if (_isObject && !_owner) return nullptr;
    return _table;
}

ILuaTable* LuaBaseCallFunction::BindTable(ILuaTable* table) {
    // Release is virtual, so this handler also clears the function held by the derived class.
    if (ILuaManager* manager = LuaManager()) _uninit.Subscribe(*manager, [this] { Release(); });
    _tableRef = TableRef(table);
    if (!table) LogError("ILuaTable is null");
    return table;
}

void LuaBaseCallFunction::Release() {
    _uninit.Unsubscribe();
    _released = true;
}

void LuaBaseCallFunction::OnDestroy() {
    Core::BaseBehaviour::OnDestroy();
    Release();
}

void LuaCallFunction::Awake() {
    if (_released) return;
    if (ILuaTable* table = BindTable(GetTable())) _function = BindFunction(table, FunctionName());
}

void LuaCallFunction::Call() {
    // Two separate guarded calls, so an error in the script function does not keep OnCall from
    // running.
    TryAcyion([this] { CallIfBound(_function); });
    TryAcyion([this] { OnCall.Invoke(); });
}

void LuaCallFunction::Release() {
    LuaBaseCallFunction::Release();
    _function = {};
}

void LuaCallFunctionArgs::Awake() {
    if (_released) return;
    if (ILuaTable* table = BindTable(GetTable())) _function = BindFunction(table, FunctionName());
}

void LuaCallFunctionArgs::Call(const std::vector<Engine::Lua::Value>& args) {
    if (_function.IsEmpty()) return;
    try {
        _function.CallWith(args);
    } catch (...) {
    }
}

void LuaCallFunctionArgs::Release() {
    LuaBaseCallFunction::Release();
    _function = {};
}

ILuaTable* LuaCallFunctionBehaviour::GetTable() {
    return _luaBehaviour.Get();
}

void ButtonLuaEventTrigger::Awake() {
    LuaCallFunctionBehaviour::Awake();
    _buttonUI = GetComponent<Engine::UI::Button>();
    if (Engine::UI::Button* b = _buttonUI.Get()) _listener = b->onClick.AddListener([this] { Call(); });
}

void ButtonLuaEventTrigger::OnDestroy() {
    // The button may have gone first. The listener captures this, so it must be removed while the
    // component still exists; 0 means none was added.
    if (Engine::UI::Button* b = _buttonUI.Get(); b && _listener) b->onClick.RemoveListener(_listener);
    _listener = 0;
    LuaCallFunctionBehaviour::OnDestroy();
}

}  // namespace Framework::Lua
