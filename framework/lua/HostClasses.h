#pragma once
// The host classes visible to scripts, under global tables named after their
// namespaces (Framework.Core.Global, Engine.GameObject, Skynet.Crypt ...).
// docs/lua-api.md lists them; a test keeps that list in step with the registry.
#include <string>

namespace Framework::Lua {

// Registers every host class with the binding layer. Idempotent; states opened
// afterwards see the classes. Main thread, before the first state is made.
void RegisterHostClasses();

// Subsystems above the Lua host contribute their classes here. Each binder runs
// once, in the order added: with RegisterHostClasses, or at once when that has
// already run. Main thread.
using HostClassBinder = void (*)();
void AddHostClassBinder(HostClassBinder binder);

// The registered classes and enumerations as a Markdown list (docs/lua-api.md).
// The table of what scripts are promised and whether each member is bound.
std::string DescribeScriptSurface();
std::string DescribeHostClasses();

}  // namespace Framework::Lua
