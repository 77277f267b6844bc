/*
 * Carries the start-up from the configuration request to the running game. The phases chain
 * themselves: each of the first three names its successor with Switch, and the last one calls
 * Global::StartupGame. INIT turns the ManagerFactories table into registered services, and UPDATE
 * then looks up the updater among them, so the table must be filled before INIT is entered. Some
 * paths hold the chain: INIT waits for the agreement form's callback, and UPDATE stops when the
 * app itself is too old.
 */
#include "framework/app/Processes.h"

#include <charconv>

#include "api/asset/IAssetBundleManager.h"
#include "api/asset/IAssetManager.h"
#include "api/audio/ISoundManager.h"
#include "api/lua/ILuaManager.h"
#include "api/pool/IPrefabPoolManager.h"
#include "api/ui/ITipManager.h"
#include "api/ui/IUIManager.h"
#include "api/updater/IUpdaterManager.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "framework/app/App.h"
#include "framework/app/ManagerFactories.h"
#include "framework/config/AppConstTools.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"

namespace Framework::GameProcess {

using Core::Global;
using Core::Services;

// Built on first use with empty functions, so a manager nobody fills in counts as absent.
ManagerFactories& ManagerFactories::Current() {
    static ManagerFactories f;
    return f;
}

// ---- SETAKPDATA ----

Engine::Routine SetApkDataGameProcess::OnEnter(std::string /*last*/) {
    // The configuration is not awaited, so INIT can begin before the record has arrived.
    Core::AppConstTools::GetOssConfig();
    Switch(NAME_INIT);
    co_await Engine::WaitForFrame{};
}

// ---- INIT ----

namespace {

template <typename I, typename F>
void AddPlain(const F& factory, const char* what, std::vector<std::string>& absent) {
    std::shared_ptr<I> made = factory ? factory() : nullptr;
    if (made)
        Services::AddService<I>(made);
    else
        absent.emplace_back(what);
}

template <typename I, typename F>
void AddComponent(const F& factory, const char* what, std::vector<std::string>& absent) {
    // Without a main object there is nothing to attach to, so the manager counts as absent even if
    // its function is set.
    Engine::GameObject* main = Global::MainObject();
    I* made = (factory && main) ? factory(*main) : nullptr;
    if (made)
        Services::AddService<I>(made);
    else
        absent.emplace_back(what);
}

// Stored ask counts: "1,0,0,...". Unreadable text is reset to zeros (logged)
// so that one bad value does not stop every later start; a longer list is cut.
std::vector<int> ReadAskCounts(std::size_t permissionCount) {
    std::vector<int> counts(permissionCount, 0);
    if (!Engine::PlayerPrefs::HasKey("Permissions")) return counts;
    std::string stored = Engine::PlayerPrefs::GetString("Permissions");
    std::vector<int> parsed;
    std::size_t start = 0;
    bool ok = true;
    for (;;) {
        std::size_t comma = stored.find(',', start);
        std::string_view piece(stored.data() + start,
                               (comma == std::string::npos ? stored.size() : comma) - start);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        int v = 0;
        auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // The whole piece must be a number. "1, 0" gives 1 and 0 after trimming, while "1," leaves
        // an empty last piece and "1x" stops before the end, so both make the text unreadable.
        if (piece.empty() || ec != std::errc() || p != piece.data() + piece.size()) {
            ok = false;
            break;
        }
        parsed.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!ok) {
        Engine::Console::LogWarning("stored \"Permissions\" value \"" + stored +
                                    "\" is unreadable: reset to zeros");
        return counts;
    }
    // A shorter list comes back as it is: "1,0" yields two counts even for eleven permissions.
    // Callers must therefore take their bound from the counts, not from the permission list.
    if (parsed.size() > permissionCount) parsed.resize(permissionCount);
    return parsed;
}

// Writes the form ReadAskCounts parses: {1, 0, 2} becomes "1,0,2".
void StoreAskCounts(const std::vector<int>& counts) {
    std::string joined;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i) joined += ",";
        joined += std::to_string(counts[i]);
    }
    Engine::PlayerPrefs::SetString("Permissions", joined);
}

}  // namespace

// The position in this list is the key of the stored ask counts. Inserting or reordering entries
// would tie counts already stored on a device to other permissions. ACCESS_WIFI_STATE stands here
// twice and so has two counts.
const std::vector<std::string>& InitGameProcess::PermissionList() {
    static const std::vector<std::string> list = {
        "android.permission.WRITE_EXTERNAL_STORAGE",
        "android.permission.SYSTEM_ALERT_WINDOW",
        "android.permission.SYSTEM_OVERLAY_WINDOW",
        "android.permission.GET_TASKS",
        "android.permission.CHANGE_WIFI_STATE",
        "android.permission.ACCESS_WIFI_STATE",
        "android.permission.INTERNET",
        "android.permission.ACCESS_NETWORK_STATE",
        "android.permission.ACCESS_WIFI_STATE",
        "android.permission.BLUETOOTH",
        "android.permission.REQUEST_INSTALL_PACKAGES",
    };
    return list;
}

Engine::Routine InitGameProcess::OnEnter(std::string /*last*/) {
    Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);

    auto& f = ManagerFactories::Current();
    std::vector<std::string> absent;
    AddPlain<Asset::IAssetBundleManager>(f.assetBundleManager, "asset bundle manager", absent);
    AddPlain<Asset::IAssetManager>(f.assetManager, "asset manager", absent);
    AddPlain<Pool::IPrefabPoolManager>(f.prefabPoolManager, "prefab pool manager", absent);
    AddPlain<Pool::IFightPfbPoolManager>(f.fightPfbPoolManager, "fight prefab pool manager", absent);
    AddPlain<Updater::IUpdaterManager>(f.updaterManager, "updater manager", absent);
    AddComponent<Lua::ILuaManager>(f.luaManager, "Lua manager", absent);
    if (UI::IUIManager* ui = AddUISystem())
        Services::AddService<UI::IUIManager>(ui);
    else
        absent.emplace_back("UI manager");
    AddPlain<Tip::ITipManager>(f.tipManager, "tip manager", absent);
    AddComponent<AudioSound::ISoundManager>(f.soundManager, "sound manager", absent);
    if (!absent.empty()) {
        std::string list;
        for (std::size_t i = 0; i < absent.size(); ++i)
            list += (i ? ", " : "") + absent[i];
        Engine::Console::Log("INIT: not in this build, skipped: " + list);
    }
    // Comes after the last add, so the managers registered above are in place when initialisation
    // begins.
    Services::InitAllServices();

    // With a stored 1 the agreement form is skipped. AskForPermissions is started as a routine of
    // its own, so UPDATE does not wait for the permission requests.
    if (Engine::PlayerPrefs::HasKey("UnlimitWar") && Engine::PlayerPrefs::GetInt("UnlimitWar") == 1) {
        Global::StartCoroutine(AskForPermissions());
        Switch(NAME_UPDATE);
        co_return;
    }
    Engine::Console::Log("用户隐私协议--------1-------------");
    // The routine ends here without switching, so INIT stays the current phase until the form runs
    // the callback. The callback captures this, so the phase object must live until then.
    Core::App::SetUserProtocolFormState([this] {
        Global::StartCoroutine(AskForPermissions());
        Engine::Console::Log("用户隐私协议---------2------------");
        Switch(NAME_UPDATE);
    });
}

// Gives null when the prefab is missing or carries no IUIManager. In the second case the
// instantiated object stays in the scene.
UI::IUIManager* InitGameProcess::AddUISystem() {
    auto prefab = Engine::Resources::Load("[UISystem]");
    if (!prefab) return nullptr;
    Engine::GameObject* go = Engine::Object::Instantiate(prefab);
    go->SetName("[UISystem]");
    if (Engine::GameObject* main = Global::MainObject()) go->GetTransform()->SetParent(main->GetTransform());
    // Local position and scale are relative to the parent, so they are set after SetParent.
    go->GetTransform()->SetLocalPosition(Engine::Vector3(0, 0, 0));
    go->GetTransform()->SetLocalScale(Engine::Vector3(1, 1, 1));
    go->SetActive(true);
    return go->GetComponent<UI::IUIManager>();
}

// Walks the list with at most one request per frame. Example with counts {1, 0} and nothing
// granted: index 0 is skipped with a log line, index 1 is requested and {1, 1} is stored. On the
// next pass index 1 has a count above zero, so i becomes 2 and the routine ends. Because the
// counts persist, a later start does not ask again.
Engine::Routine InitGameProcess::AskForPermissions() {
    const auto& permissions = PermissionList();
    std::vector<int> counts = ReadAskCounts(permissions.size());
    std::vector<bool> granted(permissions.size());
    for (std::size_t k = 0; k < permissions.size(); ++k)
        granted[k] = Engine::Permission::HasUserAuthorizedPermission(permissions[k]);

    auto askStep = [&](std::size_t i) {
        granted[i] = Engine::Permission::HasUserAuthorizedPermission(permissions[i]);
        if (granted[i] || counts[i] >= 1) return;
        Engine::Permission::RequestUserPermission(permissions[i]);
        counts[i] += 1;
        // Stored right after the request, before the next wait, so the count does not depend on
        // the routine reaching its end.
        StoreAskCounts(counts);
    };

    std::size_t i = 0;
    for (;;) {
        if (i >= counts.size()) co_return;
        if (granted[i]) {
            ++i;
        } else {
            if (counts[i] > 0) {
                Engine::Console::Log("代表权限已经申请了或者玩家自己拒绝了无需操作了:   " + permissions[i]);
                ++i;
            }
            // The skip above may have moved i past the last entry, and askStep indexes without a
            // check.
            if (i >= counts.size()) co_return;
            askStep(i);
        }
        co_await Engine::WaitForEndOfFrame{};
    }
}

// ---- UPDATE ----

Engine::Routine UpdateGameProcess::OnEnter(std::string /*last*/) {
    // Stays null without a UI manager or a loading form, hence the test before each use.
    UI::IUILodingForm* form = nullptr;
    if (auto ui = Global::UIManager()) form = ui->LodingForm();
    if (form) form->Show();
    auto updater = Services::GetService<Updater::IUpdaterManager>();
    if (form) form->SetTitle("检测游戏版本...");

    if (updater) {
        // The version read must not hold up the frame: it runs as a routine.
        bool appIsOld = false;
        // The result is written through the pointer, so appIsOld may be read only after the await.
        // The local lives in the routine's frame and stays valid across it.
        Engine::Routine check = updater->CheckUpdateAppRoutine(&appIsOld);
        co_await std::move(check);
        if (appIsOld) {
            Engine::Routine store = updater->UpdateAppVersion();
            co_await std::move(store);
            // No Switch on this path: an outdated app stays in UPDATE and the game does not start.
            co_return;
        }
        Engine::Routine fileInfos = updater->UpdateFileInfos();
        co_await std::move(fileInfos);
        // Awaited, so the required files are handled before GAME is entered. The default update
        // below is not waited for and may still be running while the game starts.
        Engine::Routine must = updater->StartMustUpdate();
        co_await std::move(must);
        // The background update runs on its own routine, started here on the main thread.
        Global::StartCoroutine(updater->StartDefaultUpdate());
    } else {
        Engine::Console::Log("UPDATE: no updater in this build, update steps skipped");
    }
    Switch(NAME_GAME);
    if (form) form->SetTitle("初始化游戏...");
}

// ---- GAME ----

Engine::Routine PlayGameProcess::OnEnter(std::string last) {
    _enteredFrom = last;
    // The switch may run this routine inside UPDATE's own Switch call. Waiting a frame lets UPDATE
    // set its last title before the game starts.
    co_await Engine::WaitForFrame{};
    Global::StartupGame();
}

Engine::Routine PlayGameProcess::OnLeave() {
    // Ends at once, so a switch away from this phase has nothing to wait for; the co_return also
    // makes the function a coroutine.
    co_return;
}

}  // namespace Framework::GameProcess
