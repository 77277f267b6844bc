/*
 * Runs a form's Lua script with a table of its own and forwards form events to functions the
 * script defines. EnsureCreated builds the table, fills it and binds the callbacks; OnLoaded and
 * the show and hide handlers call it before they look for a function, so whichever comes first
 * creates the form. The table is disposed in OnUnload or Shutdown, after the script's onUnloaded
 * has had its turn.
 */
#include "framework/ui/UILuaForm.h"

#include <functional>
#include <stdexcept>

#include "api/lua/ILuaManager.h"
#include "api/lua/ILuaTableHandlers.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "framework/lua/LuaValues.h"

namespace Framework::UI {

namespace L = Engine::Lua;

namespace {

// Keeps a script error from reaching the caller: it is logged with the callback's name and the
// caller goes on.
template <typename F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Engine::Console::LogException(std::string(what) + ": " + e.what());
    } catch (...) {
        Engine::Console::LogException(std::string(what) + ": unknown error");
    }
}

// Creates the form first, because a handler may run before the form has a table. Without a form or
// table it logs an error and returns an empty function.
L::Function TakeFromForm(Engine::Component* self, const char* name) {
    auto* form = self->GetComponent<UILuaForm>();
    if (form) form->EnsureCreated();
    if (!form || !form->LuaTable()) {
        Core::BaseBehaviour::LogError("ILuaTable is null");
        return {};
    }
    return Lua::BindFunction(form->LuaTable(), name);
}

}  // namespace

// The subscription's callback captures this, so it must not outlive the form, even if OnDestroy
// never ran.
UILuaForm::~UILuaForm() {
    _uninit.Unsubscribe();
}

Engine::UI::RectTransform* UILuaForm::Rect() {
    if (!_rect) _rect = dynamic_cast<Engine::UI::RectTransform*>(GetTransform());
    return _rect.Get();
}

// Throws when the table was never created, was released, or its Lua reference is no longer alive.
const L::Table& UILuaForm::LuaRef() const {
    if (!_table || !_table->LuaRef().IsAlive())
        throw std::runtime_error("UILuaForm " + Name() + ": no Lua table");
    return _table->LuaRef();
}

// _creating turns away calls that come back here while the script or an init handler runs. Without
// a manager neither flag is set, so a later call tries again; once the script has been started,
// _created stays set even if it throws.
void UILuaForm::EnsureCreated() {
    if (_created || _creating) return;
    Lua::ILuaManager* manager = LuaManager();
    if (!manager) {
        LogError("UILuaForm {0}: there is no Lua manager", {Name()});
        return;
    }
    _creating = true;
    _created = true;
    _uninit.Subscribe(*manager, [this] { Shutdown(false); });
    _table = manager->NewTableAtGlobal();
    _table->Set("this", _table->LuaRef());
    _table->Set("self", static_cast<BaseUIForm*>(this));
    try {
        manager->DoFile(std::string(LUA_PATH) + LuaName, *_table);
        // Set after DoFile, so the script's top-level code cannot read these yet, and entries of
        // _values and _objects replace what it stored under the same keys.
        _table->Set("transform", GetTransform());
        _table->Set("gameObject", GetGameObject());
        for (const auto& [key, entry] : _values)
            _table->SetStrKeyValue(key, Lua::ToLuaValue(entry.Value()));
        for (const auto& [key, slot] : _objects)
            _table->SetStrKeyValue(key, L::Value::Object<Engine::Object>(slot.Get()));
        _values.Reset();
        _objects.Reset();
        // The script may keep the function longer than the form lives; the Ref then tests false
        // and find returns nullptr.
        Engine::Ref<UILuaForm> self(this);
        _table->Set("find", std::function<Engine::Transform*(std::string)>(
                                [self](std::string path) -> Engine::Transform* {
                                    return self ? self->GetTransform()->Find(path) : nullptr;
                                }));
        for (auto* h : GetGameObject()->GetComponentsInChildren<Lua::ILuaTableInitHandler>(true))
            h->OnInit(this);
    } catch (...) {
        _creating = false;
        throw;
    }
    _creating = false;
    // The script or an init handler may have led to an unload or shutdown that released the table,
    // leaving nothing to bind.
    if (!_table) return;
    _onLoaded = Lua::BindFunction(_table.get(), "onLoaded");
    _onUnloaded = Lua::BindFunction(_table.get(), "onUnloaded");
    _onFreeze = Lua::BindFunction(_table.get(), "onFreeze");
    _onDefreeze = Lua::BindFunction(_table.get(), "onDefreeze");
    _onMessage = Lua::BindFunction(_table.get(), "onMessage");
    _onRefresh = Lua::BindFunction(_table.get(), "onRefresh");
}

void UILuaForm::OnLoaded() {
    // A template stored inactive has not been created yet: create it now.
    EnsureCreated();
    // Moved out and cleared before the call, so onLoaded runs at most once even if it leads back
    // here.
    L::Function f = std::move(_onLoaded);
    _onLoaded = {};
    Guarded("onLoaded", [&] { Lua::CallIfBound(f); });
}

void UILuaForm::OnUnload() {
    L::Function f = std::move(_onUnloaded);
    _onUnloaded = {};
    Guarded("onUnloaded", [&] { Lua::CallIfBound(f); });
    // Disposed only after onUnloaded, which may still use the table.
    if (_table) {
        _table->Dispose();
        _table.reset();
    }
}

void UILuaForm::OnFreeze() {
    Guarded("onFreeze", [&] { Lua::CallIfBound(_onFreeze); });
}

void UILuaForm::OnDefreeze() {
    Guarded("onDefreeze", [&] { Lua::CallIfBound(_onDefreeze); });
}

void UILuaForm::Refresh() {
    BaseUIForm::Refresh();
    Guarded("onRefresh", [&] { Lua::CallIfBound(_onRefresh); });
}

void UILuaForm::OnMessage(Core::IMessage& message) {
    BaseUIForm::OnMessage(message);
    Lua::CallIfBound(_onMessage, &message);
}

void UILuaForm::Shutdown(bool /*guarded*/) {
    // Guarded, so one form's error never keeps the other forms from their
    // onUnloaded during the Lua manager's shutdown.
    L::Function f = std::move(_onUnloaded);
    // OnUnload takes the same function, so onUnloaded runs in whichever of the two comes first and
    // the other finds it empty.
    _onUnloaded = {};
    Guarded("onUnloaded", [&] { Lua::CallIfBound(f); });
    _uninit.Unsubscribe();
    _onLoaded = _onFreeze = _onDefreeze = _onMessage = _onRefresh = {};
    if (_table) {
        _table->Dispose();
        _table.reset();
    }
}

void UILuaForm::OnDestroy() {
    // The base goes first, so State() is already Destroyed if Shutdown still has to call
    // onUnloaded.
    BaseUIForm::OnDestroy();
    Shutdown(true);
    _rect = nullptr;
}

void UILuaFormShowHandler::OnShowed() {
    // Looked up once, at the first showing. _bound is set before the lookup, so a failed one is
    // not repeated or logged at each showing.
    if (!_bound) {
        _bound = true;
        _fn = TakeFromForm(this, "onShowed");
    }
    Lua::CallIfBound(_fn);
}

void UILuaFormHidedHandler::OnHided() {
    if (!_bound) {
        _bound = true;
        _fn = TakeFromForm(this, "onHide");
    }
    Lua::CallIfBound(_fn);
}

}  // namespace Framework::UI
