#pragma once
// Scripts reach the form system as Framework.UI.* and Framework.Tip.*, and
// through Global.UIManager, Global.ShowDialogBox and Global.ShowTip.
namespace Framework::UI {

// Adds the form system's classes to the Lua host classes (before the state starts).
void RegisterFormLuaClasses();
// The virtualised lists and their items.
void RegisterListLuaClasses();
// Everything of framework/ui that scripts see: the forms, the form animations
// and the small UI components.
void RegisterLuaClasses();

}  // namespace Framework::UI
