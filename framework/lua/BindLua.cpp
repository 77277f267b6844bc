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

void BindLua() {
    // Startup, ReStart, Close and Uninit stay host-only: a script cannot dispose
    // the state it is running in.
    Bind<ILuaManager>("Framework.Lua.ILuaManager")
        .Property("Global", &ILuaManager::Global)
        .Method("DoFile", [](ILuaManager& m, const std::string& name) { return m.DoFile(name); })
        .Method("DoFile", [](ILuaManager& m, const std::string& name,
                             const L::Table& env) { return m.DoFileWithResults(name, LuaTable(env)); })
        .Method("DoString", [](ILuaManager& m, const std::string& code) { return m.DoString(code); })
        .Method("DoString", [](ILuaManager& m, const std::string& code,
                               const std::string& chunk) { return m.DoString(code, chunk); })
        .Method("LoadString", &ILuaManager::LoadStringFunction)
        .Method("LoadFile", &ILuaManager::LoadFileFunction)
        .Method("ExistsScript", &ILuaManager::ExistsScript)
        .Method("NewTable", &ILuaManager::NewTable)
        .Method("NewTableAtGlobal", &ILuaManager::NewTableAtGlobal)
        .Method("LuaGC", &ILuaManager::LuaGC);
    Bind<LuaManager>("Framework.Lua.LuaManager")
        .Base<ILuaManager>()
        .Base<Core::ComponentService>()
        .Property("IsStarted", &LuaManager::IsStarted)
        .Method("FullGc", &LuaManager::FullGc);

    Bind<LuaBehaviour>("Framework.Lua.LuaBehaviour")
        .Base<Core::BaseBehaviour>()
        .Property("LuaName", &LuaBehaviour::LuaName)
        .Property("LuaTable", &LuaBehaviour::LuaTableShared)
        .Property("IsReleased", &LuaBehaviour::IsReleased);

    Bind<LuaBaseCallFunction>("Framework.Lua.LuaBaseCallFunction")
        .Base<Core::BaseBehaviour>()
        .Property("FunctionName", &LuaBaseCallFunction::FunctionName)
        .Property("IsReleased", &LuaBaseCallFunction::IsReleased);
    Bind<LuaCallFunction>("Framework.Lua.LuaCallFunction")
        .Base<LuaBaseCallFunction>()
        .Property("IsBound", &LuaCallFunction::IsBound)
        .Method("Call", [](LuaCallFunction& c) { c.Call(); });
    Bind<LuaCallFunctionArgs>("Framework.Lua.LuaCallFunctionArgs")
        .Base<LuaBaseCallFunction>()
        .Property("IsBound", &LuaCallFunctionArgs::IsBound)
        .Method("Call", [](LuaCallFunctionArgs& c, L::VarArgs args) { c.Call(args.values); });
    Bind<LuaCallFunctionBehaviour>("Framework.Lua.LuaCallFunctionBehaviour").Base<LuaCallFunction>();

    Bind<LuaFrameForwarder>("Framework.Lua.LuaFrameForwarder")
        .Base<Engine::MonoBehaviour>()
        .Property("IsBound", &LuaFrameForwarder::IsBound)
        .Property("IsReleased", &LuaFrameForwarder::IsReleased);
    Bind<LuaUpdateBehaviour>("Framework.Lua.LuaUpdateBehaviour").Base<LuaFrameForwarder>();
    Bind<LuaFixedUpdatBehaviour>("Framework.Lua.LuaFixedUpdatBehaviour").Base<LuaFrameForwarder>();
    Bind<LuaFixedUpdater>("Framework.Lua.LuaFixedUpdater").Base<LuaFrameForwarder>();
    Bind<LuaLateUpdatBehavior>("Framework.Lua.LuaLateUpdatBehavior").Base<LuaFrameForwarder>();
    Bind<UILuaBehaviourMouseClickHandler>("Framework.Lua.UILuaBehaviourMouseClickHandler")
        .Base<Engine::MonoBehaviour>()
        .Property("IsReleased", &UILuaBehaviourMouseClickHandler::IsReleased);
    Bind<UILuaBehaviourMouseDragHandler>("Framework.Lua.UILuaBehaviourMouseDragHandler")
        .Base<Engine::MonoBehaviour>()
        .Property("IsReleased", &UILuaBehaviourMouseDragHandler::IsReleased);
    Bind<LuaMouseDragHandler>("Framework.Lua.LuaMouseDragHandler")
        .Base<Core::BaseBehaviour>()
        .Property("IsReleased", &LuaMouseDragHandler::IsReleased);

    Bind<LuaTableFields>("Framework.Lua.LuaTableFields").Base<Engine::MonoBehaviour>();
    Bind<FieldList>("Framework.Lua.FieldList").Base<Engine::MonoBehaviour>();
    Bind<LuaSceneObjectField>("Framework.Lua.LuaSceneObjectField").Base<Engine::MonoBehaviour>();
    Bind<LuaTransformField>("Framework.Lua.LuaTransformField").Base<Engine::MonoBehaviour>();
}

}  // namespace Framework::Lua::Bindings
