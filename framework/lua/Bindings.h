#pragma once
#include <string>

// The binding declarations, one function per group of host classes.
namespace Framework::Lua::Bindings {

void BindEngine();    // Engine.*: objects, components, transforms, math values, time, application, settings
void BindCore();      // Framework.Core.*: registry, Global, App, messages and commands, constants
void BindNetwork();   // Framework.Network.*, Skynet.Crypt
void BindServices();  // loggers, threads and tasks, timers, phases, update addresses, records
void BindLua();       // Framework.Lua.*: the manager, Lua-bound behaviours, forwarders, fields
void BindAssets();    // assets, bundles, file helper, pools, the updater's queue queries
void BindTween();     // Engine.Tween.*: easing, tween and sequence handles, entry points and shortcuts
std::string TweenLeftOut();  // the tween members scripts do not get, for docs/lua-api.md

void BindUI();        // Engine.UI.*: the UI toolkit, its events and the pointer event data
}  // namespace Framework::Lua::Bindings
