// Services scripts call: loggers (Framework.Logger), the main-thread queue
// (Framework.Thread.ThreadUtilitys), timers and time texts (Framework.Timer),
// the phase machine (Framework.GameProcess), update addresses and file list
// records (Framework.Updater, Framework.Asset), one-shot HTTP reads
// (Framework.Downloader.HttpTools).
#include "api/gameprocess/IGameProcess.h"
#include "api/logger/ILogger.h"
#include "engine/core/Console.h"
#include "engine/lua/Lua.h"
#include "framework/config/UpdaterConst.h"
#include "framework/core/Global.h"
#include "framework/downloader/HttpTools.h"
#include "framework/lua/Bindings.h"
#include "framework/records/ABFileInfo.h"
#include "framework/records/ApkConfigInfo.h"
#include "framework/thread/TaskQueue.h"
#include "framework/thread/ThreadUtilitys.h"
#include "framework/timer/CTimer.h"
#include "framework/timer/TimeConversion.h"
#include "framework/timer/TimerHelper.h"
#include "framework/timer/TimerManager.h"
#include "framework/updater/UpdateQueue.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;

namespace {

// Lua callbacks handed to services that may outlive the Lua state: once the
// state is gone they do nothing, and their errors are logged.
std::function<void()> Guarded(L::Function fn) {
    return [fn = std::move(fn)] {
        if (!fn.IsAlive()) return;
        fn.Action();
    };
}

Framework::Timer::TimerManager& SharedTimerManager() {
    static Framework::Timer::TimerManager manager;
    return manager;
}

void BindThreads() {
    using Framework::Thread::ThreadUtilitys;
    Bind<ThreadUtilitys>("Framework.Thread.ThreadUtilitys")
        .Static("ToMainThread", [](L::Function fn) { ThreadUtilitys::ToMainThread(Guarded(std::move(fn))); })
        .Static(
            "ToMainThread",
            [](float delay, L::Function fn) { ThreadUtilitys::ToMainThread(delay, Guarded(std::move(fn))); })
        .Static("PendingCount", &ThreadUtilitys::PendingCount);

    // Groups of asynchronous actions by level, highest first. A Lua action gets
    // a `done` function to call once its work is over (at once or later).
    Bind<TaskQueue>("Framework.Thread.TaskQueue")
        .Constructor<>()
        .Method("AddTask",
                [](TaskQueue& q, L::Function action, std::int32_t level) {
                    q.AddTask(
                        [action = std::move(action)](TaskNode::DoneAction done) {
                            if (action.IsAlive()) action.Action(std::function<void()>(std::move(done)));
                        },
                        level);
                })
        .Method("Start", &TaskQueue::Start)
        .Property("Count", &TaskQueue::Count)
        .Method("AddOnDone",
                [](TaskQueue& q, L::Function fn) { return q.OnDone.Subscribe(Guarded(std::move(fn))); });
}

void BindTimers() {
    using Framework::Timer::CTimer;
    using Framework::Timer::TimeConversion;
    using Framework::Timer::TimerManager;
    Bind<CTimer>("Framework.Timer.CTimer")
        .ByValue()
        .Property("IsValid", &CTimer::IsValid)
        .Property("IsLoop", &CTimer::IsLoop, &CTimer::SetIsLoop)
        .Property("Remaining", &CTimer::Remaining)
        .Property("Duration", &CTimer::Duration)
        .Property("IsScheduled", &CTimer::IsScheduled)
        .Property("IsPaused", &CTimer::IsPaused)
        .Method("Start", &CTimer::Start)
        .Method("Continue", &CTimer::Continue)
        .Method("Pause", &CTimer::Pause)
        .Method("Clear", &CTimer::Clear)
        .Method("Stop", &CTimer::Stop)
        .Method("ToString", &CTimer::ToString)
        // Adds an expiry handler; returns its id for RemoveExpire.
        .Method("AddExpire",
                [](CTimer& t, L::Function fn) {
                    const void* key = reinterpret_cast<const void*>(static_cast<std::intptr_t>(fn.RefId()));
                    return t.OnExpire().Add(Guarded(std::move(fn)), key);
                })
        .Method("RemoveExpire",
                [](CTimer& t, ::Timer::ExpireHandlerId id) { return t.OnExpire().Remove(id); });

    // The framework's timer service: scaled (game time) and unscaled clocks.
    Bind<TimerManager>("Framework.Timer.TimerManager")
        .Static("StartScaleTimer",
                [](float d, L::Function fn, bool loop) {
                    return SharedTimerManager().StartScaleTimer(d, Guarded(std::move(fn)), loop);
                })
        .Static("StartScaleTimer",
                [](float d, L::Function fn) {
                    return SharedTimerManager().StartScaleTimer(d, Guarded(std::move(fn)));
                })
        .Static("StartUnScaleTimer",
                [](float d, L::Function fn, bool loop) {
                    return SharedTimerManager().StartUnScaleTimer(d, Guarded(std::move(fn)), loop);
                })
        .Static("StartUnScaleTimer",
                [](float d, L::Function fn) {
                    return SharedTimerManager().StartUnScaleTimer(d, Guarded(std::move(fn)));
                })
        .Static("CreateScaleTimer", [] { return SharedTimerManager().CreateScaleTimer(); })
        .Static("CreateUnScaleTimer", [] { return SharedTimerManager().CreateUnScaleTimer(); })
        .Static("IsRunning", [] { return ::Timer::TimerHelper::Runtime() != nullptr; });

    Bind<TimeConversion>("Framework.Timer.TimeConversion")
        .Static("FloatConversionTimeMS", [](float t) { return TimeConversion::FloatConversionTimeMS(t); })
        .Static("FloatConversionTimeMS", &TimeConversion::FloatConversionTimeMS)
        .Static("FloatConversionTimeHMS", [](float t) { return TimeConversion::FloatConversionTimeHMS(t); })
        .Static("FloatConversionTimeHMS", &TimeConversion::FloatConversionTimeHMS)
        .Static("FloatConversionTimeDHMS", [](float t) { return TimeConversion::FloatConversionTimeDHMS(t); })
        .Static("FloatConversionTimeDHMS", &TimeConversion::FloatConversionTimeDHMS);
}

void BindPhases() {
    using Framework::GameProcess::IGameProcess;
    using Framework::GameProcess::IGameProcessManager;
    Bind<IGameProcess>("Framework.GameProcess.IGameProcess").Property("Name", &IGameProcess::Name);
    Bind<IGameProcessManager>("Framework.GameProcess.IGameProcessManager")
        .Property("Current", &IGameProcessManager::Current)
        .Property("LastProcess", &IGameProcessManager::LastProcess)
        .Property("ProcessCount", &IGameProcessManager::ProcessCount)
        .Method("Switch", &IGameProcessManager::Switch)
        // The registered phase machine, or nil.
        .Static("Get", [] { return Core::Services::GetService<IGameProcessManager>(); });
}

void BindUpdates() {
    using Framework::Updater::UpdaterConst;
    auto s = [](std::string_view v) { return std::string(v); };
    Bind<UpdaterConst>("Framework.Updater.UpdaterConst")
        .StaticProperty("URL_UPDATE", &UpdaterConst::URL_UPDATE)
        .StaticProperty("URL_VERSION", &UpdaterConst::URL_VERSION)
        .StaticProperty("URL_UPDATE_INFOS", &UpdaterConst::URL_UPDATE_INFOS)
        .StaticProperty("URL_SERVER_LIST", &UpdaterConst::URL_SERVER_LIST)
        .StaticProperty("URL_LOGIN_NOTICE", &UpdaterConst::URL_LOGIN_NOTICE)
        .StaticProperty("URL_UPDATE_URL", &UpdaterConst::URL_UPDATE_URL)
        .StaticProperty("PATH_UPDATE_FILE", [] { return UpdaterConst::PATH_UPDATE_FILE().string(); })
        .Constant("NAME_VERSION", s(UpdaterConst::NAME_VERSION))
        .Constant("NAME_UPDATE_INFO", s(UpdaterConst::NAME_UPDATE_INFO))
        .Constant("NAME_FILE_INFO", s(UpdaterConst::NAME_FILE_INFO))
        .Constant("NAME_SERVER_LIST", s(UpdaterConst::NAME_SERVER_LIST))
        .Constant("NAME_LOGIN_NOTICE", s(UpdaterConst::NAME_LOGIN_NOTICE))
        .Constant("NAME_UPDATE_URL", s(UpdaterConst::NAME_UPDATE_URL))
        .Constant("NAME_BUNDLE_FOLDER", s(UpdaterConst::NAME_BUNDLE_FOLDER));

    using namespace Framework::Asset;
    L::BindEnum<ABLocationType>("Framework.Asset.ABLocationType")
        .Value("Default", ABLocationType::Default)
        .Value("Must", ABLocationType::Must)
        .Value("BuiltIn", ABLocationType::BuiltIn);
    Bind<ABFileDownloadInfo>("Framework.Asset.ABFileDownloadInfo")
        .ByValue()
        .Property("Priority", &ABFileDownloadInfo::Priority)
        .Property("Crc", &ABFileDownloadInfo::Crc)
        .Property("HashCode", &ABFileDownloadInfo::HashCode);
    Bind<ABFileLoadInfo>("Framework.Asset.ABFileLoadInfo")
        .ByValue()
        .Property("AssetPaths", &ABFileLoadInfo::AssetPaths)
        .Property("AllDependencies", &ABFileLoadInfo::AllDependencies);
    Bind<ABFileInfo>("Framework.Asset.ABFileInfo")
        .ByValue()
        .Property("ABName", &ABFileInfo::ABName)
        .Property("VariantName", &ABFileInfo::VariantName)
        .Property("Location", &ABFileInfo::Location)
        .Property("DownloadInfo", &ABFileInfo::DownloadInfo)
        .Property("LoadInfo", &ABFileInfo::LoadInfo);

    // The weighted download queue offered to scripts; its routine runs on the
    // framework's host. Lua listeners do nothing once their state has gone.
    using Framework::Updater::UpdateQueue;
    Bind<UpdateQueue>("Framework.Updater.UpdateQueue")
        .Constructor<>()
        .Constant("MAX_ROUNDS", UpdateQueue::MAX_ROUNDS)
        .Method("Add",
                [](UpdateQueue& q, std::string url, std::string name, std::string path, int weight,
                   std::optional<L::Function> done) {
                    std::function<void()> doneFile;
                    if (done && !done->IsEmpty()) doneFile = Guarded(std::move(*done));
                    return q.Add(std::move(url), std::move(name), std::move(path), weight,
                                 std::move(doneFile));
                })
        .Method("StartDownload",
                [](UpdateQueue& q) { return Core::Global::StartCoroutine(q.StartDownload()); })
        .Method("CheckFilePath", &UpdateQueue::CheckFilePath)
        .Method("Reset", &UpdateQueue::Reset)
        .Property("Progress", &UpdateQueue::Progress)
        .Property("CompleteCount", &UpdateQueue::CompleteCount)
        .Property("Size", &UpdateQueue::Size)
        .Method("AddOnProgressChange",
                [](UpdateQueue& q, L::Function fn) {
                    return q.OnProgressChange().Subscribe([fn = std::move(fn)](float p) {
                        if (fn.IsAlive()) fn.Action(p);
                    });
                })
        .Method(
            "AddOnDoneAll",
            [](UpdateQueue& q, L::Function fn) { return q.OnDoneAll().Subscribe(Guarded(std::move(fn))); })
        .Method("AddOnFailed", [](UpdateQueue& q, L::Function fn) {
            return q.OnFailed().Subscribe(
                [fn = std::move(fn)](const std::string& url, const std::string& error) {
                    if (fn.IsAlive()) fn.Action(url, error);
                });
        });

    using Framework::Core::ApkConfigInfo;
    Bind<ApkConfigInfo>("Framework.Core.ApkConfigInfo")
        .ByValue()
        .Constructor<>()
        .Property("Host", &ApkConfigInfo::Host)
        .Property("Port", &ApkConfigInfo::Port)
        .Property("Channel", &ApkConfigInfo::Channel)
        .Property("ChannelName", &ApkConfigInfo::ChannelName)
        .Method("DebugAll", &ApkConfigInfo::DebugAll);

    using Framework::Downloader::HttpTools;
    Bind<HttpTools>("Framework.Downloader.HttpTools")
        .Static("HttpReadString", [](const std::string& url) { return HttpTools::HttpReadString(url); })
        .Static("HttpReadString", &HttpTools::HttpReadString)
        .Static("HttpReadBytes", [](const std::string& url) { return HttpTools::HttpReadBytes(url); })
        .Static("HttpReadBytes", &HttpTools::HttpReadBytes);
}

}  // namespace

void BindServices() {
    BindThreads();
    BindTimers();
    BindPhases();
    BindUpdates();
}

}  // namespace Framework::Lua::Bindings
