#pragma once
// The static front door: the entry component, the main object, the facade,
// cached manager handles (looked up in the registry on first use, retried while
// absent, empty again once the service is gone) and the routine host.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/core/IFacade.h"
#include "api/core/TypeName.h"
#include "api/logger/ILogger.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "framework/core/Services.h"

namespace Framework::Lua {
class ILuaManager;
}
namespace Framework::Asset {
class IAssetManager;
class IAssetBundleManager;
}  // namespace Framework::Asset
namespace Framework::AudioSound {
class ISoundManager;
}
namespace Framework::UI {
class IUIManager;
}
namespace Framework::Pool {
class IPrefabPoolManager;
class IFightPfbPoolManager;
}  // namespace Framework::Pool
namespace Framework::Tip {
class ITipManager;
}
namespace Framework::Updater {
class IUpdaterManager;
}

namespace Engine {
class Texture2D;
}

namespace Framework::Timer {
class TimerManager;
}

namespace Framework::Core {

class App;

class Global {
public:
    // Stores the entry component, its facade and its scene object. The entry
    // component hands itself over as App, as the component that hosts the
    // framework's routines, and with what StartupGame runs (the App lives above
    // this library, so it is not included here).
    static void Init(Core::App* app, Engine::MonoBehaviour* host, std::shared_ptr<IFacade> facade,
                     std::function<void()> startupGame);
    // Each empty once the entry component is gone (the facade stays until ClearAll).
    static Core::App* App();
    static Engine::GameObject* MainObject();
    static IFacade* GameFacade();

    template <typename T>
    static std::shared_ptr<T> AddManager(std::shared_ptr<T> manager) {
        return Services::AddService(std::move(manager));
    }
    // Adds a T component on the main object (or, independent, on a new child of
    // it named "[T]") and registers it as T.
    template <typename T>
    static T* AddComponentManager(bool isIndependent = false) {
        return AddComponentManager<T, T>(isIndependent);
    }
    // The same with a TTarget component registered as T.
    template <typename T, typename TTarget>
    static TTarget* AddComponentManager(bool isIndependent = false) {
        Engine::GameObject* host = ComponentHost(isIndependent, ShortTypeName<T>());
        TTarget* component = host->AddComponent<TTarget>();
        Services::AddService<T>(component);
        return component;
    }
    template <typename T>
    static T* GetManager() {
        return Services::GetService<T>();
    }

    static Lua::ILuaManager* LuaManager();
    static Asset::IAssetManager* AssetManager();
    static AudioSound::ISoundManager* SoundManager();
    static UI::IUIManager* UIManager();
    static Pool::IPrefabPoolManager* PrefabPoolManager();
    static Pool::IFightPfbPoolManager* FightPfbPoolManager();
    static Tip::ITipManager* TipManager();
    static Updater::IUpdaterManager* UpdaterManager();
    static Asset::IAssetBundleManager* BundleManager();

    // Made at first use (not taken from the registry).
    static Framework::Logger::ILogManager& LogManager();
    static Framework::Logger::ILogger& Logger(const std::string& name);
    // Timers on the scaled and unscaled clocks; made at first use. Needs the
    // timer runtime (Timer::TimerHelper::Init at start-up).
    static Framework::Timer::TimerManager& TimerManager();

    // The facade's controller (not cached); nullptr without a facade.
    static IController* Controller();
    static void ExecuteCommand(IMessage& message);
    static bool HasCommand(const std::string& name);

    // Routines of the framework run on the entry component: without it, or with
    // its object inactive, nothing starts (empty handle) and the body is dropped.
    static Engine::Coroutine StartCoroutine(Engine::Routine routine);
    static void StopCoroutine(const Engine::Coroutine& handle);

    // Makes the object a child of the main object; nullptr is ignored.
    static void SetParentToMain(Engine::GameObject* go);

    static void StartupGame();

    // Dialog boxes through the dialog seam (the UI's dialog box once it is
    // installed; the console until then). A missing callback only closes the box.
    using DialogCallback = std::function<void()>;
    static void ShowDialogBox(const std::string& title, const std::string& text, DialogCallback callBack);
    static void ShowDialogBox(const std::string& title, const std::string& text, const std::string& btnTitle,
                              DialogCallback callBack);
    static void ShowDialogBox(const std::string& title, const std::string& text, const std::string& btnTitle1,
                              DialogCallback callBack1, const std::string& btnTitle2,
                              DialogCallback callBack2);
    static void ShowDialogBox(const std::string& title, const std::string& text, DialogCallback callBack1,
                              DialogCallback callBack2);
    static void ShowDialogBox(const std::string& title, const std::string& text, DialogCallback callBack1,
                              DialogCallback callBack2, DialogCallback callBack3);
    static void ShowDialogBox(const std::string& title, const std::string& text, const std::string& btnTitle1,
                              DialogCallback callBack1, const std::string& btnTitle2,
                              DialogCallback callBack2, const std::string& btnTitle3,
                              DialogCallback callBack3);

    // The screen capture texture, made at first use at the current screen size.
    static Engine::Texture2D& LastCaptureTexture();
    // At the end of this frame copies the screen into LastCaptureTexture and
    // applies it; the routine ends one frame later. Empty without an entry component.
    static Engine::Coroutine CaptureCamera();

    static void ShowTip(const std::string& message);
    static void ShowTip(const std::vector<std::string>& messages);

    // Guide data in the writable data folder: type 1 is the war data file, any
    // other type the war team file.
    static void SaveGuideStartWarData(int type, const std::string& text);
    static std::string ReadGuideStartWarData(int type);
    static std::string GuideStartWarDataPath(int type);

    // Forgets every cached manager handle; the entry component, main object
    // and facade stay.
    static void ClearAll();

private:
    static Engine::GameObject* ComponentHost(bool isIndependent, const std::string& typeName);
};

}  // namespace Framework::Core
