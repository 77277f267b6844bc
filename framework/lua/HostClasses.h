#pragma once
// The host classes visible to scripts, under global tables named after their
// namespaces (Framework.Core.Global, Engine.GameObject, Skynet.Crypt ...).
// docs/lua-api.md lists them; a test keeps that list in step with the registry.
#include <string>
#include <vector>

namespace Framework::Lua {

// Registers every host class with the binding layer. Idempotent; states opened
// afterwards see the classes. Main thread, before the first state is made.
void RegisterHostClasses();

// Subsystems above the Lua host contribute their classes here. Each binder runs
// once, in the order added: with RegisterHostClasses, or at once when that has
// already run. Main thread.
using HostClassBinder = void (*)();
void AddHostClassBinder(HostClassBinder binder);

// The table of what scripts are promised and whether each member is bound.
std::string DescribeScriptSurface();
// The registered classes and enumerations as a Markdown reference with types,
// names and summaries (docs/lua-api.md), and the same as editor annotations
// for the Lua language server (docs/lua-api.lua).
std::string DescribeHostClasses();
std::string DescribeHostClassesForEditors();
// Bound members whose binding line lacks parameter names or a summary, one line
// each ("Engine.GameObject:SetActive(arg1: boolean): parameter names").
std::vector<std::string> UndocumentedMembers();

}  // namespace Framework::Lua
