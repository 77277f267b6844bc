// emberstride: the client, headless. `emberstride run` boots the App from a
// scene description and drives real frames until the stop condition.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/core/BuildSettings.h"
#include "api/gameprocess/IGameProcess.h"
#include "api/ui/IDialogPresenter.h"
#include "app/AppOptions.h"
#include "app/DemoTemplate.h"
#include "app/LuaTestRunner.h"
#include "app/UpdateProgress.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
// The engine's audio and effect stand-ins join the component registry, so
// templates in bundles can carry them.
#include "engine/audio/AudioSource.h"
#include "engine/fx/Animator.h"
#include "engine/fx/BoxCollider.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TrailRenderer.h"
#include "engine/platform/WindowSystem.h"
#include "engine/ui/Controls.h"
#include "engine/ui/UIRenderer.h"
#include "framework/app/App.h"
#include "framework/app/GameProcessManager.h"
#include "framework/app/ManagerFactories.h"
#include "framework/app/UserInstructionForm.h"
#include "framework/asset/AssetBundleManager.h"
#include "framework/asset/AssetManager.h"
#include "framework/audio/LuaAudio.h"
#include "framework/audio/SoundManager.h"
#include "framework/config/AppConst.h"
#include "framework/core/Services.h"
#include "framework/effect/LuaEffect.h"
#include "framework/logger/Logger.h"
#include "framework/logger/console/LogConsolrForm.h"
#include "framework/logger/console/LuaLogConsole.h"
#include "framework/lua/LuaManager.h"
#include "framework/lua/ScriptLoaders.h"
#include "framework/network/Networker.h"
#include "framework/pool/PrefabPoolManager.h"
#include "framework/timer/TimerHelper.h"
#include "framework/ui/LuaBindings.h"
#include "framework/ui/UIClicker.h"
#include "framework/ui/UIComponents.h"
#include "framework/ui/UIDialogBox.h"
#include "framework/ui/UITipForm.h"
#include "game/GameScene.h"
#include "sdk/GameSDK.h"
#include "sdk/LuaClasses.h"
#include "sdk/analytics/AnalyticsManager.h"
#include "sdk/channelhub/ChannelHubSDK.h"
#include "sdk/channelhub/FakeChannelHub.h"
#include "sdk/quillmere/QuillmereGameSDK.h"

namespace fs = std::filesystem;
using namespace Emberstride;

namespace {

// Set by the signal handler and polled from normal code: by the end-of-frame handler in Run() and,
// for `test`, by the failure callback that main() wraps. The handler does nothing else, because
// very little may be called from inside a signal handler.
std::atomic<bool> g_stopSignal{false};

// Exit status of a run that ended with a stopping dialog shown or a failed phase.
constexpr int kRunFailed = 4;

void OnSignal(int) {
    g_stopSignal = true;
}

// Resolves the link that Linux keeps to the running binary, so the built-in content is found
// whatever the working directory. If the link cannot be read, the working directory itself is
// used.
std::string ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path().string() : exe.parent_path().string();
}

// A name that is not listed here falls through to Log as well, so an unknown level shows more
// rather than less.
Engine::LogType LevelOf(const std::string& name) {
    if (name == "warn") return Engine::LogType::Warning;
    if (name == "error") return Engine::LogType::Error;
    return Engine::LogType::Log;  // debug and info: every line
}

// Whether the machine has entered `phase` or a later one (the walk may pass
// through several phases in one frame).
bool ReachedPhase(const std::string& phase) {
    // Compares positions in the machine's phase list. With phases A, B, C and C current, asking
    // for B gives current = 2 and wanted = 1, so true. An unknown name leaves wanted at -1 and is
    // never reached; before the first phase there is no current one and the answer is false.
    auto m = Framework::Core::Services::GetService<Framework::GameProcess::IGameProcessManager>();
    auto c = m ? m->Current() : nullptr;
    if (!c) return false;
    int current = -1, wanted = -1, i = 0;
    for (auto* p : m->Processes()) {
        if (p == c) current = i;
        if (p->Name() == phase) wanted = i;
        ++i;
    }
    return wanted >= 0 && current >= wanted;
}

std::string CurrentPhase() {
    auto m = Framework::Core::Services::GetService<Framework::GameProcess::IGameProcessManager>();
    auto c = m ? m->Current() : nullptr;
    return c ? c->Name() : std::string();
}

// The error that ended the phase switch in progress, "" when none did.
std::string PhaseFailure() {
    auto m = Framework::Core::Services::GetService<Framework::GameProcess::IGameProcessManager>();
    auto* machine = dynamic_cast<Framework::GameProcess::GameProcessManager*>(m);
    if (!machine) return {};
    const Engine::Coroutine& c = machine->CurrentCoroutine();
    // A coroutine still running, or one that ended normally, is no failure. The error is an
    // exception pointer, whose text can be read only by throwing it again and catching it.
    if (!c || !c.IsDone() || !c.Error()) return {};
    try {
        std::rethrow_exception(c.Error());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

// Status 2 marks a run that could not be set up or a bad command line. It stays apart from 3
// (stopped before the wanted phase) and kRunFailed, so scripts can tell them apart.
int Fail(const std::string& line) {
    std::cerr << "emberstride: " << line << "\n";
    return 2;
}

// `drive`, when given, runs the frames instead of the real-time loop (the test
// runner steps them); it is told why the client cannot go on, "" while it can.
using Driver = std::function<int(Engine::Runtime&, const std::function<std::string()>& failure)>;

// Configures the process-wide settings and factories first, then creates the runtime, the window
// and the App object, hooks the end of each frame and lets `drive` or the runtime's own loop
// produce frames. After the loop it collects what needs the live client, shuts down and turns the
// outcome into an exit status.
int Run(const RunOptions& o, const Driver& drive = {}) {
    // Framework classes scripts may reach, known before the Lua state starts.
    Framework::UI::RegisterLuaClasses();
    Game::RegisterLuaClasses();
    Framework::Logger::Console::RegisterLuaClasses();
    // The console lists every line from the first one on.
    if (o.console) Framework::Logger::LogConsolrForm::AttachFeed();
    SceneFields scene;
    if (o.scenePath) scene = LoadScene(*o.scenePath, scene);

    std::string builtin = o.builtinDir.empty() ? ExecutableDir() + "/builtin" : o.builtinDir;
    if (!fs::is_directory(builtin)) return Fail("built-in content folder " + builtin + " does not exist");
    if (!o.dataDir.empty()) {
        std::error_code ec;
        fs::create_directories(o.dataDir, ec);
        if (ec || !fs::is_directory(o.dataDir))
            return Fail("cannot create the data folder " + o.dataDir + (ec ? ": " + ec.message() : ""));
        // Made absolute, so a later change of the working directory does not move the folder. The
        // built-in paths below are treated the same way.
        Engine::Application::SetDataPath(fs::absolute(o.dataDir).string());
    }
    Engine::Application::SetStreamingAssetsPath(fs::absolute(builtin).string());
    Engine::Resources::SetRoot(fs::absolute(builtin).string() + "/Resources");
    using Framework::Core::BuildSettings;
    if (o.contentRoot) BuildSettings::SetContentRoot(*o.contentRoot);
    if (o.configUrl) BuildSettings::SetConfigUrl(*o.configUrl);
    if (o.reportUrl) BuildSettings::SetReportUrl(*o.reportUrl);
    Engine::Application::SetVersion(o.appVersion ? *o.appVersion : BuildSettings::AppVersion());
    Engine::Console::SetMinimumLevel(LevelOf(o.logLevel));
    if (o.scriptsDir) {
        try {
            // An unusable folder is reported as an exception, turned here into a one-line failure.
            // The warning below is therefore logged only once the folder has been accepted.
            Framework::Lua::ScriptLoaderBase::SetLooseScriptsFolder(*o.scriptsDir);
        } catch (const std::runtime_error& e) {
            return Fail(e.what());
        }
        Engine::Console::LogWarning("emberstride: development mode: scripts in " +
                                    Framework::Lua::ScriptLoaderBase::LooseScriptsFolder() +
                                    " come before the script bundles (--scripts)");
    }

    // These are recipes, not objects: nothing is built until a factory is called. The Lua and
    // sound managers are components added to the main object and come back as plain pointers,
    // while the other managers are handed over as shared pointers.
    auto& factories = Framework::GameProcess::ManagerFactories::Current();
    factories.assetBundleManager = [] { return std::make_shared<Framework::Asset::AssetBundleManager>(); };
    factories.assetManager = [] { return std::make_shared<Framework::Asset::AssetManager>(); };
    factories.prefabPoolManager = [] { return std::make_shared<Framework::Pool::PrefabPoolManager>(); };
    factories.fightPfbPoolManager = [] { return std::make_shared<Framework::Pool::FightPfbPoolManager>(); };
    factories.luaManager = [](Engine::GameObject& main) -> Framework::Lua::ILuaManager* {
        return main.AddComponent<Framework::Lua::LuaManager>();
    };
    factories.soundManager = [](Engine::GameObject& main) -> Framework::AudioSound::ISoundManager* {
        return main.AddComponent<Framework::AudioSound::SoundManager>();
    };
    Framework::AudioSound::RegisterLuaClasses();
    Framework::Effect::RegisterLuaClasses();
    factories.tipManager = [] { return std::make_shared<Framework::Tip::TipManager>(); };
    // Framework dialogs open real dialog boxes once the UI manager is up.
    Framework::UI::DialogPresenter::SetPresenter(std::make_shared<Framework::UI::DialogBoxPresenter>());

    // Channel SDKs: the stand-ins answer where the platform would.
    if (o.channel) Framework::Core::AppConst::GameAgencyId = *o.channel;
    // An empty JSON object stands for "no answers scripted" when no file is given. A given file is
    // checked before the App starts, so a mistake in it ends the run with the file's name instead
    // of surfacing in the middle of the boot.
    std::string hubScript = "{}";
    if (o.sdkScript) {
        std::ifstream in(*o.sdkScript, std::ios::binary);
        if (!in) return Fail("cannot read the SDK answer script " + *o.sdkScript);
        std::stringstream ss;
        ss << in.rdbuf();
        hubScript = ss.str();
        try {
            SDK::ChannelHub::FakeChannelHub::CheckScript(hubScript);
        } catch (const std::runtime_error& e) {
            return Fail(*o.sdkScript + ": " + e.what());
        }
    }
    // The script text is captured by value because the factory is stored and may be called after
    // this scope's variable has gone.
    SDK::ChannelHub::ChannelHubSDK::SetPluginFactory(
        [hubScript] { return std::make_shared<SDK::ChannelHub::FakeChannelHub>(hubScript); });
    if (o.pcSdk) SDK::QuillmereGame::QuillmereGameSDK::SetLibraryPath(fs::absolute(*o.pcSdk).string());
    if (o.analyticsLog)
        SDK::Analytics::AnalyticsManager::SetBackend(
            std::make_shared<SDK::Analytics::RecordingAnalyticsBackend>(*o.analyticsLog));
    // On the PC channel the App waits for the SDK's "Init" report before the phases.
    Framework::Core::App::SetChannelSdkInit([](Framework::Core::App::ChannelSdkReport report) {
        // Adapts the SDK's result to the App's report: the "result" flag, with false as its
        // default, and the "error" text. The report is moved into the callback, which may outlive
        // this call.
        SDK::GameSDK::Init(
            [report = std::move(report)](const std::string& api, const SDK::SDKResult& result) {
                report(api, result.Get<bool>("result", false), result.Text("error"));
            });
    });
    SDK::RegisterLuaClasses();

    Engine::Runtime runtime;
    Engine::WindowSystem::CreateMainWindow(SDK::QuillmereGame::QuillmereGameSDK::DisplayName());
    if (o.audioOut) {
        std::string error;
        if (!Engine::AudioSystem::StartCapture(*o.audioOut, &error)) return Fail(error);
    }
    // Found out now rather than at the snapshot's moment, which would only log it.
    for (const auto& snap : o.snapshots) {
        std::error_code ec;
        // A bare name such as "a.png" has an empty parent path; made absolute first, its parent is
        // the working directory and the check works. With the error_code overload, a folder that
        // cannot be examined counts as missing instead of throwing.
        const fs::path folder = fs::absolute(snap.path).parent_path();
        if (!fs::is_directory(folder, ec))
            return Fail("cannot write the snapshot " + snap.path + ": the folder " + folder.string() +
                        " does not exist");
    }
    // Must come before the App object is activated below, since the boot's "INIT" phase takes the
    // updater from this table.
    UpdateProgress::RegisterUpdater();
    UpdateProgress progress;
    // The scene: one object with the entry component, its fields set before it wakes.
    Engine::GameObject* go = Engine::GameObject::Create("App");
    go->SetActive(false);
    auto* app = go->AddComponent<Framework::Core::App>();
    app->_startScriptName = scene.startScriptName;
    app->_channelName = scene.channelName;
    app->_target = scene.target;
    app->_mode = scene.mode;
    app->_area = scene.area;
    app->_isNewWelfare = scene.isNewWelfare;
    go->SetActive(true);
    // The engine's after-scene-load start-up hook: the timer runtime joins the scene.
    Timer::TimerHelper::Init();
    // A view: --agree and --press reach the forms below it.
    if (o.console) Framework::Logger::LogConsolrForm::Open(false);

    // Pictures of the UI, each written once when its moment comes.
    std::vector<SnapshotRequest> pendingSnapshots = o.snapshots;
    // A failed picture is logged as an error but leaves the exit status alone.
    auto takeSnapshot = [](const SnapshotRequest& snap, const std::string& when) {
        std::string error;
        if (Engine::UI::UIRenderer::Snapshot(snap.path, &error))
            Engine::Console::Log("emberstride: snapshot " + snap.path + " (" + when + ")");
        else
            Engine::Console::LogError("emberstride: snapshot failed: " + error);
    };
    auto takeDueSnapshots = [&] {
        for (auto it = pendingSnapshots.begin(); it != pendingSnapshots.end();) {
            // Tests with "at or past", as a frame can step over the exact moment: a picture asked
            // for at 2.5 s with frames at 2.48 and 2.52 is taken at 2.52. This is the engine's
            // time, whereas the run's own limit in seconds is measured on the real clock.
            bool due = (it->phase && ReachedPhase(*it->phase)) ||
                       (it->seconds && Engine::Time::GetTime() >= *it->seconds);
            if (!due) {
                ++it;
                continue;
            }
            takeSnapshot(*it, it->phase ? "phase " + *it->phase : std::to_string(*it->seconds) + " s");
            // erase() returns the following element, so the iterator must not be advanced again
            // here.
            it = pendingSnapshots.erase(it);
        }
    };
    // A dialog after which the game cannot go on makes the run a failure.
    std::string fatalDialog;
    // Keeps the first such dialog, the likeliest cause of later ones. It does not quit: frames go
    // on, and the status is settled after the loop, though a driver learns of it through the
    // failure callback.
    auto fatalSub =
        Framework::UI::DialogPresenter::OnFatalShown().Subscribe([&](const Framework::UI::DialogRequest& d) {
            if (fatalDialog.empty()) fatalDialog = d.title + ": " + d.text;
        });
    // Without its entry script the game cannot go on: the run ends as failed.
    std::string startFailure;
    auto startSub = Framework::Core::App::OnStartFailed().Subscribe([&](const std::string& why) {
        if (startFailure.empty()) startFailure = why;
        Engine::Application::Quit(kRunFailed);
    });

    long frames = 0;
    bool reached = false;
    bool prefabLoaded = false;
    int exitCode = 0;
    std::string stopReason;
    // The real-time limit counts from here, so the setup above does not use any of it up.
    const auto started = std::chrono::steady_clock::now();
    // --agree and --press click buttons through the event system, like a player.
    Framework::UI::UIClicker clicker;
    Engine::Ref<Engine::Object> agreedForm;  // each agreement form is answered once
    std::vector<std::string> pressQueue = o.press;
    // Runs at the end of each frame under both the real-time loop and a driver. The order matters:
    // clicks are advanced before new ones are begun, pictures are taken before the stop
    // conditions, and nothing after the quit check runs once a quit is requested. It captures
    // Run()'s locals by reference, so frames must not outlast them.
    runtime.OnEndOfFrame().Subscribe([&] {
        ++frames;
        progress.OnFrame();
        clicker.Tick();
        if (o.agree && !clicker.Busy()) {
            for (auto* form : Engine::GameObject::FindObjectsOfType<UserInstructionForm>()) {
                // Just the latest answered form is remembered, so a new form object gets its own
                // click. A form whose button is missing or not yet active is left unmarked and
                // tried again next frame.
                if (agreedForm.Get() == form) continue;
                Engine::Transform* agree = form->GetTransform()->Find("BtnAgree");
                auto* button = agree ? agree->GetGameObject()->GetComponent<Engine::UI::Button>() : nullptr;
                if (!button || !button->IsActiveAndEnabled()) continue;
                Engine::Console::Log("emberstride: the player accepts the user agreement (--agree)");
                clicker.Click(button);
                agreedForm = form;
                break;
            }
        }
        // Busy() is asked again because the agreement click above may have just begun. Captions
        // are pressed strictly in order: with "Login" then "Start" queued, "Start" waits until a
        // "Login" button has been found, even if it is on screen already.
        if (!pressQueue.empty() && !clicker.Busy()) {
            if (auto* button = Framework::UI::UIClicker::FindButtonWithCaption(pressQueue.front())) {
                Engine::Console::Log("emberstride: pressing \"" + pressQueue.front() + "\" (--press)");
                clicker.Click(button);
                pressQueue.erase(pressQueue.begin());
            }
        }
        // Once a quit is requested, later frames must not replace the stop reason or the exit
        // code, nor take pictures or load the template.
        if (Engine::Application::IsQuitRequested()) return;
        if (o.loadPrefab && !prefabLoaded && ReachedPhase("GAME")) {
            // Set before the load, so the template is tried once per run whatever comes of it.
            prefabLoaded = true;
            LoadDemoTemplate(*o.loadPrefab);
        }
        // Before the check of the wanted phase: a picture due in "GAME" is then still taken on the
        // frame where a run until "GAME" stops.
        takeDueSnapshots();
        if (o.until && ReachedPhase(*o.until)) {
            reached = true;
            stopReason = "reached " + *o.until;
            Engine::Application::Quit(0);
            return;
        }
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Either limit is enough, and both are optional. With a limit of 100 frames the quit is
        // requested at the end of frame 100, because the counter was raised at the top of this
        // handler.
        bool limit = (o.frames && frames >= *o.frames) || (o.seconds && elapsed >= *o.seconds);
        // A signal wins over a limit hit on the same frame, so an interrupted run ends with status
        // 0 even if the wanted phase was not reached.
        if (g_stopSignal) {
            stopReason = "stopped by a signal";
            Engine::Application::Quit(0);
        } else if (limit) {
            // A limit is a normal end unless a phase was asked for. Running until "GAME" with 100
            // frames gives 3 if frame 100 ends in an earlier phase; the same limit without a
            // wanted phase gives 0.
            if (o.until) {
                stopReason = "stopped in \"" + CurrentPhase() + "\" before reaching \"" + *o.until + "\"";
                exitCode = 3;
            } else {
                stopReason = "stopped at the frame or time limit";
            }
            Engine::Application::Quit(exitCode);
        }
    });

    // The callback looks at the state anew on each call, so a driver can ask after each step. It
    // names one reason, the entry script first, then the dialog, then the phase error.
    int rc = drive ? drive(runtime,
                           [&] {
                               if (!startFailure.empty()) return startFailure;
                               if (!fatalDialog.empty())
                                   return "the dialog \"" + fatalDialog + "\" was shown";
                               std::string failed = PhaseFailure();
                               return failed.empty()
                                          ? failed
                                          : "phase \"" + CurrentPhase() + "\" ended with an error: " + failed;
                           })
                   : runtime.Run();
    // What is left either missed its moment or never had one. A request with neither phase nor
    // seconds means "at the end" and is taken without the warning. This has to happen before
    // Shutdown(), while there is still a UI to draw.
    for (const auto& snap : pendingSnapshots) {
        if (snap.phase || snap.seconds)
            Engine::Console::LogWarning("emberstride: the moment of snapshot " + snap.path +
                                        " did not come; it shows the last frame");
        takeSnapshot(snap, "end of run");
    }
    // Errors of the last seconds would miss the next report cycle.
    Framework::Logger::Logger::SendRemainingReports();
    // Ends the bar and restores the console sink before the summary lines below are written to the
    // same stderr.
    progress.Close();
    if (o.audioOut) {
        auto mix = Engine::AudioSystem::StopCapture();
        std::cerr << "emberstride: wrote " << mix.seconds << " s of audio to " << *o.audioOut << "\n";
    }
    // Copied before Shutdown(), because both are read from the live phase machine; the summary
    // below uses the copies.
    std::string phase = CurrentPhase();
    std::string phaseFailure = PhaseFailure();
    // Game-server links still open end with an orderly close, not a reset at exit.
    Framework::Network::Networker::CloseAll();
    runtime.Shutdown();
    // Both handlers write to locals of this function, and the events they hang on outlive it, so
    // they must be removed before it returns.
    Framework::UI::DialogPresenter::OnFatalShown().Unsubscribe(fatalSub);
    Framework::Core::App::OnStartFailed().Unsubscribe(startSub);
    // Still empty when no stop condition of the frame handler ended the run. That covers the app
    // quitting by itself, a failed entry script and a driver that has finished its work.
    if (stopReason.empty()) stopReason = startFailure.empty() ? "the app quit" : "the entry script failed";
    std::cerr << "emberstride: " << stopReason << " after " << frames << " frames, phase \"" << phase
              << "\"\n";
    (void)reached;
    // Failures outrank other results: a run that stopped short of its phase with 3 but also showed
    // a stopping dialog returns kRunFailed. The entry script is reported alone, ahead of the other
    // two.
    if (!startFailure.empty()) {
        std::cerr << "emberstride: the run failed: " << startFailure << "\n";
        return kRunFailed;
    }
    if (!fatalDialog.empty() || !phaseFailure.empty()) {
        // Joins whichever causes exist. With both, the line reads: phase "X" ended with an error:
        // E; the dialog "T: M" was shown.
        std::cerr << "emberstride: the run failed: "
                  << (phaseFailure.empty() ? ""
                                           : "phase \"" + phase + "\" ended with an error: " + phaseFailure)
                  << (!phaseFailure.empty() && !fatalDialog.empty() ? "; " : "")
                  << (fatalDialog.empty() ? "" : "the dialog \"" + fatalDialog + "\" was shown") << "\n";
        return kRunFailed;
    }
    // The handler's own code (3) goes first; otherwise the result is the driver's status, such as
    // kTestsFailed, or what the runtime's loop returned.
    return exitCode != 0 ? exitCode : rc;
}

}  // namespace

// Picks the command, answers requests for help before anything is started, then installs the
// signal handlers and passes the parsed options to Run(). Exceptions from parsing or from the run
// end as a one-line message with status 2.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << Usage();
        // Usage printed for want of a command is an error; usage that was asked for is a success.
        return args.empty() ? 2 : 0;
    }
    // Help wherever it stands among a command's options: it is often added last.
    auto asksHelp = [&] {
        return std::any_of(args.begin(), args.end(),
                           [](const std::string& a) { return a == "--help" || a == "-h"; });
    };
    if (args[0] == "test") {
        args.erase(args.begin());
        if (asksHelp()) {
            std::cout << TestUsage();
            return 0;
        }
        signal(SIGINT, OnSignal);
        signal(SIGTERM, OnSignal);
        try {
            RunOptions run;
            TestOptions tests = ParseTestOptions(args, run);
            int rc =
                Run(run, [&tests](Engine::Runtime& runtime, const std::function<std::string()>& failure) {
                    // The signal is asked about first, so an interrupted test run stops with that
                    // reason rather than with whatever the client reports. Returning a reason here
                    // is how the runner learns that it cannot go on.
                    return DriveTests(runtime, tests, [&] {
                        return g_stopSignal ? std::string("stopped by a signal") : failure();
                    });
                });
            return rc;
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }
    if (args[0] != "run") return Fail("unknown command \"" + args[0] + "\" (try: emberstride run --help)");
    args.erase(args.begin());
    if (asksHelp()) {
        std::cout << Usage();
        return 0;
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    try {
        return Run(ParseRunOptions(args));
    } catch (const std::invalid_argument& e) {
        return Fail(e.what());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
