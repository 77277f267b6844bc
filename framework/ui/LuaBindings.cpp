/*
 * Makes the UI forms, the UI manager, tips, keyed UI objects and the global dialog calls available
 * to Lua. RegisterFormLuaClasses passes BindForms to the host class binders instead of calling it
 * itself, and BindForms describes each class to the binding layer. Script functions are wrapped by
 * Callback on their way into C++, and forms are converted to a bound class on their way out to a
 * script. The bound methods are thin forwards to the C++ objects, so the rules on layers, loading
 * and form state stay with those objects.
 */
#include "framework/ui/LuaBindings.h"

#include <string>

#include "engine/lua/Bind.h"
#include "engine/lua/Lua.h"
#include "framework/core/Global.h"
#include "framework/lua/HostClasses.h"
#include "framework/lua/LuaBound.h"
#include "framework/ui/UIDialogBox.h"
#include "framework/ui/UIEntitys.h"
#include "framework/ui/UILodingForm.h"
#include "framework/ui/UILuaForm.h"
#include "framework/ui/UILuaTriggers.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UITipForm.h"

namespace Framework::UI {

namespace {

namespace L = Engine::Lua;
using Core::Global;
using L::Bind;

// A script callback for a button: errors are logged, and once the state that
// owns the function is gone the button only closes the box.
DialogCallback Callback(L::Function fn) {
    // An empty function becomes an empty DialogCallback, not a wrapper around nothing, so the
    // dialog code can see that the button has no callback.
    if (fn.IsEmpty()) return {};
    // The closure keeps its own hold on the function, because the button is clicked after
    // ShowDialogBox has returned to the script.
    return [fn = std::move(fn)] { Lua::CallIfAliveLogged(fn); };
}

// Casts to the concrete class, the type bound below. The result is null when there is no manager
// or when it is of another class, so C++ callers must check it.
UIManager* Manager() {
    return dynamic_cast<UIManager*>(Global::UIManager());
}

// The manager's calls return the IUIForm interface, which is not bound here. This turns the result
// into BaseUIForm, which is, and ShowForm, LoadForm, FindForm and Current all go through it.
BaseUIForm* AsForm(IUIForm* f) {
    return UIManager::ToBaseUIForm(f);
}

// Binds BaseUIForm ahead of the forms that name it as their base, and the forms ahead of the
// manager that returns them. A new form type belongs between the two and needs to list only what
// it adds to BaseUIForm.
void BindForms() {
    // State reaches scripts as the plain number of the C++ enum, so reordering that enum changes
    // the values scripts compare with. The properties have getters only; a script changes a form
    // through the methods.
    Bind<BaseUIForm>("Framework.UI.BaseUIForm")
        .Summary("A UI form.")
        .Base<Engine::MonoBehaviour>()
        .Property(
            "Name", [](const BaseUIForm& f) { return f.Name(); }, "The form's name.")
        .Property(
            "State", [](const BaseUIForm& f) { return static_cast<int>(f.State()); }, "The form's state.")
        .Property(
            "IsShow", [](const BaseUIForm& f) { return f.IsShow(); }, "Whether the form is shown.")
        .Property(
            "IsTop", [](const BaseUIForm& f) { return f.IsTop(); }, "Whether the form is on top.")
        .Property(
            "IsDestorying", [](const BaseUIForm& f) { return f.IsDestorying(); },
            "Whether the form is being destroyed.")
        .Method(
            "Show", [](BaseUIForm& f) { f.Show(); }, "Shows the form.")
        .Method(
            "Hide", [](BaseUIForm& f) { f.Hide(); }, "Hides the form.")
        .Method(
            "Close", [](BaseUIForm& f) { f.Close(); }, "Closes the form.")
        .Method(
            "ToTop", [](BaseUIForm& f) { f.ToTop(); }, "Brings the form to the top.")
        .Method(
            "Refresh", [](BaseUIForm& f) { f.Refresh(); }, "Refreshes the form.");

    // Adds the module name only, and read-only. The form's script table is fetched by form name
    // through GetLuaTable of UIManager.
    Bind<UILuaForm>("Framework.UI.UILuaForm")
        .Summary("A UI form run by a Lua script.")
        .Base<BaseUIForm>()
        .Property(
            "LuaFileName", [](const UILuaForm& f) { return f.LuaFileName(); },
            "Script module behind the form.");

    // With two lambdas, the first serves reads and the second assignments, so box.Title = "x" in a
    // script ends in SetTitle. Buttons and their callbacks are not reachable here; they are given
    // in the ShowDialogBox overloads of Global.
    Bind<UIDialogBox>("Framework.UI.UIDialogBox")
        .Summary("The dialog box.")
        .Base<BaseUIForm>()
        .Property(
            "Title", [](const UIDialogBox& b) { return b.Title(); },
            [](UIDialogBox& b, std::string t) { b.SetTitle(std::move(t)); }, "The dialog title.")
        .Property(
            "Text", [](const UIDialogBox& b) { return b.Text(); },
            [](UIDialogBox& b, std::string t) { b.SetText(std::move(t)); }, "The dialog text.");

    // The binding passes progress values on as they come, without scaling or clamping. Half full
    // is 0.5; a script that works in percent must divide by 100 first, or 50 is what SetProgress1
    // receives.
    Bind<UILodingForm>("Framework.UI.UILodingForm")
        .Summary("The loading form.")
        .Base<BaseUIForm>()
        .Property(
            "Progress1", [](const UILodingForm& f) { return f.Progress1(); },
            [](UILodingForm& f, float v) { f.SetProgress1(v); }, "First progress bar, 0 to 1.")
        .Property(
            "Progress2", [](const UILodingForm& f) { return f.Progress2(); },
            [](UILodingForm& f, float v) { f.SetProgress2(v); }, "Second progress bar, 0 to 1.")
        .Property(
            "Title", [](const UILodingForm& f) { return f.Title(); },
            [](UILodingForm& f, std::string t) { f.SetTitle(std::move(t)); }, "Loading title.")
        .Property(
            "Text", [](const UILodingForm& f) { return f.Text(); },
            [](UILodingForm& f, std::string t) { f.SetText(std::move(t)); }, "Loading text.")
        .Method(
            "Reset", [](UILodingForm& f) { f.Reset(); }, "Clears the bars and texts.");

    // Forms are addressed by name throughout. ShowForm without a layer leaves that choice to the
    // manager. Wait with one argument passes true for isAlpha, so Wait(true) equals Wait(true,
    // true). Current and LodingForm ask the manager on each read, so a script that stores the
    // result keeps the form of that moment. GetDialogBox and LodingForm cast to the concrete class
    // and give null for a form of another type.
    Bind<UIManager>("Framework.UI.UIManager")
        .Summary("Loads, shows and hides UI forms.")
        .Base<Engine::MonoBehaviour>()
        .Method(
            "ShowForm", [](UIManager& m, const std::string& name) { return AsForm(m.ShowForm(name)); },
            "name", "Shows a form, on a layer if given.")
        .Method(
            "ShowForm",
            [](UIManager& m, const std::string& name, int layer) { return AsForm(m.ShowForm(name, layer)); },
            "name, layer", "")
        .Method(
            "LoadForm", [](UIManager& m, const std::string& name) { return AsForm(m.LoadForm(name)); },
            "name", "Loads a form without showing it.")
        .Method(
            "HideForm", [](UIManager& m, const std::string& name) { m.HideForm(name); }, "name",
            "Hides a form.")
        .Method(
            "UnloadForm", [](UIManager& m, const std::string& name) { m.UnloadForm(name); }, "name",
            "Unloads a form.")
        .Method(
            "UnloadAllForms", [](UIManager& m) { m.UnloadAllForms(); }, "Unloads every form.")
        .Method(
            "FindForm", [](UIManager& m, const std::string& name) { return AsForm(m.FindForm(name)); },
            "name", "A loaded form by name, or nil.")
        .Method(
            "Wait", [](UIManager& m, bool isShow) { m.Wait(isShow, true); }, "isShow",
            "Shows or hides the waiting mask, dimmed if told.")
        .Method(
            "Wait", [](UIManager& m, bool isShow, bool isAlpha) { m.Wait(isShow, isAlpha); },
            "isShow, isAlpha", "")
        .Method(
            "GetLuaTable",
            [](UIManager& m, const std::string& name) -> L::Table {
                // The cast gives null both when no form of that name is found and when the form is
                // not run by a Lua script, so one test covers both cases.
                auto* form = dynamic_cast<UILuaForm*>(m.FindForm(name));
                // A Lua form can be found while it has no table, so the pointer is tested too
                // before it is followed. In each of these cases the script gets a
                // default-constructed table handle and no error is raised here.
                if (!form || !form->LuaTable()) return L::Table();
                // Passes on the Lua handle inside the form's table object, not the C++ wrapper
                // around it.
                return form->LuaTable()->LuaRef();
            },
            "name", "The Lua table of a loaded form.")
        .Method(
            "GetDialogBox", [](UIManager& m) { return dynamic_cast<UIDialogBox*>(m.GetDialogBox()); },
            "The dialog box.")
        .Property(
            "Current", [](const UIManager& m) { return AsForm(m.Current()); }, "The form on top.")
        .Property(
            "LodingForm", [](UIManager& m) { return dynamic_cast<UILodingForm*>(m.LodingForm()); },
            "The loading form.");

    // Show is an instance method, so a script needs a TipManager object to call it on, unlike the
    // static functions of UIEntitys and Global.
    Bind<Tip::TipManager>("Framework.Tip.TipManager")
        .Summary("Short tips on screen.")
        .Method(
            "Show", [](Tip::TipManager& t, const std::string& message) { t.Show(message); }, "message",
            "Shows a tip.");

    // Both functions are static and look the key up afresh. A script that wants the object can
    // call GetEntity alone and test for nil, which saves the second lookup of asking HasEntity
    // first.
    Bind<UIEntitys>("Framework.UI.UIEntitys")
        .Summary("UI objects by key.")
        .Static(
            "GetEntity", [](const std::string& key) { return UIEntitys::GetEntity(key); }, "key",
            "The UI entity of a key, or nil.")
        .Static(
            "HasEntity", [](const std::string& key) { return UIEntitys::HasEntity(key); }, "key",
            "Whether a UI entity has that key.");

    using S = const std::string&;
    // The ShowDialogBox overloads differ in the number and types of their arguments. Three, five,
    // six and eight arguments fit one overload each. Four arguments fit two, and the third
    // decides: a string is a button label, a function is the first callback. A new overload must
    // stay distinct in the same way.
    Bind<Global>("Framework.Core.Global")
        .StaticProperty(
            "UIManager", [] { return Manager(); }, "The UI manager.")
        .Static(
            "ShowDialogBox",
            [](S title, S text, L::Function cb) { Global::ShowDialogBox(title, text, Callback(cb)); },
            "title, text, callback: fun()",
            "Shows the dialog box with a title, a text and up to three buttons (label and callback).")
        .Static(
            "ShowDialogBox",
            [](S title, S text, S btn, L::Function cb) {
                // One button with its own label, which comes before its callback.
                Global::ShowDialogBox(title, text, btn, Callback(cb));
            },
            "title, text, button, callback: fun()", "")
        .Static(
            "ShowDialogBox",
            [](S title, S text, L::Function cb1, L::Function cb2) {
                // Two callbacks without labels; what the buttons say is left to Global.
                Global::ShowDialogBox(title, text, Callback(cb1), Callback(cb2));
            },
            "title, text, callback1: fun(), callback2: fun()", "")
        .Static(
            "ShowDialogBox",
            [](S title, S text, L::Function cb1, L::Function cb2, L::Function cb3) {
                // Each function is wrapped on its own, so an empty one in the middle leaves the
                // callbacks of the other two buttons in their places.
                Global::ShowDialogBox(title, text, Callback(cb1), Callback(cb2), Callback(cb3));
            },
            "title, text, callback1: fun(), callback2: fun(), callback3: fun()", "")
        .Static(
            "ShowDialogBox",
            [](S title, S text, S b1, L::Function cb1, S b2, L::Function cb2) {
                // From here on labels and callbacks alternate, so each label must directly precede
                // the callback of the same button.
                Global::ShowDialogBox(title, text, b1, Callback(cb1), b2, Callback(cb2));
            },
            "title, text, button1, callback1: fun(), button2, callback2: fun()", "")
        .Static(
            "ShowDialogBox",
            [](S title, S text, S b1, L::Function cb1, S b2, L::Function cb2, S b3, L::Function cb3) {
                // The full form, with two texts and three label and callback pairs. It is the only
                // overload that sets three labels.
                Global::ShowDialogBox(title, text, b1, Callback(cb1), b2, Callback(cb2), b3, Callback(cb3));
            },
            "title, text, button1, callback1: fun(), button2, callback2: fun(), button3, callback3: fun()",
            "");
}

}  // namespace

// Entry point for the program's start-up code. Reading the registration flag of each class refers
// to that class's object code, which keeps the linker from dropping it from a static library; a
// new form or trigger type used by templates belongs in this list.
void RegisterFormLuaClasses() {
    // Templates name these types: keep their registrations in the program.
    static const bool linked =
        UIButtonLuaEventTrigger::_emberRegistered && UIToggleLuaEventTrigger::_emberRegistered &&
        UILuaFormShowHandler::_emberRegistered && UILuaFormHidedHandler::_emberRegistered &&
        UIEntity::_emberRegistered && NameUIEntity::_emberRegistered && DynamicUIEntity::_emberRegistered &&
        DynamicUIEntityChild::_emberRegistered && InstanceUIEntity::_emberRegistered &&
        UIDialogBox::_emberRegistered && UILodingForm::_emberRegistered && ProgressUI::_emberRegistered &&
        Tip::UITipForm::_emberRegistered && UIManager::_emberRegistered;
    (void)linked;
    // Only the flag above is static. This line runs on each call, so a second call would hand
    // BindForms over again.
    Framework::Lua::AddHostClassBinder(&BindForms);
}

}  // namespace Framework::UI
