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
    // ToValue reports a body it cannot turn into a Lua value by throwing std::invalid_argument.
    // Only that type is caught, so a different failure still reaches the caller.
    try {
        return LuaMessage::ToValue(body);
    } catch (const std::invalid_argument&) {
        // The script gets a description, not the object. Assigning that text back to Body would
        // replace the host's object with a string.
        return L::Value(Message::BodyText(body));
    }
}

// The reverse of BodyValue. Nil becomes an any without a value, so C++ code testing has_value()
// sees no body. Anything else is stored as an L::Value: after a script sets Body to 5, the any
// holds an L::Value and not an int, and std::any_cast<int> on it would fail.
std::any ValueBody(const L::Value& v) {
    if (v.IsNil()) return {};
    return v;
}

// A command "class" from Lua: a fresh command per message, made by the table's
// New function when it has one, else as a new table that inherits from it.
CommandType LuaCommandType(const std::string& name, const L::Table& commandClass) {
    // Name and table are captured by value because the factory runs long after the registering
    // call has returned. New is looked up on each run, so a script that replaces it affects the
    // next command made.
    return CommandType::FromFactory(name, [name, commandClass]() -> std::shared_ptr<ICommand> {
        lua_State* s = commandClass.Checked();
        L::Function make = commandClass.Get<L::Function>("New");
        L::Table instance;
        if (!make.IsEmpty()) {
            // The class table is passed as the first argument, which makes this the same as
            // commandClass:New() in Lua.
            instance = make.Func<L::Table>(commandClass);
        } else {
            // The two tables below are pushed without a matching pop in this branch; the guard's
            // scope is what bounds their time on the stack.
            L::detail::StackGuard g(s);
            lua_newtable(s);
            // Index -1 is the top of the stack, so the instance must be picked up before the
            // second table is pushed over it.
            instance = L::Table::FromStack(s, -1);
            lua_newtable(s);
            L::Table meta = L::Table::FromStack(s, -1);
            // A key missing from the instance is looked up in the class, which is how Execute is
            // found there. A plain assignment to self lands in the instance, so two commands made
            // from one class do not share such fields.
            meta.RawSet(std::string_view("__index"), commandClass);
            instance.SetMetaTable(meta);
        }
        // Reached when New returns no table. Throwing here names the command, rather than handing
        // the controller something it cannot run.
        if (instance.IsEmpty()) throw L::LuaException("the Lua command '" + name + "' made no instance");
        return instance.Cast<ICommand>();
    });
}

void BindMessages() {
    // Body passes through BodyValue on reading and ValueBody on writing, so nil clears it. Type is
    // optional: nil means no type, which is not the same as an empty string.
    Bind<IMessage>("Framework.Core.IMessage")
        .Summary("A message: name, body and type.")
        .Property("Name", &IMessage::Name, "The message's name.")
        .Property(
            "Body", [](const IMessage& m) { return BodyValue(m.Body()); },
            [](IMessage& m, L::Value v) { m.SetBody(ValueBody(v)); }, "The message's body.")
        .Property(
            "Type", &IMessage::Type,
            [](IMessage& m, std::optional<std::string> t) { m.SetType(std::move(t)); }, "The message's type.")
        .Method("ToString", &IMessage::ToString, "A text describing the message.");
    // The longer forms go through Message::Get, since the Lua body must first pass through
    // ValueBody. A script can give a type without a body by passing nil in between, as in name,
    // nil, type.
    Bind<Message>("Framework.Core.Message")
        .Summary("Makes messages.")
        .Base<IMessage>()
        .Constructor<std::string>("name", "A message with a name, and a body and type if given.")
        .Factory(
            [](std::string name, L::Value body) { return Message::Get(std::move(name), ValueBody(body)); },
            "name, body", "")
        .Factory(
            [](std::string name, L::Value body, std::optional<std::string> type) {
                return Message::Get(std::move(name), ValueBody(body), std::move(type));
            },
            "name, body, type", "");
    RegisterMessageClassCast<Message>();

    Bind<ICommand>("Framework.Core.ICommand")
        .Summary("A command run for a message.")
        .Method("Execute", &ICommand::Execute, "message", "Runs the command for a message.");

    Bind<IController>("Framework.Core.IController")
        .Summary("Registers and runs commands by name.")
        .Method(
            "RegisterCommand",
            [](IController& c, const std::string& name, const L::Table& commandClass) {
                c.RegisterCommand(name, LuaCommandType(name, commandClass));
            },
            "name, commandClass", "Registers a command class (a Lua table) under a name.")
        .Method(
            "RegisterMultiCommand",
            [](IController& c, const L::Table& commandClass, const std::vector<std::string>& names) {
                // One CommandType serves the whole list and carries its first name. With names A
                // and B, a failure to make an instance for B is therefore reported under A. The
                // test for an empty list is needed because front() on an empty vector is
                // undefined.
                c.RegisterMultiCommand(LuaCommandType(names.empty() ? "" : names.front(), commandClass),
                                       names);
            },
            "commandClass, names", "Registers a command class under several names.")
        .Method("HasCommand", &IController::HasCommand, "name",
                "Whether a command is registered under a name.")
        .Method("RemoveCommand", &IController::RemoveCommand, "name", "Removes the command of a name.")
        .Method("RemoveMultiCommand", &IController::RemoveMultiCommand, "names",
                "Removes the commands of several names.")
        .Method("ExecuteCommand", &IController::ExecuteCommand, "message",
                "Runs the command registered for a message's name.");

    // GameController is returned as an address so that scripts work on the facade's own
    // controller.
    Bind<IFacade>("Framework.Core.IFacade")
        .Summary("The game facade.")
        .Property("MainObject", &IFacade::MainObject, "The object that holds the managers.")
        .Property(
            "GameController", [](IFacade& f) { return &f.GameController(); }, "The command controller.");
}

void BindGlobal() {
    // The static properties have getters only, so scripts can reach the managers but not replace
    // them. Logger turns the reference it gets into a pointer for the same reason as
    // GameController above: the object itself is meant, not a copy.
    Bind<Global>("Framework.Core.Global")
        .Summary("The managers and helpers every script reaches.")
        .StaticProperty("MainObject", &Global::MainObject, "The object that holds the managers.")
        .StaticProperty("GameFacade", &Global::GameFacade, "The game facade.")
        .StaticProperty("LuaManager", &Global::LuaManager, "The Lua manager.")
        .StaticProperty("Controller", &Global::Controller, "The command controller.")
        .Static(
            "Logger", [](const std::string& name) { return &Global::Logger(name); }, "name",
            "The logger of that name.")
        .Static("ExecuteCommand", &Global::ExecuteCommand, "message",
                "Runs the command registered for a message's name.")
        .Static("HasCommand", &Global::HasCommand, "name", "Whether a command is registered under a name.")
        .Static("StartupGame", &Global::StartupGame, "Starts the game.")
        .Static("SetParentToMain", &Global::SetParentToMain, "go", "Puts an object under the main object.")
        .Static(
            "ShowTip", [](const std::string& text) { Global::ShowTip(text); }, "text",
            "Shows a short tip text.")
        .Static("SaveGuideStartWarData", &Global::SaveGuideStartWarData, "type, text",
                "Stores guide data of a type.")
        .Static("ReadGuideStartWarData", &Global::ReadGuideStartWarData, "type",
                "The stored guide data of a type.")
        .Static(
            "StartCoroutine",
            [](L::Function fn, L::VarArgs args) {
                // The function and its arguments are moved into the routine because it may go on
                // running after this call has returned. The handle that comes back is what
                // StopCoroutine takes.
                return Global::StartCoroutine(RunLuaRoutine(std::move(fn), std::move(args.values)));
            },
            "fn", "Starts a routine from a function and arguments.")
        .Static("StopCoroutine", &Global::StopCoroutine, "handle", "Stops a routine.");

    Bind<Engine::Coroutine>("Engine.Coroutine")
        .Summary("A routine started from Lua.")
        .ByValue()
        .Method("IsRunning", &Engine::Coroutine::IsRunning, "Whether the routine is still running.")
        .Method("IsDone", &Engine::Coroutine::IsDone, "Whether the routine has ended.")
        .Method("IsStopped", &Engine::Coroutine::IsStopped, "Whether the routine was stopped.");

    Bind<BaseBehaviour>("Framework.Core.BaseBehaviour")
        .Summary("A framework behaviour.")
        .Base<Engine::MonoBehaviour>()
        .Property("IsDestroyed", &BaseBehaviour::IsDestroyed, "Whether it has been destroyed.");
    // Adds no members of its own; what scripts can use on it comes from its bases.
    Bind<ComponentService>("Framework.Core.ComponentService")
        .Summary("Components by type name.")
        .Base<BaseBehaviour>();

    Bind<BuildUtils>("Framework.Core.BuildUtils")
        .Summary("Version helpers.")
        .Static("CheckIsNewVersion", &BuildUtils::CheckIsNewVersion, "sourceVersion, targetVersion",
                "Whether the target version is newer than the source version.");
}

// A static property is read through its accessor when a script asks for it, while a constant is
// worked out once, as this function runs. A setting that can change while the client runs must
// therefore be a static property.
void BindConstants() {
    auto s = [](std::string_view v) { return std::string(v); };
    // DebugMode and ASSET_HOT_UPDATE_MODE reach Lua as 1 or 0, not as booleans. Lua treats the
    // number 0 as true, so a script has to write DebugMode == 1; a bare test of the value would
    // pass in both cases.
    Bind<AppConst>("Framework.Core.AppConst")
        .Summary("Settings and paths of the client.")
        .StaticProperty("Host", &AppConst::Host, "Server host.")
        .StaticProperty("Port", &AppConst::Port, "Server port.")
        .StaticProperty("GameAgencyId", &AppConst::GameAgencyId, "Game agency id.")
        .StaticProperty("GameAgency", &AppConst::GameAgency, "Game agency.")
        .StaticProperty("Versions", &AppConst::Versions, "Version list.")
        .StaticProperty("LANGUAGES", &AppConst::LANGUAGES, "Languages on offer.")
        .StaticProperty("BuglyAppID", &AppConst::BuglyAppID, "Crash-report app id.")
        .StaticProperty("AnalyticsAppID", &AppConst::AnalyticsAppID, "Analytics app id.")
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
        .Static(
            "GetHurtFontPath",
            [](const std::string& type) -> std::optional<std::string> {
                // A type without a font gives nil in Lua rather than an error, so the script must
                // be ready for it.
                auto p = AppConst::GetHurtFontPath(type);
                if (!p) return std::nullopt;
                return std::string(*p);
            },
            "type", "Font path for damage numbers of a type.")
        .Static(
            "GetLayerName",
            [](int layer) -> std::optional<std::string> {
                // The check comes before the cast because -1 as a std::size_t would be a huge
                // index. Size is cast to int to keep the comparison signed. If there were three
                // names, layers 0 to 2 would give a name, while -1 and 3 would give nil.
                if (layer < 0 || layer >= static_cast<int>(AppConst::UI_LAYER_NAMES.size()))
                    return std::nullopt;
                return AppConst::UI_LAYER_NAMES[static_cast<std::size_t>(layer)];
            },
            "layer", "Name of a layer number.");

    // AssetVersion is a function, so each call asks for the content version anew; the other
    // entries are fixed when the binding is made.
    Bind<AppInfo>("Framework.Core.AppInfo")
        .Summary("Versions of the client.")
        .Constant("GameArea", s(AppInfo::GameArea))
        .Constant("GamePlatform", s(AppInfo::GamePlatform))
        .Constant("GameAgencyId", AppInfo::GameAgencyId)
        .Constant("GameAgencyName", s(AppInfo::GameAgencyName))
        .Constant("GameDefineName", s(AppInfo::GameDefineName))
        .Constant("GameVersion", s(AppInfo::_gameVersion))
        .Constant("ASSET_VERSION_FILE", s(AppInfo::ASSET_VERSION_FILE))
        .Constant("DEFAULT_ASSET_VERSION", s(AppInfo::DEFAULT_ASSET_VERSION))
        .Static(
            "AssetVersion", [] { return AppInfo::AssetVersion().ToString(); }, "Version of the content.");
}

}  // namespace

// BindMessages describes IController and IFacade, the types that BindGlobal's properties hand out.
void BindCore() {
    BindMessages();
    BindGlobal();
    BindConstants();
}

}  // namespace Framework::Lua::Bindings
