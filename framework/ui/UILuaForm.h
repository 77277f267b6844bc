#pragma once
// Lua forms: a form whose behaviour is the script "ui." + LuaName, run in a
// table of the form's own; the UI manager's notifications reach functions of
// that table. The show and hide companions pass OnShowed/OnHided on.
#include <memory>
#include <string>

#include "api/lua/ILuaTable.h"
#include "engine/lua/Lua.h"
#include "engine/ui/RectTransform.h"
#include "framework/lua/KeyValueDataSource.h"
#include "framework/lua/LuaBound.h"
#include "framework/ui/UIForm.h"

namespace Framework::UI {

class UILuaForm : public BaseUIForm,
                  public Lua::ILuaTable,
                  public IUIFormLoadHandler,
                  public IUIFormUnloadHandler,
                  public IUIFormFreezeHandler,
                  public IUIFormDefreezeHandler {
public:
    static constexpr const char* LUA_PATH = "ui.";
    std::string LuaName;
    ::KeyValueDataSource _values;
    ::KeyValueObjectSource _objects;

    ~UILuaForm() override;

    const std::string& LuaFileName() const { return LuaName; }
    // The form's table (nullptr before creation and after release).
    Lua::ILuaTable* LuaTable() const { return _table.get(); }
    Engine::UI::RectTransform* Rect();

    // Runs the creation step now if the engine has not activated the form yet,
    // so notifications and companions that arrive first find the table.
    void EnsureCreated();
    bool Created() const { return _created; }

    // ILuaTable: throws std::runtime_error("no Lua table") once the table is gone.
    const Engine::Lua::Table& LuaRef() const override;
    void Dispose() override { BaseUIForm::Dispose(); }

    void OnLoaded() override;
    void OnUnload() override;
    void OnFreeze() override;
    void OnDefreeze() override;
    void Refresh() override;
    void OnMessage(Core::IMessage& message) override;

    EMBER_COMPONENT(UILuaForm, "Framework.UI.UILuaForm", EMBER_BASE(BaseUIForm), EMBER_FIELD(LuaName),
                    EMBER_FIELD(_values), EMBER_FIELD(_objects));

protected:
    void Awake() override { EnsureCreated(); }
    void OnDestroy() override;

private:
    void Shutdown(bool guarded);
    std::shared_ptr<Lua::ILuaTable> _table;
    Engine::Lua::Function _onLoaded, _onUnloaded, _onFreeze, _onDefreeze, _onMessage, _onRefresh;
    Lua::UninitSubscription _uninit;
    Engine::Ref<Engine::UI::RectTransform> _rect;
    bool _created = false;
    bool _creating = false;
};

// Passes OnShowed to the table's "onShowed" (or OnHided to "onHide") of the
// form on the same object; binds at its first event, after the form's creation.
class UILuaFormShowHandler : public Core::BaseBehaviour, public IUIFormShowedHandler {
public:
    void OnShowed() override;
    EMBER_COMPONENT(UILuaFormShowHandler, "Framework.UI.UILuaFormShowHandler");

private:
    Engine::Lua::Function _fn;
    bool _bound = false;
};

class UILuaFormHidedHandler : public Core::BaseBehaviour, public IUIFormHidedHandler {
public:
    void OnHided() override;
    EMBER_COMPONENT(UILuaFormHidedHandler, "Framework.UI.UILuaFormHidedHandler");

private:
    Engine::Lua::Function _fn;
    bool _bound = false;
};

}  // namespace Framework::UI
