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
#include "engine/core/Console.h"
#include "engine/core/Event.h"
#include "engine/lua/Lua.h"
#include "framework/asset/AssetBundleLoader.h"
#include "framework/core/Global.h"
#include "framework/downloader/EngineWebDownloaders.h"
#include "framework/downloader/HttpHelper.h"
#include "framework/lua/Bindings.h"
#include "framework/lua/LuaRoutine.h"
#include "framework/thread/CoroutineUitlitys.h"
#include "framework/updater/UpdateQueue.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;
using namespace Framework::Downloader;

namespace {

// Calls a Lua handler; its failure is logged instead of reaching whoever
// raised the event (a downloader's or a queue's routine).
template <typename... V>
void CallLua(const L::Function& fn, V&&... values) {
    if (!fn.IsAlive()) return;
    try {
        fn.Action(std::forward<V>(values)...);
    } catch (const std::exception& e) {
        Engine::Console::LogException(e);
    }
}

// One event of a host object, found again at each use; `adapt` turns a Lua
// function into the event's handler.
template <typename Tag, typename... A>
struct Hook {
    std::function<Engine::Event<A...>*()> find;
    std::function<typename Engine::Event<A...>::Handler(L::Function)> adapt;
};

template <typename Tag, typename... A>
void BindHook(const std::string& name) {
    using H = Hook<Tag, A...>;
    Bind<H>(name)
        .ByValue()
        // Add(handler) -> id
        .Method("Add",
                [](H& h, L::Function fn) -> Engine::SubscriptionId {
                    auto* e = h.find ? h.find() : nullptr;
                    if (!e || !h.adapt) return 0;
                    return e->Subscribe(h.adapt(std::move(fn)));
                })
        // Remove(id) -> whether it was there
        .Method("Remove",
                [](H& h, Engine::SubscriptionId id) {
                    auto* e = h.find ? h.find() : nullptr;
                    return e && e->Unsubscribe(id);
                })
        .Property("Count", [](const H& h) -> std::size_t {
            auto* e = h.find ? h.find() : nullptr;
            return e ? e->Count() : 0;
        });
}

// An event reached through a weakly held owner.
template <typename Tag, typename O, typename... A>
Hook<Tag, A...> HookOf(
    const std::shared_ptr<O>& owner, std::type_identity_t<std::function<Engine::Event<A...>&(O&)>> member,
    std::type_identity_t<std::function<typename Engine::Event<A...>::Handler(L::Function)>> adapt) {
    std::weak_ptr<O> weak = owner;
    return {[weak, member]() -> Engine::Event<A...>* {
                auto p = weak.lock();
                return p ? &member(*p) : nullptr;
            },
            std::move(adapt)};
}

// Keeps `owner` alive until `routine` has ended, then lets it go.
template <typename O>
Engine::Routine Holding(std::shared_ptr<O> owner, Engine::Routine routine) {
    co_await std::move(routine);
    owner.reset();
}

template <typename O>
Engine::Coroutine StartHolding(std::shared_ptr<O> owner, Engine::Routine routine) {
    return Core::Global::StartCoroutine(Holding(std::move(owner), std::move(routine)));
}

std::string AsText(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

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
    std::weak_ptr<IDownloader> weak = d;
    return HookOf<Tag, IDownloader, IDownloader&, A...>(
        d, [member](IDownloader& x) -> Engine::Event<IDownloader&, A...>& { return (x.*member)(); },
        [weak](L::Function fn) {
            return [weak, fn = std::move(fn)](IDownloader&, A... values) {
                if (auto self = weak.lock()) CallLua(fn, self, values...);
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

    BindHook<StateChangeTag, IDownloader&, DownloaderState>(
        "Framework.Downloader.IDownloader.StateChangeEvent");  // handler(downloader, state)
    BindHook<ProgressChangeTag, IDownloader&, float>(
        "Framework.Downloader.IDownloader.ProgressChangeEvent");  // handler(downloader, progress)
    BindHook<HeaderInfoDoneTag, IDownloader&>(
        "Framework.Downloader.IDownloader.HeaderInfoDoneEvent");  // handler(downloader)
    BindHook<DownOverTag, IDownloader&>(
        "Framework.Downloader.IDownloader.DownOverEvent");  // handler(downloader)

    Bind<IDownloader>("Framework.Downloader.IDownloader")
        .Property("Url", &IDownloader::Url, [](IDownloader& d, std::string url) { d.SetUrl(std::move(url)); })
        .Property("Name", &IDownloader::Name,
                  [](IDownloader& d, std::string name) { d.SetName(std::move(name)); })
        .Property("Progress", &IDownloader::Progress)
        .Property("RetriesCount", &IDownloader::RetriesCount)
        .Property("RetriesNumber", &IDownloader::RetriesNumber)
        .Property("Error", &IDownloader::Error)
        .Property("ContentLength", &IDownloader::ContentLength)
        .Property("AlreadyDownloadedLength", &IDownloader::AlreadyDownloadedLength)
        .Property("NotYetDownloadedLength", &IDownloader::NotYetDownloadedLength)
        .Property("State", &IDownloader::State)
        .Property(
            "OnStateChange",
            [](DownloaderPtr d) { return DownloaderEvent<StateChangeTag>(d, &IDownloader::OnStateChange); })
        .Property("OnProgressChange",
                  [](DownloaderPtr d) {
                      return DownloaderEvent<ProgressChangeTag>(d, &IDownloader::OnProgressChange);
                  })
        .Property("OnGetResponseHeaderInfoDone",
                  [](DownloaderPtr d) {
                      return DownloaderEvent<HeaderInfoDoneTag>(d, &IDownloader::OnGetResponseHeaderInfoDone);
                  })
        .Property("OnDownOver",
                  [](DownloaderPtr d) { return DownloaderEvent<DownOverTag>(d, &IDownloader::OnDownOver); })
        // StartDownload(retriesNumber) -> routine handle
        .Method("StartDownload",
                [](DownloaderPtr d, int retriesNumber) {
                    Engine::Routine r = d->StartDownload(retriesNumber);
                    return StartHolding(std::move(d), std::move(r));
                })
        // GetResponseHeaderInfo() -> routine handle
        .Method("GetResponseHeaderInfo",
                [](DownloaderPtr d) {
                    Engine::Routine r = d->GetResponseHeaderInfo();
                    return StartHolding(std::move(d), std::move(r));
                })
        .Method("Dispose", &IDownloader::Dispose);

    Bind<IFileDownloader>("Framework.Downloader.IFileDownloader")
        .Base<IDownloader>()
        .Property("FilePath", &IFileDownloader::FilePath,
                  [](IFileDownloader& d, std::string path) { d.SetFilePath(std::move(path)); });

    Bind<IBufferDownloader>("Framework.Downloader.IBufferDownloader")
        .Base<IDownloader>()
        .Property("Data",
                  [](const IBufferDownloader& d) {
                      const auto& data = d.Data();
                      return std::string(data.begin(), data.end());
                  })
        // ToText() as UTF-8; ToText(encodingName): "UTF8", "Unicode", "BigEndianUnicode", "ASCII", "Latin1"
        .Method("ToText", [](const IBufferDownloader& d) { return d.ToText(); })
        .Method("ToText", [](const IBufferDownloader& d, const std::string& encoding) {
            return d.ToText(EncodingNamed(encoding));
        });

    Bind<DownloaderHelper>("Framework.Downloader.DownloaderHelper")
        // CreateFileDownloader() / CreateFileDownloader(url, name, filePath)
        .Static("CreateFileDownloader", [] { return DownloaderHelper::CreateFileDownloader(); })
        .Static("CreateFileDownloader",
                [](std::string url, std::string name, std::string filePath) {
                    return DownloaderHelper::CreateFileDownloader(std::move(url), std::move(name),
                                                                  std::move(filePath));
                })
        // CreateBufferDownloader() / CreateBufferDownloader(url)
        .Static("CreateBufferDownloader", [] { return DownloaderHelper::CreateBufferDownloader(); })
        .Static("CreateBufferDownloader",
                [](std::string url) { return DownloaderHelper::CreateBufferDownloader(std::move(url)); });

    Bind<HttpHelper>("Framework.Downloader.HttpHelper")
        // ReadUrlToBytesRoutine(url, callback(bytes)) -> routine handle
        .Static(
            "ReadUrlToBytesRoutine",
            [](std::string url, L::Function callback) {
                return Core::Global::StartCoroutine(HttpHelper::ReadUrlToBytesRoutine(
                    std::move(url), [callback = std::move(callback)](std::span<const std::uint8_t> bytes) {
                        CallLua(callback, AsText(bytes));
                    }));
            })
        // ReadUrlRoutine(url, callback(code, text)) -> routine handle
        .Static("ReadUrlRoutine",
                [](std::string url, L::Function callback) {
                    return Core::Global::StartCoroutine(HttpHelper::ReadUrlRoutine(
                        std::move(url), [callback = std::move(callback)](int code, const std::string& text) {
                            CallLua(callback, code, text);
                        }));
                })
        // ReadUrlEngineToString(url, callback(code, text))
        .Static("ReadUrlEngineToString", [](const std::string& url, L::Function callback) {
            HttpHelper::ReadUrlEngineToString(
                url, [callback = std::move(callback)](int code, const std::string& text) {
                    CallLua(callback, code, text);
                });
        });
}

// A unit's events: OnProgress(p), OnComplete(), OnError(message).
template <typename Tag, typename... A>
Hook<Tag, A...> UnitEvent(const DownloadUnitPtr& u, Engine::Event<A...> DownloadUnit::*member) {
    return HookOf<Tag, DownloadUnit, A...>(
        u, [member](DownloadUnit& x) -> Engine::Event<A...>& { return x.*member; },
        [](L::Function fn) { return [fn = std::move(fn)](A... values) { CallLua(fn, values...); }; });
}

void BindUnits() {
    BindHook<UnitProgressTag, float>("Framework.Downloader.DownloadUnit.ProgressEvent");         // handler(p)
    BindHook<UnitCompleteTag>("Framework.Downloader.DownloadUnit.CompleteEvent");                // handler()
    BindHook<UnitErrorTag, const std::string&>("Framework.Downloader.DownloadUnit.ErrorEvent");  // handler(e)
    Bind<DownloadUnit>("Framework.Downloader.DownloadUnit")
        .Property("Url", &DownloadUnit::Url)
        .Property("Id", &DownloadUnit::Id)
        .Property("Priority", &DownloadUnit::Priority)
        .Property("IsStartDownLoad", &DownloadUnit::IsStartDownLoad)
        .Property("IsStoped", &DownloadUnit::IsStoped)
        .Property("Speed", &DownloadUnit::Speed)
        .Property("ContentLength", &DownloadUnit::ContentLength)
        .Property("CurrentLength", &DownloadUnit::CurrentLength)
        .Property("Progress", &DownloadUnit::Progress)
        .Property("IsComplete", &DownloadUnit::IsComplete)
        .Property("IsDone", &DownloadUnit::IsDone)
        .Property("Error", &DownloadUnit::Error)
        .Property("OnProgress",
                  [](DownloadUnitPtr u) { return UnitEvent<UnitProgressTag>(u, &DownloadUnit::OnProgress); })
        .Property("OnComplete",
                  [](DownloadUnitPtr u) { return UnitEvent<UnitCompleteTag>(u, &DownloadUnit::OnComplete); })
        .Property("OnError",
                  [](DownloadUnitPtr u) { return UnitEvent<UnitErrorTag>(u, &DownloadUnit::OnError); });
    Bind<DownloadFileUnit>("Framework.Downloader.DownloadFileUnit")
        .Base<DownloadUnit>()
        .Property("Path", &DownloadFileUnit::Path);

    using Updater::IUpdaterManager;
    Bind<IUpdaterManager>("Framework.Updater.IUpdaterManager")
        // GetDownloadUnit(path) -> the background queue's unit of that local path, or nil
        .Method("GetDownloadUnit", &IUpdaterManager::GetDownloadUnit)
        // TryGetAndRemoveUnit(assetName) -> found, unit
        .Method("TryGetAndRemoveUnit", [](IUpdaterManager& m, const std::string& assetName) {
            DownloadFileUnitPtr unit;
            bool found = m.TryGetAndRemoveUnit(assetName, unit);
            return std::make_tuple(found, unit);
        });
}

void BindUpdateQueue() {
    using Updater::IUpdateTask;
    using Updater::UpdateQueue;
    using Updater::UpdateTask;
    BindHook<TaskDoneTag>("Framework.Updater.IUpdateTask.DoneEvent");                  // handler()
    BindHook<QueueProgressTag, float>("Framework.Updater.UpdateQueue.ProgressEvent");  // handler(progress)
    BindHook<QueueDoneAllTag>("Framework.Updater.UpdateQueue.DoneAllEvent");           // handler()
    BindHook<QueueStartTag>("Framework.Updater.UpdateQueue.StartEvent");               // handler()
    auto plain = [](L::Function fn) -> std::function<void()> {
        return [fn = std::move(fn)] { CallLua(fn); };
    };

    Bind<IUpdateTask>("Framework.Updater.IUpdateTask")
        .Property("Weight", &IUpdateTask::Weight)
        .Property("Downloader", &IUpdateTask::Downloader)
        .Property("OnDone", [plain](std::shared_ptr<IUpdateTask> t) {
            return HookOf<TaskDoneTag, IUpdateTask>(
                t, [](IUpdateTask& x) -> Engine::Event<>& { return x.OnDone(); }, plain);
        });
    Bind<UpdateTask>("Framework.Updater.UpdateTask")
        .Base<IUpdateTask>()
        .Property("Path", &UpdateTask::Path)
        .Property("Url", &UpdateTask::Url)
        // Create(url, name, path, weight, doneFile) -> task
        .Static("Create", [](std::string url, std::string name, std::string path, int weight,
                             std::optional<L::Function> doneFile) {
            UpdateTask::DoneFile done;
            if (doneFile && !doneFile->IsEmpty()) done = [fn = std::move(*doneFile)] { CallLua(fn); };
            return UpdateTask::Create(std::move(url), std::move(name), std::move(path), weight,
                                      std::move(done));
        });

    Bind<UpdateQueue>("Framework.Updater.UpdateQueue")
        // GetTask(path) -> the task of that path still being fetched, or nil
        .Method("GetTask", &UpdateQueue::GetTask)
        .Property("CurrentDownloader", &UpdateQueue::CurrentDownloader)
        .Property("OnProgressChange",
                  [](std::shared_ptr<UpdateQueue> q) {
                      return HookOf<QueueProgressTag, UpdateQueue, float>(
                          q, [](UpdateQueue& x) -> Engine::Event<float>& { return x.OnProgressChange(); },
                          [](L::Function fn) { return [fn = std::move(fn)](float p) { CallLua(fn, p); }; });
                  })
        .Property("OnDoneAll",
                  [plain](std::shared_ptr<UpdateQueue> q) {
                      return HookOf<QueueDoneAllTag, UpdateQueue>(
                          q, [](UpdateQueue& x) -> Engine::Event<>& { return x.OnDoneAll(); }, plain);
                  })
        .Property("OnStart", [plain](std::shared_ptr<UpdateQueue> q) {
            return HookOf<QueueStartTag, UpdateQueue>(
                q, [](UpdateQueue& x) -> Engine::Event<>& { return x.OnStart(); }, plain);
        });
}

void BindBundleLoader() {
    using Asset::AssetBundleLoader;
    using Loader = std::shared_ptr<AssetBundleLoader>;
    BindHook<LoadedTag, AssetBundleLoader&>(
        "Framework.Asset.AssetBundleLoader.LoadedEvent");  // handler(loader)
    Bind<AssetBundleLoader>("Framework.Asset.AssetBundleLoader")
        .Property(
            "OnLoaded",
            [](Loader l) {
                std::weak_ptr<AssetBundleLoader> weak = l;
                return HookOf<LoadedTag, AssetBundleLoader, AssetBundleLoader&>(
                    l, [](AssetBundleLoader& x) -> Engine::Event<AssetBundleLoader&>& { return x.OnLoaded; },
                    [weak](L::Function fn) {
                        return [weak, fn = std::move(fn)](AssetBundleLoader&) {
                            if (auto self = weak.lock()) CallLua(fn, self);
                        };
                    });
            })
        // LoadAsync() -> routine handle; OnLoaded follows the load
        .Method("LoadAsync",
                [](Loader l) {
                    Engine::Routine r = l->LoadAsync();
                    return StartHolding(std::move(l), std::move(r));
                })
        // DoLoadAsync() -> routine handle
        .Method("DoLoadAsync",
                [](Loader l) {
                    Engine::Routine r = l->DoLoadAsync();
                    return StartHolding(std::move(l), std::move(r));
                })
        // Wait() -> routine handle that ends when no load runs
        .Method("Wait", [](Loader l) {
            Engine::Routine r = l->Wait();
            return StartHolding(std::move(l), std::move(r));
        });
}

void BindCoroutineUitlitys() {
    using Common::CoroutineUitlitys;
    using Common::ICoroutineUitlitys;
    Bind<ICoroutineUitlitys>("Framework.Common.ICoroutineUitlitys")
        // Item(index) -> the handle of routine number `index` while it runs, else nil
        .Method("Item",
                [](ICoroutineUitlitys& c, int index) -> std::optional<Engine::Coroutine> {
                    Engine::Coroutine h = c.Item(index);
                    if (!h) return std::nullopt;
                    return h;
                })
        // Start(fn, ...) -> handle: fn runs as a routine on the registry's host
        .Method("Start",
                [](ICoroutineUitlitys& c, L::Function fn, L::VarArgs args) {
                    return c.Start(RunLuaRoutine(std::move(fn), std::move(args.values)));
                })
        // Stop(handle)
        .Method("Stop", &ICoroutineUitlitys::Stop)
        // StopAll() / StopAll(callback)
        .Method("StopAll", [](ICoroutineUitlitys& c) { c.StopAll({}); })
        .Method("StopAll", [](ICoroutineUitlitys& c, L::Function callback) {
            c.StopAll([callback = std::move(callback)] { CallLua(callback); });
        });
    Bind<CoroutineUitlitys>("Framework.Common.CoroutineUitlitys")
        .Base<ICoroutineUitlitys>()
        .Constructor<>()
        .Property("NextNumber", &CoroutineUitlitys::NextNumber);
}

}  // namespace

void BindDownloads() {
    BindDownloaders();
    BindUnits();
    BindUpdateQueue();
    BindBundleLoader();
    BindCoroutineUitlitys();
}

}  // namespace Framework::Lua::Bindings
