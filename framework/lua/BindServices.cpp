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
#include "framework/lua/LuaBound.h"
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
    // The closure takes over the Lua function and so keeps its reference for as long as the
    // service stores the callback. It passes no arguments, which suits fun() handlers; handlers
    // that receive values, such as those for progress and failure, wrap CallIfAlive themselves.
    // Callers move their function in and must not read it afterwards.
    return [fn = std::move(fn)] { CallIfAlive(fn); };
}

// A single manager stands behind the timer functions offered to scripts, created on the first
// call. It lives until the program exits, not until the Lua state closes, so a timer can still
// expire when its script is gone; that is why the callbacks given to it go through Guarded.
Framework::Timer::TimerManager& SharedTimerManager() {
    static Framework::Timer::TimerManager manager;
    return manager;
}

// Binds two ways of deferring work: single calls sent to the main thread, and queues of tasks with
// a completion signal. Script functions are wrapped before they are stored, because both can call
// them long after the script that passed them has returned.
void BindThreads() {
    using Framework::Thread::ThreadUtilitys;
    // In the longer form of ToMainThread the delay comes first and the function last, as in
    // ToMainThread(0.5, fn). Both forms hand the service a wrapped function, never the bare Lua
    // one.
    Bind<ThreadUtilitys>("Framework.Thread.ThreadUtilitys")
        .Summary("Runs work on the main thread and routines.")
        .Static(
            "ToMainThread", [](L::Function fn) { ThreadUtilitys::ToMainThread(Guarded(std::move(fn))); },
            "fn: fun()",
            "Runs a function on the main thread's next frame, after a delay in seconds if given.")
        .Static(
            "ToMainThread",
            [](float delay, L::Function fn) { ThreadUtilitys::ToMainThread(delay, Guarded(std::move(fn))); },
            "delay, fn: fun()", "")
        .Static("PendingCount", &ThreadUtilitys::PendingCount, "Calls waiting for the main thread.");

    // Groups of asynchronous actions by level, highest first. A Lua action gets
    // a `done` function to call once its work is over (at once or later).
    Bind<TaskQueue>("Framework.Thread.TaskQueue")
        .Summary("Tasks run in order of level.")
        .Constructor<>("An empty task queue.")
        .Method(
            "AddTask",
            [](TaskQueue& q, L::Function action, std::int32_t level) {
                // Adapts the Lua function to the task shape the queue expects, a callable that
                // receives a done action. The closure owns the function, so it stays available
                // between AddTask and the moment Start gets to its level.
                q.AddTask(
                    [action = std::move(action)](TaskNode::DoneAction done) {
                        // Gives the script done as a plain function without arguments. Nothing
                        // here calls done once the action returns, so the script has to call it
                        // even when its work ends at once. An action that waits on a timer, for
                        // example, keeps done and calls it from the timer's handler.
                        CallIfAlive(action, std::function<void()>(std::move(done)));
                    },
                    level);
            },
            "action, level", "Adds a task from a function at a priority level.")
        .Method("Start", &TaskQueue::Start, "Runs the tasks in order.")
        .Property("Count", &TaskQueue::Count, "Number of tasks waiting.")
        .Method(
            "AddOnDone",
            [](TaskQueue& q, L::Function fn) { return q.OnDone.Subscribe(Guarded(std::move(fn))); },
            "fn: fun()", "Adds a handler called when every task is done.");
}

// Binds the timer object, the functions that start or create timers, and the texts made from
// seconds. A script either gets a running timer from a Start function of TimerManager, or creates
// one, adds handlers with AddExpire and then calls Start on it.
void BindTimers() {
    using Framework::Timer::CTimer;
    using Framework::Timer::TimeConversion;
    using Framework::Timer::TimerManager;
    // Bound as a value type, unlike TimerManager below. Stop leaves the expiry handlers in place
    // while Clear removes them too, so a timer meant to run again with the same handlers should be
    // stopped and not cleared. IsLoop is the one property registered with a setter beside its
    // getter.
    Bind<CTimer>("Framework.Timer.CTimer")
        .Summary("A timer.")
        .ByValue()
        .Property("IsValid", &CTimer::IsValid, "Whether it can still run.")
        .Property("IsLoop", &CTimer::IsLoop, &CTimer::SetIsLoop, "Whether it starts again after expiring.")
        .Property("Remaining", &CTimer::Remaining, "Seconds until it expires.")
        .Property("Duration", &CTimer::Duration, "Seconds per run.")
        .Property("IsScheduled", &CTimer::IsScheduled, "Whether it is waiting to expire.")
        .Property("IsPaused", &CTimer::IsPaused, "Whether it is paused.")
        .Method("Start", &CTimer::Start, "duration, isLoop",
                "Starts it for a duration in seconds, looping if told.")
        .Method("Continue", &CTimer::Continue, "Resumes after a pause.")
        .Method("Pause", &CTimer::Pause, "Pauses.")
        .Method("Clear", &CTimer::Clear, "Stops it and removes its handlers.")
        .Method("Stop", &CTimer::Stop, "Stops it.")
        .Method("ToString", &CTimer::ToString, "A text describing the timer.")
        // Adds an expiry handler; returns its id for RemoveExpire.
        .Method(
            "AddExpire",
            [](CTimer& t, L::Function fn) {
                // This has to come before the next line, which moves fn away and with it the
                // reference the id belongs to. The id is widened to pointer size first so that the
                // cast is well formed on 64-bit platforms; a RefId of 7 becomes the pointer value
                // 7. It serves as an identity and is not the address of an object.
                const void* key = reinterpret_cast<const void*>(static_cast<std::intptr_t>(fn.RefId()));
                // A std::function cannot be compared with another, so the key travels along to
                // give the handler an identity. The returned id is what RemoveExpire needs; a
                // script that drops it can no longer remove this one handler and is left with
                // Clear, which takes them all.
                return t.OnExpire().Add(Guarded(std::move(fn)), key);
            },
            "fn: fun()", "Adds a handler called when it expires; returns its id.")
        .Method(
            "RemoveExpire", [](CTimer& t, ::Timer::ExpireHandlerId id) { return t.OnExpire().Remove(id); },
            "id", "Removes an expiry handler by id.");

    // The framework's timer service: scaled (game time) and unscaled clocks.
    Bind<TimerManager>("Framework.Timer.TimerManager")
        .Summary("Starts timers.")
        .Static(
            "StartScaleTimer",
            [](float d, L::Function fn, bool loop) {
                // Scaled time follows the game clock: with the game at half speed, a duration of 2
                // takes 4 real seconds to expire.
                return SharedTimerManager().StartScaleTimer(d, Guarded(std::move(fn)), loop);
            },
            "duration, fn: fun(), isLoop",
            "Starts a timer on scaled time that calls back on expiry (looping if told).")
        .Static(
            "StartScaleTimer",
            [](float d, L::Function fn) {
                // Leaves looping out of the call so that the manager's own default applies,
                // instead of repeating that default here where the two could drift apart.
                return SharedTimerManager().StartScaleTimer(d, Guarded(std::move(fn)));
            },
            "duration, fn: fun()", "")
        .Static(
            "StartUnScaleTimer",
            [](float d, L::Function fn, bool loop) {
                // The choice for timers that must keep real time while the game clock is slowed or
                // halted, such as those of menus.
                return SharedTimerManager().StartUnScaleTimer(d, Guarded(std::move(fn)), loop);
            },
            "duration, fn: fun(), isLoop",
            "Starts a timer on unscaled time that calls back on expiry (looping if told).")
        .Static(
            "StartUnScaleTimer",
            [](float d, L::Function fn) {
                // As in the short scaled form, the looping default stays with the manager.
                return SharedTimerManager().StartUnScaleTimer(d, Guarded(std::move(fn)));
            },
            "duration, fn: fun()", "")
        .Static(
            "CreateScaleTimer", [] { return SharedTimerManager().CreateScaleTimer(); },
            "A new timer on scaled time, not started.")
        .Static(
            "CreateUnScaleTimer", [] { return SharedTimerManager().CreateUnScaleTimer(); },
            "A new timer on unscaled time, not started.")
        .Static(
            "IsRunning", [] { return ::Timer::TimerHelper::Runtime() != nullptr; },
            "Whether the timer manager runs.");

    // Each format is registered twice. A function pointer carries no default arguments, so the
    // direct registration needs both time and type, while the lambda calls with the time alone and
    // lets the C++ default fill in the format. Split into hours, minutes and seconds, 3725 is 1, 2
    // and 5, since 3600 + 120 + 5 = 3725.
    Bind<TimeConversion>("Framework.Timer.TimeConversion")
        .Summary("Seconds as time text.")
        .Static(
            "FloatConversionTimeMS", [](float t) { return TimeConversion::FloatConversionTimeMS(t); }, "time",
            "Seconds as minutes and seconds text, in a format if given.")
        .Static("FloatConversionTimeMS", &TimeConversion::FloatConversionTimeMS, "time, type", "")
        .Static(
            "FloatConversionTimeHMS", [](float t) { return TimeConversion::FloatConversionTimeHMS(t); },
            "time", "Seconds as hours, minutes and seconds text, in a format if given.")
        .Static("FloatConversionTimeHMS", &TimeConversion::FloatConversionTimeHMS, "time, type", "")
        .Static(
            "FloatConversionTimeDHMS", [](float t) { return TimeConversion::FloatConversionTimeDHMS(t); },
            "time", "Seconds as days, hours, minutes and seconds text, in a format if given.")
        .Static("FloatConversionTimeDHMS", &TimeConversion::FloatConversionTimeDHMS, "time, type", "");
}

// Binds the phase interfaces, so scripts do not depend on the class behind them. Get asks the
// service registry on each call and captures nothing at binding time; the phase machine may
// therefore be registered after these bindings are made, and a script should be ready for nil
// until then.
void BindPhases() {
    using Framework::GameProcess::IGameProcess;
    using Framework::GameProcess::IGameProcessManager;
    // Bound ahead of the manager, whose Current and LastProcess hand out such stages. Scripts see
    // only the name, and a name is also what Switch takes.
    Bind<IGameProcess>("Framework.GameProcess.IGameProcess")
        .Summary("A stage of the game (login, main, fight ...).")
        .Property("Name", &IGameProcess::Name, "The process's name.");
    // Has no constructor here: scripts obtain the manager through Get and do not make one of their
    // own.
    Bind<IGameProcessManager>("Framework.GameProcess.IGameProcessManager")
        .Summary("Switches between the game's stages.")
        .Property("Current", &IGameProcessManager::Current, "The running process.")
        .Property("LastProcess", &IGameProcessManager::LastProcess, "The process before it.")
        .Property("ProcessCount", &IGameProcessManager::ProcessCount, "Number of processes.")
        .Method("Switch", &IGameProcessManager::Switch, "process", "Switches to the named process.")
        // The registered phase machine, or nil.
        .Static(
            "Get", [] { return Core::Services::GetService<IGameProcessManager>(); },
            "The process of that name, or nil.");
}

// Binds what a script uses around content updates: the updater's addresses and names, the records
// of the bundle list, a download queue, the package settings and direct HTTP reads. The records
// are bound from the inside out, with the location enum and the two detail records ahead of
// ABFileInfo, which gathers them.
void BindUpdates() {
    using Framework::Updater::UpdaterConst;
    // Turns a string view into an owning string for the seven NAME_ constants below. A view
    // neither keeps its characters alive nor promises a terminating zero, so the copy spares the
    // binding layer from relying on either.
    auto s = [](std::string_view v) { return std::string(v); };
    // The addresses and the file path are static properties, looked up when a script reads them,
    // whereas the NAME_ constants are evaluated once, while this function runs. A value that can
    // change at run time belongs in the first group. PATH_UPDATE_FILE goes through a lambda
    // because its C++ result is a path object that has to become a string.
    Bind<UpdaterConst>("Framework.Updater.UpdaterConst")
        .Summary("Addresses and paths of the updater.")
        .StaticProperty("URL_UPDATE", &UpdaterConst::URL_UPDATE, "Address of the updates.")
        .StaticProperty("URL_VERSION", &UpdaterConst::URL_VERSION, "Address of the version file.")
        .StaticProperty("URL_UPDATE_INFOS", &UpdaterConst::URL_UPDATE_INFOS, "Address of the update details.")
        .StaticProperty("URL_SERVER_LIST", &UpdaterConst::URL_SERVER_LIST, "Address of the server list.")
        .StaticProperty("URL_LOGIN_NOTICE", &UpdaterConst::URL_LOGIN_NOTICE, "Address of the login notice.")
        .StaticProperty("URL_UPDATE_URL", &UpdaterConst::URL_UPDATE_URL,
                        "Address of the update address list.")
        .StaticProperty(
            "PATH_UPDATE_FILE", [] { return UpdaterConst::PATH_UPDATE_FILE().string(); },
            "Name of the update file.")
        .Constant("NAME_VERSION", s(UpdaterConst::NAME_VERSION))
        .Constant("NAME_UPDATE_INFO", s(UpdaterConst::NAME_UPDATE_INFO))
        .Constant("NAME_FILE_INFO", s(UpdaterConst::NAME_FILE_INFO))
        .Constant("NAME_SERVER_LIST", s(UpdaterConst::NAME_SERVER_LIST))
        .Constant("NAME_LOGIN_NOTICE", s(UpdaterConst::NAME_LOGIN_NOTICE))
        .Constant("NAME_UPDATE_URL", s(UpdaterConst::NAME_UPDATE_URL))
        .Constant("NAME_BUNDLE_FOLDER", s(UpdaterConst::NAME_BUNDLE_FOLDER));

    using namespace Framework::Asset;
    // Scripts get the locations by name and need not know the numbers behind them. The list is
    // kept by hand: a value added to the C++ enum stays unknown to scripts until it has a line
    // here.
    L::BindEnum<ABLocationType>("Framework.Asset.ABLocationType")
        .Value("Default", ABLocationType::Default)
        .Value("Must", ABLocationType::Must)
        .Value("BuiltIn", ABLocationType::BuiltIn);
    // The download half of a bundle's record, reached from a bundle as info.DownloadInfo.Crc, for
    // example.
    Bind<ABFileDownloadInfo>("Framework.Asset.ABFileDownloadInfo")
        .Summary("How a bundle file is downloaded.")
        .ByValue()
        .Property("Priority", &ABFileDownloadInfo::Priority, "Download priority.")
        .Property("Crc", &ABFileDownloadInfo::Crc, "Checksum of the bundle file.")
        .Property("HashCode", &ABFileDownloadInfo::HashCode, "Hash of the bundle file.");
    // The loading half of the record, which a script consults to learn which bundle holds an asset
    // and what else that bundle needs.
    Bind<ABFileLoadInfo>("Framework.Asset.ABFileLoadInfo")
        .Summary("What a bundle holds and needs.")
        .ByValue()
        .Property("AssetPaths", &ABFileLoadInfo::AssetPaths, "Paths of the assets it holds.")
        .Property("AllDependencies", &ABFileLoadInfo::AllDependencies, "Bundles it depends on.");
    // Joins the two halves under the bundle's name and variant. Like them it is bound by value and
    // has no constructor here, so scripts receive these records and do not build them.
    Bind<ABFileInfo>("Framework.Asset.ABFileInfo")
        .Summary("What the content list says of a bundle.")
        .ByValue()
        .Property("ABName", &ABFileInfo::ABName, "Bundle name.")
        .Property("VariantName", &ABFileInfo::VariantName, "Bundle variant.")
        .Property("Location", &ABFileInfo::Location, "Where the bundle lives.")
        .Property("DownloadInfo", &ABFileInfo::DownloadInfo, "How the bundle is downloaded.")
        .Property("LoadInfo", &ABFileInfo::LoadInfo, "What the bundle holds.");

    // The weighted download queue offered to scripts; its routine runs on the
    // framework's host. Lua listeners do nothing once their state has gone.
    using Framework::Updater::UpdateQueue;
    // The usual order is to Add files, subscribe the handlers and then call StartDownload, so that
    // no early event goes by unheard. StartDownload passes the queue's routine to the framework's
    // coroutine host and returns what the host gives back. CheckFilePath lets a script find out
    // whether a path is already waiting before it adds it again.
    Bind<UpdateQueue>("Framework.Updater.UpdateQueue")
        .Summary("Downloads files in the background.")
        .Constructor<>("An empty download queue.")
        .Constant("MAX_ROUNDS", UpdateQueue::MAX_ROUNDS)
        .Method(
            "Add",
            [](UpdateQueue& q, std::string url, std::string name, std::string path, int weight,
               std::optional<L::Function> done) {
                // Stays empty when the script gives no callback, so that the queue can tell there
                // is none. Wrapping every case would hand it a callback that looks set but has
                // nothing to call.
                std::function<void()> doneFile;
                // Two cases count as no callback: an argument left out, and a function value that
                // is itself empty. The optional has to be tested first, as the second test already
                // reaches into it.
                if (done && !done->IsEmpty()) doneFile = Guarded(std::move(*done));
                return q.Add(std::move(url), std::move(name), std::move(path), weight, std::move(doneFile));
            },
            "url, name, path, weight, done",
            "Adds a file to download from a URL to a path, with a weight and a callback.")
        .Method(
            "StartDownload", [](UpdateQueue& q) { return Core::Global::StartCoroutine(q.StartDownload()); },
            "Starts downloading.")
        .Method("CheckFilePath", &UpdateQueue::CheckFilePath, "path",
                "Whether a file of that path is queued and not finished.")
        .Method("Reset", &UpdateQueue::Reset, "Empties the queue.")
        .Property("Progress", &UpdateQueue::Progress, "Share downloaded, 0 to 1.")
        .Property("CompleteCount", &UpdateQueue::CompleteCount, "Files downloaded.")
        .Property("Size", &UpdateQueue::Size, "Total size in bytes.")
        .Method(
            "AddOnProgressChange",
            [](UpdateQueue& q, L::Function fn) {
                // Guarded does not fit here, as its result takes no arguments and would drop the
                // progress value. This closure passes the value on and relies on CallIfAlive in
                // the same way. What Subscribe returns goes back to the script.
                return q.OnProgressChange().Subscribe([fn = std::move(fn)](float p) { CallIfAlive(fn, p); });
            },
            "fn: fun(progress: number)", "Adds a handler called as progress changes.")
        .Method(
            "AddOnDoneAll",
            [](UpdateQueue& q, L::Function fn) { return q.OnDoneAll().Subscribe(Guarded(std::move(fn))); },
            "fn: fun()", "Adds a handler called when every file is done.")
        .Method(
            "AddOnFailed",
            [](UpdateQueue& q, L::Function fn) {
                // Reports a single failed file, unlike AddOnDoneAll, which concerns the queue as a
                // whole. The handler receives the address first and the error text second,
                // matching the signature declared below.
                return q.OnFailed().Subscribe(
                    [fn = std::move(fn)](const std::string& url, const std::string& error) {
                        // Both strings are references into the event's arguments. They are used
                        // during this call only and are not captured, so nothing here depends on
                        // them once the event is over.
                        CallIfAlive(fn, url, error);
                    });
            },
            "fn: fun(url: string, error: string)", "Adds a handler called when a file fails.");

    using Framework::Core::ApkConfigInfo;
    // Has a public constructor, unlike the bundle records above, so a script can make a settings
    // object of its own.
    Bind<ApkConfigInfo>("Framework.Core.ApkConfigInfo")
        .Summary("Settings of the installed package.")
        .ByValue()
        .Constructor<>("Package settings.")
        .Property("Host", &ApkConfigInfo::Host, "Server host.")
        .Property("Port", &ApkConfigInfo::Port, "Server port.")
        .Property("Channel", &ApkConfigInfo::Channel, "Channel id.")
        .Property("ChannelName", &ApkConfigInfo::ChannelName, "Channel name.")
        .Method("DebugAll", &ApkConfigInfo::DebugAll, "Logs every setting.");

    using Framework::Downloader::HttpTools;
    // Both reads come in a short form, which leaves method and content type to the C++ defaults,
    // and a full form that takes all three arguments. No form with an address and a method alone
    // is registered, so a script that chooses the method should give the content type as well.
    Bind<HttpTools>("Framework.Downloader.HttpTools")
        .Summary("HTTP requests.")
        .Static(
            "HttpReadString", [](const std::string& url) { return HttpTools::HttpReadString(url); }, "url",
            "Fetches a URL's text (with a method and content type if given).")
        .Static("HttpReadString", &HttpTools::HttpReadString, "url, method, contentType", "")
        .Static(
            "HttpReadBytes", [](const std::string& url) { return HttpTools::HttpReadBytes(url); }, "url",
            "Fetches a URL's bytes (with a method and content type if given).")
        .Static("HttpReadBytes", &HttpTools::HttpReadBytes, "url, method, contentType", "");
}

}  // namespace

// The one entry point of these bindings; the four helpers sit in the unnamed namespace and cannot
// be called from elsewhere. A new group of services needs its call here, or its types stay unknown
// to scripts. No type bound by these helpers names another as its base, so their order does not
// rest on inheritance.
void BindServices() {
    BindThreads();
    BindTimers();
    BindPhases();
    BindUpdates();
}

}  // namespace Framework::Lua::Bindings
