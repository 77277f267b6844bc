/*
 * Runs the game's single entry component: it wires the shared services together, starts the game
 * phases and the Lua entry script, and tears both down again. Awake registers the phase manager,
 * the main-thread queue and the handlers that other modules call; Start then launches the phases,
 * on one channel only after its SDK has reported. The entry script runs when the callback given to
 * Global fires, and its functions are kept for focus changes and shutdown. OnDisable calls the
 * script's last function before OnDestroy clears the services. A rejected second instance skips
 * the lifecycle work, so it cannot disturb the live one.
 */
#include "framework/app/App.h"

#include <stdexcept>

#include "api/core/GameQuit.h"
#include "api/gameprocess/IGameProcess.h"
#include "api/lua/ILuaManager.h"
#include "api/ui/IDialogPresenter.h"
#include "api/ui/IUIManager.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/lua/Reference.h"
#include "framework/app/BindApp.h"
#include "framework/app/EventSystem.h"
#include "framework/app/GameProcessManager.h"
#include "framework/app/OssFetch.h"
#include "framework/app/UserInstructionForm.h"
#include "framework/config/AppConst.h"
#include "framework/config/AppConstTools.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/core/Facade.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/logger/Logger.h"
#include "framework/logger/LoggerHelper.h"
#include "framework/thread/CoroutineUitlitys.h"
#include "framework/thread/ThreadUtilitys.h"
#include "framework/ui/UIManager.h"
#include "sdk/GameSDK.h"

namespace Framework::Core {

namespace {
// A function-local static is built on first use, so the slot is ready whatever the initialisation
// order of other files.
Engine::Ref<App>& InstanceSlot() {
    static Engine::Ref<App> instance;
    return instance;
}
App::ChannelSdkInit& SdkInitSlot() {
    static App::ChannelSdkInit init;
    return init;
}
// Agency id whose start-up switches to windowed mode and waits for the channel SDK.
constexpr int kPcChannel = 7;
}  // namespace

App* App::Instance() {
    return InstanceSlot().Get();
}
// Returns a copy. An empty string means either that no App exists or that the field itself is
// empty.
std::string App::Channel() {
    return Instance() ? Instance()->_channelName : std::string();
}
std::string App::Target() {
    return Instance() ? Instance()->_target : std::string();
}
std::string App::Mode() {
    return Instance() ? Instance()->_mode : std::string();
}
std::string App::Area() {
    return Instance() ? Instance()->_area : std::string();
}
bool App::IsNewWelfare() {
    return Instance() && Instance()->_isNewWelfare;
}

// Has to be called before Start, which reads the slot once; an empty function selects the direct
// start.
void App::SetChannelSdkInit(ChannelSdkInit init) {
    SdkInitSlot() = std::move(init);
}

void App::Awake() {
    if (App* existing = Instance(); existing && existing != this) {
        // Set before disabling, because OnDisable and OnDestroy check it; otherwise the duplicate
        // would clear the live App's services.
        _rejected = true;
        SetEnabled(false);
        Engine::Object::Destroy(this);
        throw std::runtime_error("存在多个App组件对象，请确保只有唯一一个入口");
    }
    Engine::Application::SetTargetFrameRate(30);
    Engine::Screen::SetFullScreenMode(Engine::FullScreenMode::ExclusiveFullScreen);

    InstanceSlot() = Engine::Ref<App>(this);
    GetGameObject()->SetName("[Main]");
    Engine::Object::DontDestroyOnLoad(GetGameObject());

    _gameFacade = std::make_shared<Facade>(GetGameObject());

    auto manager = std::make_shared<GameProcess::GameProcessManager>();
    // The event holds only a weak pointer, so the subscription does not keep the manager alive;
    // once its owners let go, the tick does nothing.
    std::weak_ptr<GameProcess::GameProcessManager> weak = manager;
    OnGameUpdate.Subscribe([weak] {
        if (auto m = weak.lock()) m->Update();
    });
    Services::AddService<GameProcess::IGameProcessManager>(manager);

    AppCore::RegisterLuaClasses();
    // The callback holds a raw pointer to this App, so it must not run after the App is destroyed.
    Global::Init(this, this, _gameFacade, [this] { StartupGame(); });
    Thread::ThreadUtilitys::Attach(OnGameUpdate);
    // The downloads and the updater ask for the exit flow through this seam.
    Core::GameQuit::SetHandler([] {
        // Looked up at call time, so the handler still works when the App has gone: it then quits
        // directly with code 0.
        if (App* app = Instance())
            app->QuitGame();
        else
            Engine::Application::Quit(0);
    });
    // The channel configuration is read with the one-shot HTTP read on this component.
    AppConstTools::SetDefaultFetchStarter(&detail::StartOssFetch);
    // Errors of the framework's base classes go to the loggers.
    Base::SetErrorSink([](std::string_view format, const FormatArgs& args) {
        Framework::Logger::Logger::LogError(format, args);
    });
    // The engine's errors are collected and reported from here on.
    Framework::Logger::LoggerHelper::Instance();

    // The channel configuration fetch names its record after the scene strings.
    AppConstTools::SetSceneSource([]() -> std::optional<AppConstTools::SceneStrings> {
        App* app = Instance();
        if (!app) return std::nullopt;
        return AppConstTools::SceneStrings{app->_channelName, app->_target, app->_mode, app->_area};
    });
}

// With GameAgencyId 7 the phases wait for the SDK report; with any other id, say 3, they start
// here and the full-screen mode set in Awake stays.
void App::Start() {
    if (_rejected) return;
    if (AppConst::GameAgencyId != kPcChannel) {
        StartPhases();
        return;
    }
    Engine::Screen::SetFullScreenMode(Engine::FullScreenMode::Windowed);
    if (auto& init = SdkInitSlot()) {
        // The report may arrive late, so the callback goes through a Ref and is dropped if the App
        // no longer exists.
        Engine::Ref<App> self(this);
        init([self](const std::string& api, bool result, const std::string& error) {
            if (App* app = self.Get()) app->CallBackQuillmere(api, result, error);
        });
    } else {
        Engine::Console::LogWarning(
            "channel 7 without a channel SDK in this build: starting the phases directly");
        StartPhases();
    }
}

// Only the first "Init" report counts: a success followed by a failure starts the phases once and
// ignores the second. Reports for other api names leave the flag untouched.
void App::CallBackQuillmere(const std::string& api, bool result, const std::string& error) {
    if (api != "Init" || _sdkReported) return;
    _sdkReported = true;
    if (result) {
        StartPhases();
        return;
    }
    // Without the channel SDK the game cannot go on: say so, then quit.
    Engine::Console::LogError("channel SDK initialisation failed: " + error);
    UI::DialogPresenter::ShowFatal("提示", "平台初始化失败，游戏即将退出。\n" + error, "确定",
                                   [] { Engine::Application::Quit(kExitChannelSdkFailed); });
    // The console presenter has nobody to press the button.
    auto presenter = UI::DialogPresenter::Presenter();
    if (!presenter || !presenter->CanPresent()) Engine::Application::Quit(kExitChannelSdkFailed);
}

void App::StartPhases() {
    if (auto manager = Services::GetService<GameProcess::IGameProcessManager>()) manager->Startup();
}

void App::Update() {
    if (!_rejected && !OnGameUpdate.Empty()) OnGameUpdate.Invoke();
}

void App::LateUpdate() {
    if (!_rejected && !OnGameLateUpdate.Empty()) OnGameLateUpdate.Invoke();
}

void App::FixedUpdate() {
    if (!_rejected && !OnGameFixedUpdate.Empty()) OnGameFixedUpdate.Invoke();
}

void App::OnApplicationFocus(bool hasFocus) {
    if (_rejected || !_onGamePause) return;
    try {
        // The script receives hasFocus unchanged, so true means focus was gained, not that the
        // game is paused.
        _onGamePause(hasFocus);
    } catch (...) {
        // The script's pause callback must never break focus handling.
    }
}

void App::OnDisable() {
    if (_rejected) return;
    _onGamePause = nullptr;
    // This also drops the phase manager's tick that Awake subscribed.
    OnGameUpdate.Clear();
    OnGameLateUpdate.Clear();
    OnGameFixedUpdate.Clear();
    if (_over) {
        // Moved out before the call, so a nested OnDisable cannot run it twice. It runs while the
        // UI manager is still registered, and a throw is logged so that the removal below still
        // happens.
        Callback over = std::move(_over);
        _over = nullptr;
        try {
            over();
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        } catch (...) {
            Engine::Console::LogException("unknown error in the entry script's over");
        }
    }
    Services::RemoveServices<UI::IUIManager>();
}

void App::OnDestroy() {
    if (_rejected) return;
    GC::Collect();
    Services::ClearAllServices();
    GC::Collect();
    Global::ClearAll();
    // Released last, so code running during the teardown above can still find the App through
    // Instance().
    if (InstanceSlot().Get() == this) InstanceSlot().Reset();
}

// Runs the Lua start on the main thread. The queued function captures nothing and looks the App up
// again, since it may be gone by then. A missing Lua manager is only logged and does not raise
// OnStartFailed.
void App::StartupGame() {
    Thread::ThreadUtilitys::ToMainThread([] {
        auto lua = Services::GetService<Lua::ILuaManager>();
        if (!lua) {
            Engine::Console::Log("GAME: no Lua manager in this build, the entry script is not started");
            return;
        }
        lua->Startup();
        if (App* app = Instance()) app->RunScript(*lua);
    });
}

void App::RunScript(Lua::ILuaManager& luaManager) {
    auto table = luaManager.NewTableAtGlobal();
    if (!table) return;
    // The script sees its own table as "this" and the App as "self"; both must be set before
    // DoFile, as top-level code may use them.
    table->Set("this", table->LuaRef());
    table->Set("self", this);
    auto failed = [this](const std::string& error, const std::string& details) {
        Engine::Console::LogException("the entry script \"" + _startScriptName + "\" failed: " + error,
                                      details);
        OnStartFailed().Invoke("the entry script \"" + _startScriptName + "\" failed: " + error);
    };
    try {
        luaManager.DoFile(_startScriptName, *table);
        // The functions are read after DoFile because the script defines them while it runs.
        // "over" is stored before start() is called, so OnDisable still calls it when start()
        // throws.
        _start = table->Get<Callback>("start");
        _over = table->Get<Callback>("over");
        _onGamePause = table->Get<std::function<void(bool)>>("onGamePause");
        if (_start) {
            // Moved into a local, so it runs once and is released when this block ends.
            Callback start = std::move(_start);
            _start = nullptr;
            start();
        }
    } catch (const Engine::Lua::LuaException& e) {
        failed(e.Message(), e.Traceback());
    } catch (const std::exception& e) {
        failed(e.what(), {});
    }
}

// Static rather than per App, so listeners can subscribe before an App exists.
Engine::Event<const std::string&>& App::OnStartFailed() {
    static Engine::Event<const std::string&> failed;
    return failed;
}

void App::QuitGame() {
    // The channel's exit flow first (logout, release of the channel library).
    if (SDK::ISDK* sdk = SDK::GameSDK::SDK()) {
        try {
            // A standard exception here is logged and does not stop the quit below.
            sdk->Uninit();
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        }
    }
    Engine::Application::Quit(0);
}

// Without the prefab this logs and returns, and callBack is never called.
void App::SetUserProtocolFormState(Callback callBack) {
    auto prefab = Engine::Resources::Load("UserInstructionsForm");
    if (!prefab) {
        Engine::Console::LogError("built-in resource \"UserInstructionsForm\" is missing");
        return;
    }
    // May stay null when neither a UI manager's canvas nor "[UISystem]" is found; the form is then
    // left without a parent.
    Engine::Transform* canvas = nullptr;
    if (auto ui = Global::UIManager()) canvas = ui->MainCanvas();
    if (!canvas) {
        // Without a UI manager the form goes under the UI root of "[UISystem]".
        if (auto root = Engine::GameObject::Find("[UISystem]")) canvas = root->GetTransform();
    }
    Engine::GameObject* form = Engine::Object::Instantiate(prefab);
    form->SetName("UserInstructionsForm");
    if (canvas) form->GetTransform()->SetParent(canvas, false);
    form->GetTransform()->SetLocalPosition(Engine::Vector3(0, 0, 0));
    form->GetTransform()->SetLocalScale(Engine::Vector3(1, 1, 1));
    // OnLoadForm and ShowForm are called on the concrete UIManager, so another implementation
    // gives null here and the form is simply activated.
    auto* uiManager = dynamic_cast<UI::UIManager*>(Global::UIManager());
    auto* uiForm = form->GetComponent<UI::BaseUIForm>();
    if (uiManager && uiForm) {
        // A real form: placed in its record's layer and shown by the UI manager.
        uiManager->OnLoadForm(uiForm, -1);
        uiManager->ShowForm(uiForm);
    } else {
        form->SetActive(true);
    }
    if (auto c = form->GetComponent<UserInstructionForm>()) {
        c->SetCallBack(std::move(callBack));
    } else {
        Engine::Console::LogError("\"UserInstructionsForm\" has no UserInstructionForm component");
    }
}

std::unique_ptr<Common::ICoroutineUitlitys> App::CreateCoroutineUitlitys() {
    return std::make_unique<Common::CoroutineUitlitys>();
}

}  // namespace Framework::Core
