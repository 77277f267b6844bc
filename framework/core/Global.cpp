/*
 * Backs the framework's static access point with one shared State object. Init fills in the entry
 * component, its facade and the start-up function, and later calls read them from there. Manager
 * getters resolve through cached registry handles, while the log and timer managers are built here
 * on first use. Routines, screen capture and start-up depend on a live entry component, and
 * without one they quietly do nothing. ClearAll drops the cached managers but leaves what Init
 * stored, so getters called afterwards look their services up again.
 */
#include "framework/core/Global.h"

#include <fstream>
#include <sstream>

#include "api/asset/IAssetBundleManager.h"
#include "api/asset/IAssetManager.h"
#include "api/audio/ISoundManager.h"
#include "api/lua/ILuaManager.h"
#include "api/pool/IPrefabPoolManager.h"
#include "api/ui/IDialogPresenter.h"
#include "api/ui/ITipManager.h"
#include "api/ui/IUIManager.h"
#include "api/updater/IUpdaterManager.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Console.h"
#include "framework/core/LogManager.h"
#include "framework/timer/TimerManager.h"

namespace Framework::Core {

namespace {

// The host, main object and service handles can turn empty on their own when their target goes
// away. The facade, log managers, timer manager and texture are owned and stay until replaced or
// reset.
struct State {
    // The App and its host are one object: the App pointer is valid while the host lives.
    Core::App* app = nullptr;
    Engine::Ref<Engine::MonoBehaviour> host;
    std::function<void()> startupGame;
    Engine::Ref<Engine::GameObject> mainObject;
    std::shared_ptr<IFacade> facade;
    std::shared_ptr<Framework::Logger::ILogManager> logManager;
    // Log managers dropped by ClearAll stay alive: callers may hold their loggers.
    std::vector<std::shared_ptr<Framework::Logger::ILogManager>> retiredLogManagers;
    std::unique_ptr<Framework::Timer::TimerManager> timerManager;
    std::shared_ptr<Engine::Texture2D> captureTexture;
    ServiceHandle luaManager, assetManager, soundManager, uiManager, prefabPoolManager, fightPfbPoolManager,
        tipManager, updaterManager, bundleManager;
};

// Built on the first call, so code that runs during static initialisation still gets a constructed
// State.
State& S() {
    static State s;
    return s;
}

// Returns the slot's service if it still resolves to a T, otherwise asks the registry and stores
// the new handle. A failed lookup gives nullptr and is repeated on the next call. A slot that
// still resolves is used without asking the registry, so a service registered later for the same
// interface goes unseen until the old one is gone or ClearAll empties the slot.
template <typename T>
T* Cached(ServiceHandle& slot) {
    if (auto p = dynamic_cast<T*>(slot.Get())) return p;
    slot = Services::GetServiceHandle<T>();
    return dynamic_cast<T*>(slot.Get());
}

}  // namespace

// A null host acts as a reset: app, main object, start-up function and facade all become empty,
// whatever was passed for them. Cached managers, loggers and timers are not touched.
void Global::Init(Core::App* app, Engine::MonoBehaviour* host, std::shared_ptr<IFacade> facade,
                  std::function<void()> startupGame) {
    auto& s = S();
    s.app = host ? app : nullptr;
    s.host = Engine::Ref<Engine::MonoBehaviour>(host);
    s.startupGame = host ? std::move(startupGame) : nullptr;
    s.mainObject = Engine::Ref<Engine::GameObject>(host ? host->GetGameObject() : nullptr);
    s.facade = host ? std::move(facade) : nullptr;
}

// Tests the host because the raw app pointer cannot tell that its object was destroyed.
Core::App* Global::App() {
    auto& s = S();
    return s.host.Get() ? s.app : nullptr;
}
Engine::GameObject* Global::MainObject() {
    return S().mainObject.Get();
}
// A borrowed pointer: State keeps the facade alive until the next Init, and ClearAll leaves it in
// place.
IFacade* Global::GameFacade() {
    return S().facade.get();
}

// Picks the object that AddComponentManager puts its component on. For typeName "Foo" an
// independent manager gets a new child "[Foo]", and otherwise the main object itself is returned.
Engine::GameObject* Global::ComponentHost(bool isIndependent, const std::string& typeName) {
    Engine::GameObject* main = MainObject();
    // Throws instead of returning nullptr because AddComponentManager uses the result without a
    // check. Init must therefore have run with a live host.
    if (!main) throw std::logic_error("no main object to add a component manager to");
    if (!isIndependent) return main;
    Engine::GameObject* child = Engine::GameObject::Create("[" + typeName + "]");
    child->GetTransform()->SetParent(main->GetTransform(), false);
    return child;
}

// Like the getters below, gives nullptr while no such service is registered, so callers must check
// the result as ShowTip does.
Lua::ILuaManager* Global::LuaManager() {
    return Cached<Lua::ILuaManager>(S().luaManager);
}
Asset::IAssetManager* Global::AssetManager() {
    return Cached<Asset::IAssetManager>(S().assetManager);
}
AudioSound::ISoundManager* Global::SoundManager() {
    return Cached<AudioSound::ISoundManager>(S().soundManager);
}
UI::IUIManager* Global::UIManager() {
    return Cached<UI::IUIManager>(S().uiManager);
}
Pool::IPrefabPoolManager* Global::PrefabPoolManager() {
    return Cached<Pool::IPrefabPoolManager>(S().prefabPoolManager);
}
Pool::IFightPfbPoolManager* Global::FightPfbPoolManager() {
    return Cached<Pool::IFightPfbPoolManager>(S().fightPfbPoolManager);
}
Tip::ITipManager* Global::TipManager() {
    return Cached<Tip::ITipManager>(S().tipManager);
}
Updater::IUpdaterManager* Global::UpdaterManager() {
    return Cached<Updater::IUpdaterManager>(S().updaterManager);
}
Asset::IAssetBundleManager* Global::BundleManager() {
    return Cached<Asset::IAssetBundleManager>(S().bundleManager);
}

// After ClearAll the next call builds a new manager, so a given name then yields a different
// logger object from before.
Framework::Logger::ILogManager& Global::LogManager() {
    auto& s = S();
    if (!s.logManager) s.logManager = std::make_shared<Framework::Logger::LogManager>();
    return *s.logManager;
}

Framework::Logger::ILogger& Global::Logger(const std::string& name) {
    return LogManager().GetLogger(name);
}

// ClearAll destroys this manager outright, unlike the log manager, so a reference must not be kept
// across that call.
Framework::Timer::TimerManager& Global::TimerManager() {
    auto& s = S();
    if (!s.timerManager) s.timerManager = std::make_unique<Framework::Timer::TimerManager>();
    return *s.timerManager;
}

IController* Global::Controller() {
    auto f = GameFacade();
    return f ? &f->GameController() : nullptr;
}

// Without a facade the message is dropped silently; HasCommand answers false in that case.
void Global::ExecuteCommand(IMessage& message) {
    if (auto c = Controller()) c->ExecuteCommand(message);
}

bool Global::HasCommand(const std::string& name) {
    auto c = Controller();
    return c && c->HasCommand(name);
}

Engine::Coroutine Global::StartCoroutine(Engine::Routine routine) {
    Engine::MonoBehaviour* app = S().host.Get();
    // Tested in this order because each step dereferences what the one before it found.
    if (!app || !app->GetGameObject() || !app->GetGameObject()->ActiveInHierarchy()) return {};
    return app->StartCoroutine(std::move(routine));
}

// Returns without acting under the same conditions in which StartCoroutine starts nothing.
void Global::StopCoroutine(const Engine::Coroutine& handle) {
    Engine::MonoBehaviour* app = S().host.Get();
    if (!app || !app->GetGameObject() || !app->GetGameObject()->ActiveInHierarchy()) return;
    app->StopCoroutine(handle);
}

void Global::SetParentToMain(Engine::GameObject* go) {
    Engine::GameObject* main = MainObject();
    if (!go || !main) return;
    go->GetTransform()->SetParent(main->GetTransform());
}

// The function stays stored after it runs, so a second call runs it again.
void Global::StartupGame() {
    auto& s = S();
    if (s.host.Get() && s.startupGame) s.startupGame();
}

namespace {
// Button order follows the list. Elements of an initializer_list are const, so the callbacks are
// copied into the request even though the overloads below move them into the list.
void ShowDialog(const std::string& title, const std::string& text,
                std::initializer_list<std::pair<std::string, Global::DialogCallback>> buttons) {
    UI::DialogRequest request{title, text, {}};
    for (const auto& [caption, callBack] : buttons)
        request.buttons.push_back(UI::DialogButton{caption, callBack});
    UI::DialogPresenter::Show(request);
}
}  // namespace

void Global::ShowDialogBox(const std::string& title, const std::string& text, DialogCallback callBack) {
    ShowDialog(title, text, {{"", std::move(callBack)}});
}
void Global::ShowDialogBox(const std::string& title, const std::string& text, const std::string& btnTitle,
                           DialogCallback callBack) {
    ShowDialog(title, text, {{btnTitle, std::move(callBack)}});
}
void Global::ShowDialogBox(const std::string& title, const std::string& text, const std::string& btnTitle1,
                           DialogCallback callBack1, const std::string& btnTitle2, DialogCallback callBack2) {
    ShowDialog(title, text, {{btnTitle1, std::move(callBack1)}, {btnTitle2, std::move(callBack2)}});
}
void Global::ShowDialogBox(const std::string& title, const std::string& text, DialogCallback callBack1,
                           DialogCallback callBack2) {
    ShowDialog(title, text, {{"", std::move(callBack1)}, {"", std::move(callBack2)}});
}
void Global::ShowDialogBox(const std::string& title, const std::string& text, DialogCallback callBack1,
                           DialogCallback callBack2, DialogCallback callBack3) {
    ShowDialog(title, text,
               {{"", std::move(callBack1)}, {"", std::move(callBack2)}, {"", std::move(callBack3)}});
}
void Global::ShowDialogBox(const std::string& title, const std::string& text, const std::string& btnTitle1,
                           DialogCallback callBack1, const std::string& btnTitle2, DialogCallback callBack2,
                           const std::string& btnTitle3, DialogCallback callBack3) {
    ShowDialog(title, text,
               {{btnTitle1, std::move(callBack1)},
                {btnTitle2, std::move(callBack2)},
                {btnTitle3, std::move(callBack3)}});
}

// Nothing here replaces or releases the texture, not even ClearAll, so the reference stays usable
// across resets.
Engine::Texture2D& Global::LastCaptureTexture() {
    auto& s = S();
    if (!s.captureTexture)
        s.captureTexture =
            std::make_shared<Engine::Texture2D>(Engine::Screen::Width(), Engine::Screen::Height());
    return *s.captureTexture;
}

namespace {
Engine::Routine CaptureRoutine() {
    // Reading earlier would catch a frame that is still being drawn.
    co_await Engine::WaitForEndOfFrame();
    Engine::Texture2D& texture = Global::LastCaptureTexture();
    texture.ReadPixels(Engine::Rect(0, 0, static_cast<float>(Engine::Screen::Width()),
                                    static_cast<float>(Engine::Screen::Height())),
                       0, 0);
    texture.Apply();
    // Keeps the routine running one more frame, so whoever waits on it resumes after the frame in
    // which the pixels were read.
    co_await Engine::NextFrame();
}
}  // namespace

// Goes through StartCoroutine, so with no active host the texture keeps its previous content.
Engine::Coroutine Global::CaptureCamera() {
    return StartCoroutine(CaptureRoutine());
}

void Global::ShowTip(const std::string& message) {
    if (auto t = TipManager()) t->Show(message);
}

void Global::ShowTip(const std::vector<std::string>& messages) {
    if (auto t = TipManager()) t->Show(messages);
}

// Types 0 and 2, for example, share the team file, so saving under one overwrites the other.
std::string Global::GuideStartWarDataPath(int type) {
    return Engine::Application::DataPath() +
           (type == 1 ? "/guide_start_war_data.lua.bytes" : "/guide_start_war_team.lua.bytes");
}

// A failed write is only logged; the caller gets no result to check.
void Global::SaveGuideStartWarData(int type, const std::string& text) {
    const std::string path = GuideStartWarDataPath(type);
    // Written beside and renamed over, so a crash never leaves half a file.
    auto written = Engine::WriteFileAtomically(path, text, {.permissions = 0666});
    if (!written) Engine::Console::LogError("could not write " + path + ": " + written.reason);
}

// A missing file and an empty one both give an empty string, so callers cannot tell them apart.
// Binary mode returns the bytes as they were saved.
std::string Global::ReadGuideStartWarData(int type) {
    std::ifstream in(GuideStartWarDataPath(type), std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Services stay in the registry; only the handles cached here are emptied. The timer manager is
// destroyed at once.
void Global::ClearAll() {
    auto& s = S();
    // Moved aside rather than disposed, because Logger hands out references that point into this
    // manager.
    if (s.logManager) s.retiredLogManagers.push_back(std::move(s.logManager));
    s.logManager.reset();
    s.timerManager.reset();
    s.luaManager = s.assetManager = s.soundManager = s.uiManager = s.prefabPoolManager =
        s.fightPfbPoolManager = s.tipManager = s.updaterManager = s.bundleManager = ServiceHandle();
}

}  // namespace Framework::Core
