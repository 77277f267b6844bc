/*
 * Binds each group of host classes once and runs the extra binders that other subsystems add. Both
 * functions share one state: a binder added before registration waits in its list, one added later
 * runs at once.
 */
#include "framework/lua/HostClasses.h"

#include <algorithm>
#include <vector>

#include "engine/lua/Lua.h"
#include "framework/lua/Bindings.h"

namespace Framework::Lua {

namespace L = Engine::Lua;

namespace {
struct BinderState {
    bool registered = false;
    std::vector<HostClassBinder> binders;
};
BinderState& Binders() {
    static BinderState s;
    return s;
}
}  // namespace

void RegisterHostClasses() {
    auto& s = Binders();
    if (s.registered) return;
    s.registered = true;
    Bindings::BindEngine();
    Bindings::BindCore();
    Bindings::BindNetwork();
    Bindings::BindServices();
    Bindings::BindLoggers();
    Bindings::BindTime();
    Bindings::BindEvents();
    Bindings::BindLua();
    Bindings::BindAssets();
    Bindings::BindDownloads();
    Bindings::BindUI();
    Bindings::BindAudio();
    Bindings::BindTween();
    for (HostClassBinder binder : s.binders)
        binder();
}

void AddHostClassBinder(HostClassBinder binder) {
    auto& s = Binders();
    // A null binder or one already listed is dropped, so adding the same function twice binds its
    // classes once.
    if (!binder || std::find(s.binders.begin(), s.binders.end(), binder) != s.binders.end()) return;
    s.binders.push_back(binder);
    if (s.registered) binder();
}

}  // namespace Framework::Lua
