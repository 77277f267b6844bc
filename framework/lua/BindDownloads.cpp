// Downloads, the weighted update queue, the stand-alone bundle loader and the
// updater's background-queue queries as scripts see them, plus the routine
// registry Framework.Common.CoroutineUitlitys.
//
// Members that give a routine start it on the framework's host
// (Global.StartCoroutine) and return its handle (an empty one when the host is not
// active): a Lua routine waits for it with coroutine.yield(handle). The host
// object the routine belongs to (downloader, queue, loader) stays alive while
// the routine runs, whatever Lua still holds.
//
// An event is reached as a property (`d.OnDownOver`); `:Add(fn)` returns an id
// that `:Remove(id)` takes back. A Lua handler that fails is logged and the
// other handlers still run; handlers do nothing once their Lua state has gone.
// Byte arrays travel as Lua strings.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "api/downloader/DownloadUnit.h"
#include "api/downloader/IDownloader.h"
#include "api/updater/IUpdaterManager.h"
#include "engine/core/Event.h"
#include "engine/lua/Lua.h"
#include "framework/asset/AssetBundleLoader.h"
#include "framework/core/Global.h"
#include "framework/downloader/EngineWebDownloaders.h"
#include "framework/downloader/HttpHelper.h"
#include "framework/lua/Bindings.h"
#include "framework/lua/LuaBound.h"
#include "framework/lua/LuaRoutine.h"
#include "framework/lua/ScriptEvents.h"
#include "framework/thread/CoroutineUitlitys.h"
#include "framework/updater/UpdateQueue.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;
using namespace Framework::Downloader;

namespace {

// Lets scripts start downloads and bundle loads, follow the update queue and run routines, and
// hear about their progress. A Hook joins two functions: one finds the C++ event, the other turns
// a Lua function into a handler for it. Hooks hold their owner weakly, while a routine started
// through StartHolding holds it strongly until the work ends. The Tag gives each event a type of
// its own, which BindScriptEvent registers under a name before the class whose property returns it
// is bound.
template <typename Tag, typename... A>
using Hook = ScriptEvent<Tag, A...>;

// An event reached through a weakly held owner.
template <typename Tag, typename O, typename... A>
Hook<Tag, A...> HookOf(
    const std::shared_ptr<O>& owner, std::type_identity_t<std::function<Engine::Event<A...>&(O&)>> member,
    std::type_identity_t<std::function<typename Engine::Event<A...>::Handler(L::Function)>> adapt) {
    // A script may keep the hook for long, and a strong pointer here would keep the owner alive
    // with it. The two std::type_identity_t parameters take no part in template deduction, which
    // lets callers pass plain lambdas for them.
    std::weak_ptr<O> weak = owner;
    // The event is looked up at each use and not stored, because it lives inside the owner. Null
    // tells the hook that the owner has gone.
    return {[weak, member]() -> Engine::Event<A...>* {
                auto p = weak.lock();
                return p ? &member(*p) : nullptr;
            },
            std::move(adapt)};
}

// Keeps `owner` alive until `routine` has ended, then lets it go.
template <typename O>
Engine::Routine Holding(std::shared_ptr<O> owner, Engine::Routine routine) {
    // The owner is a by-value parameter, so it sits in the coroutine's frame and stays alive
    // across this wait.
    co_await std::move(routine);
    // Releases the owner as soon as the work ends. Otherwise it would last as long as the frame
    // does. If the awaited routine throws, this line is skipped and the owner goes with the frame.
    owner.reset();
}

// Wraps the routine so that the owner outlives it, then starts the wrapper. The handle returned
// therefore stands for the wrapper, which ends just after the inner routine does.
template <typename O>
Engine::Coroutine StartHolding(std::shared_ptr<O> owner, Engine::Routine routine) {
    return Core::Global::StartCoroutine(Holding(std::move(owner), std::move(routine)));
}

// Copies the bytes one for one without decoding them. A Lua string may contain zero bytes, so 0x41
// 0x00 0x42 arrives as a string of length 3.
std::string AsText(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Lower-cases A to Z by hand, so the result does not depend on the locale, then compares with the
// accepted spellings. "UTF-8" becomes "utf-8" and gives UTF8; "utf-16" without a byte order counts
// as little-endian, like "utf-16le". Spellings must match in full: "latin1" is known, "latin-1" is
// not and throws. The error quotes the name as the caller wrote it.
TextEncoding EncodingNamed(const std::string& name) {
    std::string n;
    for (char c : name)
        n.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    if (n == "utf-8" || n == "utf8") return TextEncoding::UTF8;
    if (n == "unicode" || n == "utf-16" || n == "utf16" || n == "utf-16le") return TextEncoding::Unicode;
    if (n == "bigendianunicode" || n == "utf-16be") return TextEncoding::BigEndianUnicode;
    if (n == "ascii" || n == "us-ascii") return TextEncoding::ASCII;
    if (n == "latin1" || n == "iso-8859-1") return TextEncoding::Latin1;
    throw std::invalid_argument("no text encoding named '" + name + "'");
}

// These empty types carry no data. Several events share a signature, such as the queue's start and
// done-all events, which both take no arguments; without a tag they would be one Hook type and
// could not be told apart by name.
struct StateChangeTag {};
struct ProgressChangeTag {};
struct HeaderInfoDoneTag {};
struct DownOverTag {};
struct TaskDoneTag {};
struct QueueProgressTag {};
struct QueueDoneAllTag {};
struct QueueStartTag {};
struct UnitProgressTag {};
struct UnitCompleteTag {};
struct UnitErrorTag {};
struct LoadedTag {};

using DownloaderPtr = std::shared_ptr<IDownloader>;
using DownloaderHook = Hook<DownOverTag, IDownloader&>;

// A downloader event whose handlers get the downloader (and the event's value).
template <typename Tag, typename... A>
Hook<Tag, IDownloader&, A...> DownloaderEvent(const DownloaderPtr& d,
                                              Engine::Event<IDownloader&, A...>& (IDownloader::*member)()) {
    // The event passes its handlers a plain reference, which says nothing of ownership. This
    // pointer lets a handler give Lua a shared pointer instead.
    std::weak_ptr<IDownloader> weak = d;
    return HookOf<Tag, IDownloader, IDownloader&, A...>(
        d, [member](IDownloader& x) -> Engine::Event<IDownloader&, A...>& { return (x.*member)(); },
        [weak](L::Function fn) {
            // The handler is stored in the downloader's own event, so capturing a shared pointer
            // here would make the downloader keep itself alive. The reference argument goes unused
            // in favour of the locked pointer.
            return [weak, fn = std::move(fn)](IDownloader&, A... values) {
                // The lock fails once the last shared pointer has gone, and the script is then not
                // called. While the call runs, self keeps the downloader alive, even if the script
                // drops its own reference.
                if (auto self = weak.lock()) CallIfAliveLogged(fn, self, values...);
            };
        });
}

void BindDownloaders() {
    L::BindEnum<DownloaderState>("Framework.Downloader.DownloaderState")
        .Value("Unknown", DownloaderState::Unknown)
        .Value("Downloading", DownloaderState::Downloading)
        .Value("Redownloading", DownloaderState::Redownloading)
        .Value("Done", DownloaderState::Done)
        .Value("NetworkError", DownloaderState::NetworkError)
        .Value("HttpError", DownloaderState::HttpError)
        .Value("IoError", DownloaderState::IoError);

    // The text beside each event name spells out the handler a script has to supply: the
    // downloader comes first, then the event's value if it has one.
    BindScriptEvent<StateChangeTag, IDownloader&, DownloaderState>(
        "Framework.Downloader.IDownloader.StateChangeEvent",
        "fn: fun(downloader: Framework.Downloader.IDownloader, state: Framework.Downloader.DownloaderState)");
    BindScriptEvent<ProgressChangeTag, IDownloader&, float>(
        "Framework.Downloader.IDownloader.ProgressChangeEvent",
        "fn: fun(downloader: Framework.Downloader.IDownloader, progress: number)");
    BindScriptEvent<HeaderInfoDoneTag, IDownloader&>("Framework.Downloader.IDownloader.HeaderInfoDoneEvent",
                                                     "fn: fun(downloader: Framework.Downloader.IDownloader)");
    BindScriptEvent<DownOverTag, IDownloader&>("Framework.Downloader.IDownloader.DownOverEvent",
                                               "fn: fun(downloader: Framework.Downloader.IDownloader)");

    // The event properties take a shared pointer where the others take a reference, because
    // DownloaderEvent needs one to make its weak pointer.
    Bind<IDownloader>("Framework.Downloader.IDownloader")
        .Property(
            "Url", &IDownloader::Url, [](IDownloader& d, std::string url) { d.SetUrl(std::move(url)); },
            "The address to fetch.")
        .Property(
            "Name", &IDownloader::Name, [](IDownloader& d, std::string name) { d.SetName(std::move(name)); },
            "A name for log lines.")
        .Property("Progress", &IDownloader::Progress, "Fraction fetched, 0 to 1.")
        .Property("RetriesCount", &IDownloader::RetriesCount, "Failed attempts of the current run so far.")
        .Property("RetriesNumber", &IDownloader::RetriesNumber, "Attempts allowed in the current run.")
        .Property("Error", &IDownloader::Error, "The last error text, empty when there is none.")
        .Property("ContentLength", &IDownloader::ContentLength,
                  "Size of the content in bytes (0 while unknown).")
        .Property("AlreadyDownloadedLength", &IDownloader::AlreadyDownloadedLength, "Bytes fetched so far.")
        .Property("NotYetDownloadedLength", &IDownloader::NotYetDownloadedLength, "Bytes still to fetch.")
        .Property("State", &IDownloader::State, "The downloader's state.")
        .Property(
            "OnStateChange",
            [](DownloaderPtr d) { return DownloaderEvent<StateChangeTag>(d, &IDownloader::OnStateChange); },
            "Raised when the state changes.")
        .Property(
            "OnProgressChange",
            [](DownloaderPtr d) {
                // Only the tag is written out; the compiler takes the value type, here float, from
                // the signature of the accessor.
                return DownloaderEvent<ProgressChangeTag>(d, &IDownloader::OnProgressChange);
            },
            "Raised when the progress changes.")
        .Property(
            "OnGetResponseHeaderInfoDone",
            [](DownloaderPtr d) {
                return DownloaderEvent<HeaderInfoDoneTag>(d, &IDownloader::OnGetResponseHeaderInfoDone);
            },
            "Raised when the header request has ended.")
        .Property(
            "OnDownOver",
            [](DownloaderPtr d) { return DownloaderEvent<DownOverTag>(d, &IDownloader::OnDownOver); },
            "Raised once the download is over, done or failed.")
        .Method(
            "StartDownload",
            [](DownloaderPtr d, int retriesNumber) {
                // The routine is made in a statement of its own before d is moved. Within a single
                // call the order of evaluating arguments is not fixed, so d could already be empty
                // when StartDownload is called on it. The same order is kept wherever StartHolding
                // is used below.
                Engine::Routine r = d->StartDownload(retriesNumber);
                return StartHolding(std::move(d), std::move(r));
            },
            "retriesNumber", "Starts the download with up to that many attempts; returns the routine handle.")
        .Method(
            "GetResponseHeaderInfo",
            [](DownloaderPtr d) {
                Engine::Routine r = d->GetResponseHeaderInfo();
                return StartHolding(std::move(d), std::move(r));
            },
            "Asks for the headers to learn ContentLength; returns the routine handle.")
        .Method("Dispose", &IDownloader::Dispose, "Clears the downloader and hands it back to its pool.");

    Bind<IFileDownloader>("Framework.Downloader.IFileDownloader")
        .Base<IDownloader>()
        .Property(
            "FilePath", &IFileDownloader::FilePath,
            [](IFileDownloader& d, std::string path) { d.SetFilePath(std::move(path)); },
            "The destination file.");

    Bind<IBufferDownloader>("Framework.Downloader.IBufferDownloader")
        .Base<IDownloader>()
        .Property(
            "Data",
            [](const IBufferDownloader& d) {
                // The reference avoids one copy of a body that may be large; the string is then
                // the script's own copy and does not depend on the downloader's buffer.
                const auto& data = d.Data();
                return std::string(data.begin(), data.end());
            },
            "The bytes fetched, as a string.")
        .Method(
            "ToText", [](const IBufferDownloader& d) { return d.ToText(); },
            "The bytes as text, from UTF-8 or from the named encoding (UTF8, Unicode, BigEndianUnicode, "
            "ASCII, "
            "Latin1).")
        .Method(
            "ToText",
            [](const IBufferDownloader& d, const std::string& encoding) {
                // The name is resolved first, so an unknown encoding raises its error before any
                // text is decoded.
                return d.ToText(EncodingNamed(encoding));
            },
            "encoding", "");

    // The forms differ in the number of arguments: a file downloader takes none or three, a buffer
    // downloader none or one. After the blank form a script sets the address, and for a file the
    // destination, before it starts the download.
    Bind<DownloaderHelper>("Framework.Downloader.DownloaderHelper")
        .Static(
            "CreateFileDownloader", [] { return DownloaderHelper::CreateFileDownloader(); },
            "A file downloader from the pool, blank or set up with an address, a name and a destination "
            "file.")
        .Static(
            "CreateFileDownloader",
            [](std::string url, std::string name, std::string filePath) {
                return DownloaderHelper::CreateFileDownloader(std::move(url), std::move(name),
                                                              std::move(filePath));
            },
            "url, name, filePath", "")
        .Static(
            "CreateBufferDownloader", [] { return DownloaderHelper::CreateBufferDownloader(); },
            "A buffer downloader from the pool, blank or set up with an address.")
        .Static(
            "CreateBufferDownloader",
            [](std::string url) { return DownloaderHelper::CreateBufferDownloader(std::move(url)); }, "url",
            "");

    Bind<HttpHelper>("Framework.Downloader.HttpHelper")
        .Static(
            "ReadUrlToBytesRoutine",
            [](std::string url, L::Function callback) {
                // The callback is moved into the handler, so it stays available until the routine
                // gets that far. It receives a string copied from the span, so the script may keep
                // the bytes after the callback returns.
                return Core::Global::StartCoroutine(HttpHelper::ReadUrlToBytesRoutine(
                    std::move(url), [callback = std::move(callback)](std::span<const std::uint8_t> bytes) {
                        CallIfAliveLogged(callback, AsText(bytes));
                    }));
            },
            "url, callback: fun(bytes: string)",
            "Fetches the address and gives the body to the callback (not called on an error); returns the "
            "routine handle.")
        .Static(
            "ReadUrlRoutine",
            [](std::string url, L::Function callback) {
                // Errors reach this callback too, with code -1, while the byte version stays
                // silent. A script that must react to a failure therefore needs this form, or has
                // to watch the handle.
                return Core::Global::StartCoroutine(HttpHelper::ReadUrlRoutine(
                    std::move(url), [callback = std::move(callback)](int code, const std::string& text) {
                        CallIfAliveLogged(callback, code, text);
                    }));
            },
            "url, callback: fun(code: integer, text: string)",
            "Fetches the address as text: the callback gets (200, body) or (-1, error); returns the routine "
            "handle.")
        .Static(
            "ReadUrlEngineToString",
            [](const std::string& url, L::Function callback) {
                // Returns no handle, so a script can neither wait for this request nor stop it;
                // the callback is its only sign that the request has ended.
                HttpHelper::ReadUrlEngineToString(
                    url, [callback = std::move(callback)](int code, const std::string& text) {
                        CallIfAliveLogged(callback, code, text);
                    });
            },
            "url, callback: fun(code: integer, text: string)",
            "Starts ReadUrlRoutine on the framework's routine host and returns at once.");
}

// A unit's events: OnProgress(p), OnComplete(), OnError(message).
template <typename Tag, typename... A>
Hook<Tag, A...> UnitEvent(const DownloadUnitPtr& u, Engine::Event<A...> DownloadUnit::*member) {
    // The unit's events are data members, reached with x.*member, whereas the downloader's are
    // accessor functions that have to be called.
    return HookOf<Tag, DownloadUnit, A...>(
        u, [member](DownloadUnit& x) -> Engine::Event<A...>& { return x.*member; },
        [](L::Function fn) {
            // Handlers get the event's values but not the unit, so no weak pointer is needed here.
            // A script that wants the unit in its handler can capture it in its own Lua function.
            return [fn = std::move(fn)](A... values) { CallIfAliveLogged(fn, values...); };
        });
}

void BindUnits() {
    BindScriptEvent<UnitProgressTag, float>("Framework.Downloader.DownloadUnit.ProgressEvent",
                                            "fn: fun(progress: number)");
    BindScriptEvent<UnitCompleteTag>("Framework.Downloader.DownloadUnit.CompleteEvent", "fn: fun()");
    BindScriptEvent<UnitErrorTag, const std::string&>("Framework.Downloader.DownloadUnit.ErrorEvent",
                                                      "fn: fun(error: string)");
    // IsDone covers both endings and IsComplete only success, so a failed unit reads as done but
    // not complete, with its text in Error. A script that waits on IsComplete alone would wait for
    // ever on a failed unit.
    Bind<DownloadUnit>("Framework.Downloader.DownloadUnit")
        .Property("Url", &DownloadUnit::Url, "The address to fetch.")
        .Property("Id", &DownloadUnit::Id, "The unit's number; orders units of equal priority.")
        .Property("Priority", &DownloadUnit::Priority, "Lower runs first.")
        .Property("IsStartDownLoad", &DownloadUnit::IsStartDownLoad,
                  "Whether a transfer of the unit has started and not completed.")
        .Property("IsStoped", &DownloadUnit::IsStoped, "Whether the unit was asked to stop.")
        .Property("Speed", &DownloadUnit::Speed, "Bytes per second of the running transfer.")
        .Property("ContentLength", &DownloadUnit::ContentLength,
                  "Size being fetched in bytes (0 while unknown).")
        .Property("CurrentLength", &DownloadUnit::CurrentLength, "Bytes held so far.")
        .Property("Progress", &DownloadUnit::Progress, "Fraction fetched, 0 to 1.")
        .Property("IsComplete", &DownloadUnit::IsComplete, "Whether the unit finished successfully.")
        .Property("IsDone", &DownloadUnit::IsDone, "Whether the unit finished, with success or an error.")
        .Property("Error", &DownloadUnit::Error, "The error text, empty when there is none.")
        .Property(
            "OnProgress",
            [](DownloadUnitPtr u) { return UnitEvent<UnitProgressTag>(u, &DownloadUnit::OnProgress); },
            "Raised when the progress changes.")
        .Property(
            "OnComplete",
            [](DownloadUnitPtr u) { return UnitEvent<UnitCompleteTag>(u, &DownloadUnit::OnComplete); },
            "Raised when the unit completes.")
        .Property(
            "OnError", [](DownloadUnitPtr u) { return UnitEvent<UnitErrorTag>(u, &DownloadUnit::OnError); },
            "Raised when the unit fails, with the error text.");
    Bind<DownloadFileUnit>("Framework.Downloader.DownloadFileUnit")
        .Base<DownloadUnit>()
        .Property("Path", &DownloadFileUnit::Path, "The destination file.");

    using Updater::IUpdaterManager;
    Bind<IUpdaterManager>("Framework.Updater.IUpdaterManager")
        .Method("GetDownloadUnit", &IUpdaterManager::GetDownloadUnit, "path",
                "The background queue's unit for that local path, or nil.")
        .Method(
            "TryGetAndRemoveUnit",
            [](IUpdaterManager& m, const std::string& assetName) {
                // The unit comes back through this out parameter, which starts empty so that there
                // is a defined value to return when nothing is found.
                DownloadFileUnitPtr unit;
                // The call stands in its own statement because the tuple below copies unit. With
                // both in one expression, unit might be copied before it was filled in.
                bool found = m.TryGetAndRemoveUnit(assetName, unit);
                // The tuple carries the flag and the unit back together, so a script reads found
                // first and uses the unit only if it is true.
                return std::make_tuple(found, unit);
            },
            "assetName",
            "Takes the background queue's unit of the bundle holding that asset; returns whether it was "
            "there, "
            "and the unit.");
}

void BindUpdateQueue() {
    using Updater::IUpdateTask;
    using Updater::UpdateQueue;
    using Updater::UpdateTask;
    BindScriptEvent<TaskDoneTag>("Framework.Updater.IUpdateTask.DoneEvent", "fn: fun()");
    BindScriptEvent<QueueProgressTag, float>("Framework.Updater.UpdateQueue.ProgressEvent",
                                             "fn: fun(progress: number)");
    BindScriptEvent<QueueDoneAllTag>("Framework.Updater.UpdateQueue.DoneAllEvent", "fn: fun()");
    BindScriptEvent<QueueStartTag>("Framework.Updater.UpdateQueue.StartEvent", "fn: fun()");
    // Adapter for the events that take no arguments: OnDone, OnDoneAll and OnStart. The property
    // lambdas capture it by copy, since they are called long after this function has returned and
    // its local variables have gone.
    auto plain = [](L::Function fn) -> std::function<void()> {
        return [fn = std::move(fn)] { CallIfAliveLogged(fn); };
    };

    Bind<IUpdateTask>("Framework.Updater.IUpdateTask")
        .Property("Weight", &IUpdateTask::Weight, "Lower weights are fetched first.")
        .Property("Downloader", &IUpdateTask::Downloader, "The task's file downloader.")
        .Property(
            "OnDone",
            [plain](std::shared_ptr<IUpdateTask> t) {
                return HookOf<TaskDoneTag, IUpdateTask>(
                    t, [](IUpdateTask& x) -> Engine::Event<>& { return x.OnDone(); }, plain);
            },
            "Raised when the file has been fetched (only for a task made with doneFile).");
    Bind<UpdateTask>("Framework.Updater.UpdateTask")
        .Base<IUpdateTask>()
        .Property("Path", &UpdateTask::Path, "The local path, kept from creation.")
        .Property("Url", &UpdateTask::Url, "The address, kept from creation.")
        .Static(
            "Create",
            [](std::string url, std::string name, std::string path, int weight,
               std::optional<L::Function> doneFile) {
                // Stays an empty std::function unless the script gave a callback. Create can thus
                // tell a task without doneFile from one with it, which a do-nothing lambda would
                // hide.
                UpdateTask::DoneFile done;
                // Two cases mean no callback: the argument was left out, or it holds an empty
                // function. The optional must be tested first, as reading through it when unset is
                // undefined.
                if (doneFile && !doneFile->IsEmpty())
                    done = [fn = std::move(*doneFile)] { CallIfAliveLogged(fn); };
                return UpdateTask::Create(std::move(url), std::move(name), std::move(path), weight,
                                          std::move(done));
            },
            "url, name, path, weight, doneFile: fun()?",
            "A task with its own file downloader; doneFile runs when the file is done.");

    Bind<UpdateQueue>("Framework.Updater.UpdateQueue")
        .Method("GetTask", &UpdateQueue::GetTask, "path",
                "The task of that path still being fetched, or nil.")
        .Property("CurrentDownloader", &UpdateQueue::CurrentDownloader, "The downloader running now, or nil.")
        .Property(
            "OnProgressChange",
            [](std::shared_ptr<UpdateQueue> q) {
                // Needs an adapter of its own because the event passes a float, which plain has no
                // parameter for.
                return HookOf<QueueProgressTag, UpdateQueue, float>(
                    q, [](UpdateQueue& x) -> Engine::Event<float>& { return x.OnProgressChange(); },
                    [](L::Function fn) {
                        return [fn = std::move(fn)](float p) { CallIfAliveLogged(fn, p); };
                    });
            },
            "Raised when the overall progress changes.")
        .Property(
            "OnDoneAll",
            [plain](std::shared_ptr<UpdateQueue> q) {
                return HookOf<QueueDoneAllTag, UpdateQueue>(
                    q, [](UpdateQueue& x) -> Engine::Event<>& { return x.OnDoneAll(); }, plain);
            },
            "Raised when every file has been fetched.")
        .Property(
            "OnStart",
            [plain](std::shared_ptr<UpdateQueue> q) {
                return HookOf<QueueStartTag, UpdateQueue>(
                    q, [](UpdateQueue& x) -> Engine::Event<>& { return x.OnStart(); }, plain);
            },
            "Raised once the sizes are known, before the files are fetched.");
}

void BindBundleLoader() {
    using Asset::AssetBundleLoader;
    using Loader = std::shared_ptr<AssetBundleLoader>;
    BindScriptEvent<LoadedTag, AssetBundleLoader&>("Framework.Asset.AssetBundleLoader.LoadedEvent",
                                                   "fn: fun(loader: Framework.Asset.AssetBundleLoader)");
    Bind<AssetBundleLoader>("Framework.Asset.AssetBundleLoader")
        .Property(
            "OnLoaded",
            [](Loader l) {
                // Held weakly for the same reason as in DownloaderEvent: the handler ends up
                // inside the loader's own event, and a strong pointer there would keep the loader
                // alive for good.
                std::weak_ptr<AssetBundleLoader> weak = l;
                return HookOf<LoadedTag, AssetBundleLoader, AssetBundleLoader&>(
                    l, [](AssetBundleLoader& x) -> Engine::Event<AssetBundleLoader&>& { return x.OnLoaded; },
                    [weak](L::Function fn) {
                        return [weak, fn = std::move(fn)](AssetBundleLoader&) {
                            // Gives the script the shared loader instead of the reference, so it
                            // can read the result or keep the loader.
                            if (auto self = weak.lock()) CallIfAliveLogged(fn, self);
                        };
                    });
            },
            "Raised after every load (the bundle is none when the file could not be loaded).")
        .Method(
            "LoadAsync",
            [](Loader l) {
                // A script may drop the loader right after this call; the wrapper holds it until
                // the load and its OnLoaded event are over.
                Engine::Routine r = l->LoadAsync();
                return StartHolding(std::move(l), std::move(r));
            },
            "Loads the bundle, waiting for a running download of it, then raises OnLoaded; returns the "
            "routine "
            "handle.")
        .Method(
            "DoLoadAsync",
            [](Loader l) {
                Engine::Routine r = l->DoLoadAsync();
                return StartHolding(std::move(l), std::move(r));
            },
            "Loads the bundle, waiting for a running download of it, without OnLoaded; returns the routine "
            "handle.")
        .Method(
            "Wait",
            [](Loader l) {
                // This handle belongs to the waiting, not to the load, so a script can wait here
                // for a load that other code started.
                Engine::Routine r = l->Wait();
                return StartHolding(std::move(l), std::move(r));
            },
            "Returns a routine handle that ends when no load runs.");
}

void BindCoroutineUitlitys() {
    using Common::CoroutineUitlitys;
    using Common::ICoroutineUitlitys;
    Bind<ICoroutineUitlitys>("Framework.Common.ICoroutineUitlitys")
        .Method(
            "Item",
            [](ICoroutineUitlitys& c, int index) -> std::optional<Engine::Coroutine> {
                // An empty handle would still be an object in Lua and so count as true. Turning it
                // into nil lets a script write "if handle then" to learn whether the routine is
                // running.
                Engine::Coroutine h = c.Item(index);
                if (!h) return std::nullopt;
                return h;
            },
            "index",
            "The handle of routine number index while it runs, else nil; an unknown number is an error.")
        .Method(
            "Start",
            [](ICoroutineUitlitys& c, L::Function fn, L::VarArgs args) {
                // Started through the registry and not through Global.StartCoroutine, so the
                // routine gets a number for Item and is among those that StopAll ends.
                return c.Start(RunLuaRoutine(std::move(fn), std::move(args.values)));
            },
            "fn, ...", "Runs fn with the arguments as a routine on the registry's host; returns its handle.")
        .Method("Stop", &ICoroutineUitlitys::Stop, "handle", "Stops one routine.")
        .Method(
            "StopAll", [](ICoroutineUitlitys& c) { c.StopAll({}); },
            "Stops every routine and destroys the host, then calls the callback if given.")
        .Method(
            "StopAll",
            [](ICoroutineUitlitys& c, L::Function callback) {
                // The callback is moved into the wrapper because StopAll may keep it until the
                // routines have been stopped. The form without arguments passes an empty function
                // instead.
                c.StopAll([callback = std::move(callback)] { CallIfAliveLogged(callback); });
            },
            "callback: fun()", "");
    // Scripts can create a registry of their own. NextNumber has to be read before Start to learn
    // the number of the coming routine: if it reads 4, the next routine started is the one that
    // Item(4) looks up.
    Bind<CoroutineUitlitys>("Framework.Common.CoroutineUitlitys")
        .Base<ICoroutineUitlitys>()
        .Constructor<>("An empty registry; its host is made on first use.")
        .Property("NextNumber", &CoroutineUitlitys::NextNumber, "The number the next routine started gets.");
}

}  // namespace

// BindDownloaders describes the file downloader that a task's Downloader property in
// BindUpdateQueue hands out. The hook types are registered inside the functions called here, next
// to the classes that use them, so a new event needs its BindScriptEvent in the same function as
// its property.
void BindDownloads() {
    BindDownloaders();
    BindUnits();
    BindUpdateQueue();
    BindBundleLoader();
    BindCoroutineUitlitys();
}

}  // namespace Framework::Lua::Bindings
