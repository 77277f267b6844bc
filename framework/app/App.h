#pragma once
// The entry component: the single App of the scene. At creation it builds the
// facade, creates and registers the phase machine and fills Global; at start it
// starts the phases; each frame it raises its update, late-update and fixed
// events; at shutdown it tells the entry script and tears the services down.
#include <functional>
#include <memory>
#include <string>

#include "api/core/IFacade.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Serialization.h"

namespace Framework::Lua {
class ILuaManager;
}
namespace Framework::Common {
class ICoroutineUitlitys;
}

namespace Framework::Core {

class App : public Engine::MonoBehaviour {
public:
    using Callback = std::function<void()>;

    // Set in the scene.
    std::string _startScriptName;
    std::string _channelName;
    std::string _target;
    std::string _mode;
    std::string _area;
    bool _isNewWelfare = false;

    EMBER_COMPONENT(App, "Framework.Core.App", EMBER_FIELD(_startScriptName), EMBER_FIELD(_channelName),
                    EMBER_FIELD(_target), EMBER_FIELD(_mode), EMBER_FIELD(_area), EMBER_FIELD(_isNewWelfare));

    // Raised on the main thread; subscribing and unsubscribing work from any thread.
    Engine::Event<> OnGameUpdate;
    Engine::Event<> OnGameLateUpdate;
    Engine::Event<> OnGameFixedUpdate;
    Engine::SubscriptionId AddOnGameUpdateEvent(Callback cb) { return OnGameUpdate.Subscribe(std::move(cb)); }
    void RemoveOnGameUpdateEvent(Engine::SubscriptionId id) { OnGameUpdate.Unsubscribe(id); }
    Engine::SubscriptionId AddOnGameLateUpdateEvent(Callback cb) {
        return OnGameLateUpdate.Subscribe(std::move(cb));
    }
    void RemoveOnGameLateUpdateEvent(Engine::SubscriptionId id) { OnGameLateUpdate.Unsubscribe(id); }
    Engine::SubscriptionId AddOnGameFixedUpdateEvent(Callback cb) {
        return OnGameFixedUpdate.Subscribe(std::move(cb));
    }
    void RemoveOnGameFixedUpdateEvent(Engine::SubscriptionId id) { OnGameFixedUpdate.Unsubscribe(id); }

    IFacade* GameFacade() const { return _gameFacade.get(); }
    std::shared_ptr<IFacade> GameFacadeShared() const { return _gameFacade; }

    // The single entry component, or nullptr.
    static App* Instance();
    static std::string Channel();
    static std::string Target();
    static std::string Mode();
    static std::string Area();
    static bool IsNewWelfare();

    // From the entry script (RunScript fills them; hosts and tests may set them).
    Callback _start;
    Callback _over;
    std::function<void(bool)> _onGamePause;

    // Any thread: posts the start of the Lua host and the entry script to the
    // main-thread queue.
    void StartupGame();
    // A script error while the entry script loads or in its start() is logged
    // and raised on OnStartFailed (the game cannot go on without its entry);
    // errors in later callbacks are only logged where they happen.
    virtual void RunScript(Lua::ILuaManager& luaManager);
    // Main thread: "the entry script \"NAME\" failed: ERROR", once per failed start.
    static Engine::Event<const std::string&>& OnStartFailed();
    // Runs the channel's exit flow; without a channel SDK, asks the app to quit.
    void QuitGame();
    // Shows the built-in user-agreement form under the UI manager's main canvas
    // and hands it the callback.
    static void SetUserProtocolFormState(Callback callBack);
    std::unique_ptr<Common::ICoroutineUitlitys> CreateCoroutineUitlitys();

    // The PC channel's SDK: when set, channel 7 starts the phases once the SDK
    // reports "Init" with a true result through the given callback. A failed
    // "Init" shows a dialog and quits with kExitChannelSdkFailed.
    using ChannelSdkReport =
        std::function<void(const std::string& api, bool result, const std::string& error)>;
    using ChannelSdkInit = std::function<void(ChannelSdkReport)>;
    static void SetChannelSdkInit(ChannelSdkInit init);
    void CallBackQuillmere(const std::string& api, bool result, const std::string& error);
    // Exit status of a run whose channel SDK did not initialise.
    static constexpr int kExitChannelSdkFailed = 4;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void StartPhases();
    std::shared_ptr<IFacade> _gameFacade;
    bool _rejected = false;     // a second App: does nothing until it is gone
    bool _sdkReported = false;  // the channel SDK's "Init" has been answered
};

// An App without changes, for test scenes.
class TestApp : public App {
public:
    EMBER_COMPONENT(TestApp, "Framework.Core.TestApp", EMBER_BASE(App));
};

}  // namespace Framework::Core
