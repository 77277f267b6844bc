// The application core as scripts see it: Framework.Core.Global (Global.App
// and App come with the app library), the
// facade's messages, commands and controller, BuildUtils, and the build and
// channel constants (AppConst, AppInfo).
#include <any>
#include <memory>

#include "api/lua/ILuaManager.h"
#include "api/lua/LuaCasts.h"
#include "engine/core/Console.h"
#include "engine/lua/Lua.h"
#include "framework/config/AppConst.h"
#include "framework/config/AppInfo.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/core/BuildUtils.h"
#include "framework/core/Facade.h"
#include "framework/core/Global.h"
#include "framework/lua/Bindings.h"
#include "framework/lua/LuaRoutine.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using namespace Framework::Core;
using L::Bind;

namespace {

// A body the host made may hold anything; what Lua cannot hold reads as its text form.
L::Value BodyValue(const std::any& body) {
    try {
        return LuaMessage::ToValue(body);
    } catch (const std::invalid_argument&) {
        return L::Value(Message::BodyText(body));
    }
}

std::any ValueBody(const L::Value& v) {
    if (v.IsNil()) return {};
    return v;
}

// A command "class" from Lua: a fresh command per message, made by the table's
// New function when it has one, else as a new table that inherits from it.
CommandType LuaCommandType(const std::string& name, const L::Table& commandClass) {
    return CommandType::FromFactory(name, [name, commandClass]() -> std::shared_ptr<ICommand> {
        lua_State* s = commandClass.Checked();
        L::Function make = commandClass.Get<L::Function>("New");
        L::Table instance;
        if (!make.IsEmpty()) {
            instance = make.Func<L::Table>(commandClass);
        } else {
            L::detail::StackGuard g(s);
            lua_newtable(s);
            instance = L::Table::FromStack(s, -1);
            lua_newtable(s);
            L::Table meta = L::Table::FromStack(s, -1);
            meta.RawSet(std::string_view("__index"), commandClass);
            instance.SetMetaTable(meta);
        }
        if (instance.IsEmpty()) throw L::LuaException("the Lua command '" + name + "' made no instance");
        return instance.Cast<ICommand>();
    });
}

void BindMessages() {
    Bind<IMessage>("Framework.Core.IMessage")
        .Property("Name", &IMessage::Name)
        .Property(
            "Body", [](const IMessage& m) { return BodyValue(m.Body()); },
            [](IMessage& m, L::Value v) { m.SetBody(ValueBody(v)); })
        .Property("Type", &IMessage::Type,
                  [](IMessage& m, std::optional<std::string> t) { m.SetType(std::move(t)); })
        .Method("ToString", &IMessage::ToString);
    Bind<Message>("Framework.Core.Message")
        .Base<IMessage>()
        .Constructor<std::string>()
        .Factory(
            [](std::string name, L::Value body) { return Message::Get(std::move(name), ValueBody(body)); })
        .Factory([](std::string name, L::Value body, std::optional<std::string> type) {
            return Message::Get(std::move(name), ValueBody(body), std::move(type));
        });
    RegisterMessageClassCast<Message>();

    Bind<ICommand>("Framework.Core.ICommand").Method("Execute", &ICommand::Execute);

    Bind<IController>("Framework.Core.IController")
        .Method("RegisterCommand",
                [](IController& c, const std::string& name, const L::Table& commandClass) {
                    c.RegisterCommand(name, LuaCommandType(name, commandClass));
                })
        .Method("RegisterMultiCommand",
                [](IController& c, const L::Table& commandClass, const std::vector<std::string>& names) {
                    c.RegisterMultiCommand(LuaCommandType(names.empty() ? "" : names.front(), commandClass),
                                           names);
                })
        .Method("HasCommand", &IController::HasCommand)
        .Method("RemoveCommand", &IController::RemoveCommand)
        .Method("RemoveMultiCommand", &IController::RemoveMultiCommand)
        .Method("ExecuteCommand", &IController::ExecuteCommand);

    Bind<IFacade>("Framework.Core.IFacade")
        .Property("MainObject", &IFacade::MainObject)
        .Property("GameController", [](IFacade& f) { return &f.GameController(); });
}

void BindGlobal() {
    Bind<Global>("Framework.Core.Global")
        .StaticProperty("MainObject", &Global::MainObject)
        .StaticProperty("GameFacade", &Global::GameFacade)
        .StaticProperty("LuaManager", &Global::LuaManager)
        .StaticProperty("Controller", &Global::Controller)
        .Static("Logger", [](const std::string& name) { return &Global::Logger(name); })
        .Static("ExecuteCommand", &Global::ExecuteCommand)
        .Static("HasCommand", &Global::HasCommand)
        .Static("StartupGame", &Global::StartupGame)
        .Static("SetParentToMain", &Global::SetParentToMain)
        .Static("ShowTip", [](const std::string& text) { Global::ShowTip(text); })
        .Static("SaveGuideStartWarData", &Global::SaveGuideStartWarData)
        .Static("ReadGuideStartWarData", &Global::ReadGuideStartWarData)
        .Static("StartCoroutine",
                [](L::Function fn, L::VarArgs args) {
                    return Global::StartCoroutine(RunLuaRoutine(std::move(fn), std::move(args.values)));
                })
        .Static("StopCoroutine", &Global::StopCoroutine);

    Bind<Engine::Coroutine>("Engine.Coroutine")
        .ByValue()
        .Method("IsRunning", &Engine::Coroutine::IsRunning)
        .Method("IsDone", &Engine::Coroutine::IsDone)
        .Method("IsStopped", &Engine::Coroutine::IsStopped);

    Bind<BaseBehaviour>("Framework.Core.BaseBehaviour")
        .Base<Engine::MonoBehaviour>()
        .Property("IsDestroyed", &BaseBehaviour::IsDestroyed);
    Bind<ComponentService>("Framework.Core.ComponentService").Base<BaseBehaviour>();

    Bind<BuildUtils>("Framework.Core.BuildUtils").Static("CheckIsNewVersion", &BuildUtils::CheckIsNewVersion);
}

void BindConstants() {
    auto s = [](std::string_view v) { return std::string(v); };
    Bind<AppConst>("Framework.Core.AppConst")
        .StaticProperty("Host", &AppConst::Host)
        .StaticProperty("Port", &AppConst::Port)
        .StaticProperty("GameAgencyId", &AppConst::GameAgencyId)
        .StaticProperty("GameAgency", &AppConst::GameAgency)
        .StaticProperty("Versions", &AppConst::Versions)
        .StaticProperty("LANGUAGES", &AppConst::LANGUAGES)
        .StaticProperty("BuglyAppID", &AppConst::BuglyAppID)
        .StaticProperty("AnalyticsAppID", &AppConst::AnalyticsAppID)
        .Constant("GameDefineName", s(AppConst::GameDefineName))
        .Constant("DebugMode", AppConst::DebugMode ? 1 : 0)
        .Constant("ASSET_HOT_UPDATE_MODE", AppConst::ASSET_HOT_UPDATE_MODE ? 1 : 0)
        .Constant("Platform", s(AppConst::Platform))
        .Constant("DownloadFileExtension", s(AppConst::DownloadFileExtension))
        .Constant("FPS", AppConst::FPS)
        .Constant("UI_LAYER_DEFAULT", AppConst::UI_LAYER_DEFAULT)
        .Constant("UI_LAYER_TOP", AppConst::UI_LAYER_TOP)
        .Constant("UI_TWEEN_AMIN_DEFAULT", s(AppConst::UI_TWEEN_AMIN_DEFAULT))
        .Constant("AutoMemFreeInterval", static_cast<double>(AppConst::AutoMemFreeInterval))
        .Constant("LuaAutoMemFreeInterval", static_cast<double>(AppConst::LuaAutoMemFreeInterval))
        .Constant("AssetRoot", s(AppConst::AssetRoot))
        .Constant("PATH_AB_FILE_INFO", s(AppConst::PATH_AB_FILE_INFO))
        .Constant("PATH_VERSIONS_FILE_INFO", s(AppConst::PATH_VERSIONS_FILE_INFO))
        .Constant("PrefabsRootPath", s(AppConst::PrefabsRootPath))
        .Constant("SoundsRootPath", s(AppConst::SoundsRootPath))
        .Constant("SpriteRootPath", s(AppConst::SpriteRootPath))
        .Constant("SpriteAtlasRootPath", s(AppConst::SpriteAtlasRootPath))
        .Constant("UIRootPath", s(AppConst::UIRootPath))
        .Constant("EffectPath", s(AppConst::EffectPath))
        .Constant("PATH_DIALOG_BOX", s(AppConst::PATH_DIALOG_BOX))
        .Constant("PATH_TIPS_FORM", s(AppConst::PATH_TIPS_FORM))
        .Constant("EDITOR_PORT", AppConst::EDITOR_PORT)
        .Static("GetHurtFontPath",
                [](const std::string& type) -> std::optional<std::string> {
                    auto p = AppConst::GetHurtFontPath(type);
                    if (!p) return std::nullopt;
                    return std::string(*p);
                })
        .Static("GetLayerName", [](int layer) -> std::optional<std::string> {
            if (layer < 0 || layer >= static_cast<int>(AppConst::UI_LAYER_NAMES.size())) return std::nullopt;
            return AppConst::UI_LAYER_NAMES[static_cast<std::size_t>(layer)];
        });

    Bind<AppInfo>("Framework.Core.AppInfo")
        .Constant("GameArea", s(AppInfo::GameArea))
        .Constant("GamePlatform", s(AppInfo::GamePlatform))
        .Constant("GameAgencyId", AppInfo::GameAgencyId)
        .Constant("GameAgencyName", s(AppInfo::GameAgencyName))
        .Constant("GameDefineName", s(AppInfo::GameDefineName))
        .Constant("GameVersion", s(AppInfo::_gameVersion))
        .Constant("ASSET_VERSION_FILE", s(AppInfo::ASSET_VERSION_FILE))
        .Constant("DEFAULT_ASSET_VERSION", s(AppInfo::DEFAULT_ASSET_VERSION))
        .Static("AssetVersion", [] { return AppInfo::AssetVersion().ToString(); });
}

}  // namespace

void BindCore() {
    BindMessages();
    BindGlobal();
    BindConstants();
}

}  // namespace Framework::Lua::Bindings
