#pragma once
#include <string>

// The binding declarations, one function per group of host classes.
namespace Framework::Lua::Bindings {

void BindEngine();    // Engine.*: objects, components, transforms, math values, time, application, settings
void BindCore();      // Framework.Core.*: registry, Global, App, messages and commands, constants
void BindNetwork();   // Framework.Network.*, Skynet.Crypt
void BindLoggers();   // Framework.Logger.*: loggers, the log manager, the report collector
void BindTime();      // the rest of Engine.Time, EngineTime, Global.TimerManager, OnExpire
void BindEvents();    // connection events and constructor, byte helpers, Lua host Get/Set/OnUninit/OnCall
void BindServices();  // loggers, threads and tasks, timers, phases, update addresses, records
void BindLua();       // Framework.Lua.*: the manager, Lua-bound behaviours, forwarders, fields
void BindAssets();    // assets, bundles, file helper, pools, the updater's queue queries
void BindDownloads();  // downloaders, HTTP reads, the update queue's tasks and events, the bundle
                       // loader's routines, background-queue units, CoroutineUitlitys
void BindTween();     // Engine.Tween.*: easing, tween and sequence handles, entry points and shortcuts
std::string TweenLeftOut();  // the tween members scripts do not get, for docs/lua-api.md
void BindAudio();  // Engine.AudioSource and the listener, clips; particle, animator, trail, collider
                   // stand-ins

void BindUI();  // Engine.UI.*: the UI toolkit, its events and the pointer event data
}  // namespace Framework::Lua::Bindings
