// The Lua host itself as scripts see it: Framework.Lua.ILuaManager and
// LuaManager (without the members that would end the state a script runs in),
// the Lua-bound behaviours, forwarders and field components (the pointer event
// data the input forwarders pass is the UI toolkit's, bound in BindUI).
#include "engine/lua/Lua.h"
#include "framework/lua/Bindings.h"
#include "framework/lua/LuaBehaviour.h"
#include "framework/lua/LuaCallFunction.h"
#include "framework/lua/LuaFields.h"
#include "framework/lua/LuaForwarders.h"
#include "framework/lua/LuaManager.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;

// Registers the Lua host's own types with the binding layer, one Bind chain per type, so that
// scripts reach them under dotted names. ILuaManager carries the work of running, loading and
// collecting, and LuaManager takes that over by naming it as a base. The behaviours, function
// callers, forwarders and field components follow, and what they show is mostly state, such as
// whether they still hold on to Lua. Where a base is itself bound in this function, it is bound
// before the types that name it; a new type should keep to that order.
void BindLua() {
    // Startup, ReStart, Close and Uninit stay host-only: a script cannot dispose
    // the state it is running in.
    Bind<ILuaManager>("Framework.Lua.ILuaManager")
        .Summary("The Lua state: running code and reaching globals.")
        .Property("Global", &ILuaManager::Global, "The global table.")
        .Method(
            "DoFile", [](ILuaManager& m, const std::string& name) { return m.DoFile(name); }, "name",
            "Runs a script module by name, in an environment table if given; returns its results.")
        .Method(
            "DoFile",
            [](ILuaManager& m, const std::string& name, const L::Table& env) {
                // The form with an environment goes to DoFileWithResults, not to DoFile, and wraps
                // the engine's table handle in the framework's LuaTable on the way. The wrapper is
                // a temporary that lives until the call has returned.
                return m.DoFileWithResults(name, LuaTable(env));
            },
            "name, env", "")
        .Method(
            "DoString", [](ILuaManager& m, const std::string& code) { return m.DoString(code); }, "code",
            "Runs Lua code, under a chunk name if given; returns its results.")
        .Method(
            "DoString",
            [](ILuaManager& m, const std::string& code, const std::string& chunk) {
                // Each argument count has its own registration because a pointer to a member
                // function carries no default arguments and cannot stand for two overloads. The
                // chunk name is what Lua shows in error messages and tracebacks for this code.
                return m.DoString(code, chunk);
            },
            "code, chunk", "")
        .Method("LoadString", &ILuaManager::LoadStringFunction, "chunk, chunkName",
                "Compiles Lua code as a function without running it.")
        .Method("LoadFile", &ILuaManager::LoadFileFunction, "fileName",
                "Loads a script module as a function without running it.")
        .Method("ExistsScript", &ILuaManager::ExistsScript, "fileName",
                "Whether a script module of that name can be loaded.")
        .Method("NewTable", &ILuaManager::NewTable, "A new, empty table.")
        .Method("NewTableAtGlobal", &ILuaManager::NewTableAtGlobal, "A new table stored at a global name.")
        .Method("LuaGC", &ILuaManager::LuaGC, "Runs a full garbage collection.");
    // DoFile, LoadString and the rest come through the ILuaManager base and are not registered
    // again. FullGc therefore stands beside the inherited LuaGC under a name of its own.
    Bind<LuaManager>("Framework.Lua.LuaManager")
        .Summary("The Lua manager.")
        .Base<ILuaManager>()
        .Base<Core::ComponentService>()
        .Property("IsStarted", &LuaManager::IsStarted, "Whether the state is running.")
        .Method("FullGc", &LuaManager::FullGc, "Runs a full garbage collection.");

    // The property LuaTable reads through LuaTableShared, so the name scripts use and the C++
    // accessor differ. A script can keep this object after it has let go of its table, which is
    // what IsReleased is there to tell.
    Bind<LuaBehaviour>("Framework.Lua.LuaBehaviour")
        .Summary("A behaviour run by a Lua table.")
        .Base<Core::BaseBehaviour>()
        .Property("LuaName", &LuaBehaviour::LuaName, "Name of the script module behind it.")
        .Property("LuaTable", &LuaBehaviour::LuaTableShared, "The Lua table behind it.")
        .Property("IsReleased", &LuaBehaviour::IsReleased, "Whether it has let go of its Lua table.");

    // Common base of LuaCallFunction and LuaCallFunctionArgs, so FunctionName and IsReleased are
    // registered once for both. IsBound is not here: each of the two binds the accessor of its own
    // class.
    Bind<LuaBaseCallFunction>("Framework.Lua.LuaBaseCallFunction")
        .Summary("A behaviour that calls a Lua function.")
        .Base<Core::BaseBehaviour>()
        .Property("FunctionName", &LuaBaseCallFunction::FunctionName, "Name of the Lua function it calls.")
        .Property("IsReleased", &LuaBaseCallFunction::IsReleased, "Whether it has let go of Lua.");
    // The lambda fixes Call to the form without arguments and returns nothing, so a script gets no
    // result back from the function it triggers.
    Bind<LuaCallFunction>("Framework.Lua.LuaCallFunction")
        .Summary("A Lua function called from the host.")
        .Base<LuaBaseCallFunction>()
        .Property("IsBound", &LuaCallFunction::IsBound, "Whether it has a Lua function.")
        .Method(
            "Call", [](LuaCallFunction& c) { c.Call(); }, "Calls the Lua function.");
    // One registration serves calls of differing length: the script's arguments are gathered in
    // VarArgs and handed on together as args.values. As with LuaCallFunction, no result comes
    // back.
    Bind<LuaCallFunctionArgs>("Framework.Lua.LuaCallFunctionArgs")
        .Summary("A Lua function called with arguments.")
        .Base<LuaBaseCallFunction>()
        .Property("IsBound", &LuaCallFunctionArgs::IsBound, "Whether it has a Lua function.")
        .Method(
            "Call", [](LuaCallFunctionArgs& c, L::VarArgs args) { c.Call(args.values); },
            "Calls the Lua function with the arguments.");
    // Adds no members: Call and IsBound come from LuaCallFunction, and FunctionName and IsReleased
    // from LuaBaseCallFunction one step further up.
    Bind<LuaCallFunctionBehaviour>("Framework.Lua.LuaCallFunctionBehaviour")
        .Summary("A behaviour that calls a Lua function.")
        .Base<LuaCallFunction>();

    // Holds the state shared by the four frame forwarders that follow. A further one gets IsBound
    // and IsReleased by naming this type as its base.
    Bind<LuaFrameForwarder>("Framework.Lua.LuaFrameForwarder")
        .Summary("Forwards frames to a Lua table.")
        .Base<Engine::MonoBehaviour>()
        .Property("IsBound", &LuaFrameForwarder::IsBound, "Whether it has a Lua table.")
        .Property("IsReleased", &LuaFrameForwarder::IsReleased, "Whether it has let go of Lua.");
    Bind<LuaUpdateBehaviour>("Framework.Lua.LuaUpdateBehaviour")
        .Summary("Forwards updates to Lua.")
        .Base<LuaFrameForwarder>();
    // The string is the name scripts use for the type, so its spelling has to stay letter for
    // letter as it is, like that of LuaLateUpdatBehavior below.
    Bind<LuaFixedUpdatBehaviour>("Framework.Lua.LuaFixedUpdatBehaviour")
        .Summary("Forwards fixed steps to Lua.")
        .Base<LuaFrameForwarder>();
    Bind<LuaFixedUpdater>("Framework.Lua.LuaFixedUpdater")
        .Summary("Forwards fixed steps to Lua.")
        .Base<LuaFrameForwarder>();
    Bind<LuaLateUpdatBehavior>("Framework.Lua.LuaLateUpdatBehavior")
        .Summary("Forwards late updates to Lua.")
        .Base<LuaFrameForwarder>();
    // Built on MonoBehaviour and not on LuaFrameForwarder, so it registers IsReleased itself and
    // offers no IsBound.
    Bind<UILuaBehaviourMouseClickHandler>("Framework.Lua.UILuaBehaviourMouseClickHandler")
        .Summary("Forwards clicks to Lua.")
        .Base<Engine::MonoBehaviour>()
        .Property("IsReleased", &UILuaBehaviourMouseClickHandler::IsReleased,
                  "Whether it has let go of Lua.");
    Bind<UILuaBehaviourMouseDragHandler>("Framework.Lua.UILuaBehaviourMouseDragHandler")
        .Summary("Forwards drags to Lua.")
        .Base<Engine::MonoBehaviour>()
        .Property("IsReleased", &UILuaBehaviourMouseDragHandler::IsReleased, "Whether it has let go of Lua.");
    Bind<LuaMouseDragHandler>("Framework.Lua.LuaMouseDragHandler")
        .Summary("Forwards drags to Lua.")
        .Base<Core::BaseBehaviour>()
        .Property("IsReleased", &LuaMouseDragHandler::IsReleased, "Whether it has let go of Lua.");

    // This type and the three after it register a name and a base but no members. Scripts can hold
    // such a component and use what MonoBehaviour gives it, while its field contents are not
    // offered through these bindings.
    Bind<LuaTableFields>("Framework.Lua.LuaTableFields")
        .Summary("Fields of a Lua-bound behaviour.")
        .Base<Engine::MonoBehaviour>();
    Bind<FieldList>("Framework.Lua.FieldList")
        .Summary("Fields set on a Lua-bound behaviour.")
        .Base<Engine::MonoBehaviour>();
    Bind<LuaSceneObjectField>("Framework.Lua.LuaSceneObjectField")
        .Summary("A scene object field of a Lua-bound behaviour.")
        .Base<Engine::MonoBehaviour>();
    Bind<LuaTransformField>("Framework.Lua.LuaTransformField")
        .Summary("A transform field of a Lua-bound behaviour.")
        .Base<Engine::MonoBehaviour>();
}

}  // namespace Framework::Lua::Bindings
