#pragma once
// Adds the entry component's host classes (Framework.Core.App, Global.App) to
// the Lua host. Idempotent; the App calls it at creation, hosts and tests that
// open states without an App call it themselves.

namespace Framework::AppCore {

void RegisterLuaClasses();

}  // namespace Framework::AppCore
