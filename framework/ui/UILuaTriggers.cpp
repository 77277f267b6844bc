/*
 * Finds the Lua table that a template's click and toggle components call, creating the form on
 * demand, and keeps the toggle's listener for as long as the component lives.
 */
#include "framework/ui/UILuaTriggers.h"

#include "engine/core/GameObject.h"

namespace Framework::UI {

Lua::ILuaTable* UILuaCallFunction::GetTable() {
    if (!_luaForm) return nullptr;
    _luaForm->EnsureCreated();
    // Hands out the form, itself an ILuaTable, and not its inner table.
    return _luaForm->LuaTable() ? _luaForm.Get() : nullptr;
}

Lua::ILuaTable* UILuaCallFunctionArgs::GetTable() {
    if (!_luaForm) return nullptr;
    _luaForm->EnsureCreated();
    return _luaForm->LuaTable() ? _luaForm.Get() : nullptr;
}

void UIButtonLuaEventTrigger::OnPointerClick(Engine::UI::PointerEventData& /*eventData*/) {
    Call();
}

void UIToggleLuaEventTrigger::Awake() {
    UILuaCallFunctionArgs::Awake();
    _toggleUI = GetComponent<Engine::UI::Toggle>();
    if (!_toggleUI) return;
    Engine::Ref<UIToggleLuaEventTrigger> self(this);
    // Testing the captured reference lets a call after the component's end do nothing.
    _listener = _toggleUI->onValueChanged.AddListener([self](bool isOn) {
        if (!self || !self->IsBound()) return;
        self->Call(static_cast<Engine::Object*>(self->_toggleUI.Get()), isOn);
    });
}

void UIToggleLuaEventTrigger::OnDestroy() {
    if (_toggleUI) _toggleUI->onValueChanged.RemoveListener(_listener);
    UILuaCallFunctionArgs::OnDestroy();
}

}  // namespace Framework::UI
