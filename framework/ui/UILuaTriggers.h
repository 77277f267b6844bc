#pragma once
// Components of a Lua form's template that call named functions of the form's
// table: on a pointer click (UIButtonLuaEventTrigger) and on a toggle's value
// change (UIToggleLuaEventTrigger, called with the toggle and its new value).
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "framework/lua/LuaCallFunction.h"
#include "framework/ui/UILuaForm.h"

namespace Framework::UI {

class UILuaCallFunction : public Lua::LuaCallFunction {
public:
    Engine::Ref<UILuaForm> _luaForm;
    EMBER_COMPONENT(UILuaCallFunction, "Framework.UI.UILuaCallFunction", EMBER_BASE(Lua::LuaCallFunction),
                    EMBER_FIELD(_luaForm));
    // The form, created first when the engine has not activated it yet.
    Lua::ILuaTable* GetTable() override;
};

class UILuaCallFunctionArgs : public Lua::LuaCallFunctionArgs {
public:
    Engine::Ref<UILuaForm> _luaForm;
    EMBER_COMPONENT(UILuaCallFunctionArgs, "Framework.UI.UILuaCallFunctionArgs",
                    EMBER_BASE(Lua::LuaCallFunctionArgs), EMBER_FIELD(_luaForm));
    Lua::ILuaTable* GetTable() override;
};

class UIButtonLuaEventTrigger : public UILuaCallFunction, public Engine::UI::IPointerClickHandler {
public:
    EMBER_COMPONENT(UIButtonLuaEventTrigger, "Framework.UI.UIButtonLuaEventTrigger",
                    EMBER_BASE(UILuaCallFunction));
    void OnPointerClick(Engine::UI::PointerEventData& eventData) override;
};

class UIToggleLuaEventTrigger : public UILuaCallFunctionArgs {
public:
    EMBER_COMPONENT(UIToggleLuaEventTrigger, "Framework.UI.UIToggleLuaEventTrigger",
                    EMBER_BASE(UILuaCallFunctionArgs));
    Engine::UI::Toggle* ToggleUI() const { return _toggleUI.Get(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Ref<Engine::UI::Toggle> _toggleUI;
    std::uint64_t _listener = 0;
};

}  // namespace Framework::UI
