// Members scripts reach on top of the basic bindings: the connection's
// constructor with its error handler and its four events, the empty writer
// ByteBuffer(nil), Converter.GetLittleEndian of a double, Crypt.MD5 of a
// range, and on the Lua host Get/Set/ContainsKey, OnUninit and OnCall.
//
// An event is reached as a property (`net.OnRead`); `:Add(fn)` returns an id
// that `:Remove(id)` takes back. Handlers do nothing once their Lua state has
// gone, and an event whose owner is gone accepts nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/lua/ILuaManager.h"
#include "api/updater/IUpdaterManager.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/lua/Lua.h"
#include "framework/asset/FileHelper.h"
#include "framework/core/Services.h"
#include "framework/lua/Bindings.h"
#include "framework/lua/LuaCallFunction.h"
#include "framework/lua/LuaManager.h"
#include "framework/lua/LuaRoutine.h"
#include "framework/network/ByteBuffer.h"
#include "framework/network/Converter.h"
#include "framework/network/Crypt.h"
#include "framework/network/Networker.h"
#include "framework/thread/TaskQueue.h"
#include "framework/thread/ThreadUtilitys.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;

namespace {

// One event of a host object, found again at each call.
template <typename Tag, typename... A>
struct EventHandle {
    std::function<Engine::Event<A...>*()> find;
};

template <typename Tag, typename... A>
void BindEventHandle(const std::string& name) {
    using H = EventHandle<Tag, A...>;
    Bind<H>(name)
        .ByValue()
        .Method("Add",
                [](H& h, L::Function fn) -> Engine::SubscriptionId {
                    auto* e = h.find ? h.find() : nullptr;
                    if (!e) return 0;
                    return e->Subscribe([fn = std::move(fn)](A... args) {
                        if (fn.IsAlive()) fn.Action(args...);
                    });
                })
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

struct ConnectedTag {};
struct ReadTag {};
struct CloseTag {};
struct ErrorTag {};
struct CallTag {};
struct NodeDoneTag {};

// A Lua run action: it gets a `done` function to call once its work is over.
TaskNode::RunAction RunActionOf(L::Function action) {
    if (action.IsEmpty()) return {};
    return [action = std::move(action)](TaskNode::DoneAction done) {
        if (action.IsAlive()) action.Action(std::function<void()>(std::move(done)));
    };
}

template <typename Tag, typename... A>
EventHandle<Tag, A...> NetEvent(Network::Networker& n, Engine::Event<A...> Network::Networker::*member) {
    std::weak_ptr<Network::Networker> weak = n.weak_from_this();
    return {[weak, member]() -> Engine::Event<A...>* {
        auto p = weak.lock();
        return p ? &((*p).*member) : nullptr;
    }};
}

// The manager's shutdown notice: Add(fn) gives an id for Remove.
struct UninitHandle {
    std::weak_ptr<UninitEvent> event;
};

// A connection made by a script. It outlives the script's references while it
// is open, but not the Lua state its handlers live in: it ends when the Lua
// manager closes that state.
std::shared_ptr<Network::Networker> ScriptNetworker(std::string host, int port,
                                                    Network::Networker::ErrorHandler onError) {
    using Network::Networker;
    auto* lua = Core::Services::GetService<ILuaManager>();
    if (!lua) return std::make_shared<Networker>(std::move(host), port, std::move(onError));
    std::weak_ptr<UninitEvent> event = lua->OnUninitShared();
    auto id = std::make_shared<Engine::SubscriptionId>(0);
    std::shared_ptr<Networker> net(new Networker(std::move(host), port, std::move(onError)),
                                   [event, id](Networker* n) {
                                       delete n;
                                       if (auto e = event.lock()) e->Unsubscribe(*id);
                                   });
    std::weak_ptr<Networker> weak = net;
    *id = lua->OnUninit().Subscribe([weak, event, id] {
        if (auto n = weak.lock()) n->Abandon();
        if (auto e = event.lock()) e->Unsubscribe(*id);
    });
    return net;
}

}  // namespace

void BindEvents() {
    using Network::Bytes;
    using Network::Networker;
    BindEventHandle<ConnectedTag, bool>("Framework.Network.Networker.ConnectedEvent");
    BindEventHandle<ReadTag, const Bytes&>("Framework.Network.Networker.ReadEvent");
    BindEventHandle<CloseTag>("Framework.Network.Networker.CloseEvent");
    BindEventHandle<ErrorTag, const std::string&>("Framework.Network.Networker.ErrorEvent");
    Bind<Networker>("Framework.Network.Networker")
        // Networker(host, port) / Networker(host, port, onError)
        .Factory([](std::string host, int port) { return ScriptNetworker(std::move(host), port, {}); })
        .Factory([](std::string host, int port, L::Function onError) {
            Networker::ErrorHandler handler;
            if (!onError.IsEmpty())
                handler = [fn = std::move(onError)](const std::string& message) {
                    if (fn.IsAlive()) fn.Action(message);
                };
            return ScriptNetworker(std::move(host), port, std::move(handler));
        })
        .Property("OnConnected",
                  [](Networker& n) { return NetEvent<ConnectedTag>(n, &Networker::OnConnected); })
        .Property("OnRead", [](Networker& n) { return NetEvent<ReadTag>(n, &Networker::OnRead); })
        .Property("OnClose", [](Networker& n) { return NetEvent<CloseTag>(n, &Networker::OnClose); })
        .Property("OnError", [](Networker& n) { return NetEvent<ErrorTag>(n, &Networker::OnError); });

    using Network::ByteBuffer;
    Bind<ByteBuffer>("Framework.Network.ByteBuffer").Factory([](std::nullptr_t) {
        return std::make_shared<ByteBuffer>(static_cast<const Bytes*>(nullptr));
    });
    using Network::Converter;
    Bind<Converter>("Framework.Network.Converter").Static("GetLittleEndian", [](double v) {
        return Converter::GetLittleEndian(v);
    });
    using B = Skynet::Bytes;
    Bind<Skynet::Crypt>("Skynet.Crypt")
        .Static("MD5", L::Overload<B(const B&, int, int)>(&Skynet::Crypt::MD5));

    // The Lua host: values at a dotted global path, and the shutdown notice.
    Bind<ILuaManager>("Framework.Lua.ILuaManager")
        .Method("Get", [](ILuaManager& m, const std::string& path) { return m.Get<L::Value>(path); })
        .Method("Set",
                [](ILuaManager& m, const std::string& key, const L::Value& value) { m.Set(key, value); })
        .Property("OnUninit", [](ILuaManager& m) { return UninitHandle{m.OnUninitShared()}; });
    Bind<LuaManager>("Framework.Lua.LuaManager")
        .Method("ContainsKey", [](LuaManager& m, const L::Value& key) { return m.ContainsKey(key); });
    Bind<UninitHandle>("Framework.Lua.ILuaManager.UninitEvent")
        .ByValue()
        .Method("Add",
                [](UninitHandle& h, L::Function fn) -> Engine::SubscriptionId {
                    auto e = h.event.lock();
                    if (!e) return 0;
                    return e->Subscribe([fn = std::move(fn)] {
                        if (fn.IsAlive()) fn.Action();
                    });
                })
        .Method("Remove",
                [](UninitHandle& h, Engine::SubscriptionId id) {
                    auto e = h.event.lock();
                    return e && e->Unsubscribe(id);
                })
        .Property("Count", [](const UninitHandle& h) -> std::size_t {
            auto e = h.event.lock();
            return e ? e->Count() : 0;
        });

    // Task groups: a node per level, and the queue's own steps.
    BindEventHandle<NodeDoneTag>("Framework.Thread.TaskNode.DoneEvent");
    Bind<TaskNode>("Framework.Thread.TaskNode")
        .Factory([](std::optional<L::Function> run, std::int32_t level) {
            return std::make_shared<TaskNode>(run ? RunActionOf(std::move(*run)) : TaskNode::RunAction{},
                                              level);
        })
        .Method("AddAction",
                [](TaskNode& n, L::Function action) { n.AddAction(RunActionOf(std::move(action))); })
        .Method("Start", &TaskNode::Start)
        .Method("Done", &TaskNode::Done)
        .Property("Level", &TaskNode::Level)
        .Property("Count", &TaskNode::Count)
        .Property("OnDone", [](TaskNode& n) {
            std::weak_ptr<TaskNode> weak = n.weak_from_this();
            return EventHandle<NodeDoneTag>{[weak]() -> Engine::Event<>* {
                auto p = weak.lock();
                return p ? &p->OnDone : nullptr;
            }};
        });
    Bind<TaskQueue>("Framework.Thread.TaskQueue")
        .Method("StartTask",
                [](TaskQueue& q, std::shared_ptr<TaskNode> task) { q.StartTask(std::move(task)); })
        .Method("Sort", &TaskQueue::Sort)
        .Method("RemoveAt", &TaskQueue::RemoveAt)
        .Method("NodeAt", &TaskQueue::NodeAt);

    // Routines: ThreadUtilitys.StartCoroutine(fn, ...) starts one on the
    // framework's host; the handle form (and the handle's own method) stops it.
    using Framework::Thread::ThreadUtilitys;
    Bind<ThreadUtilitys>("Framework.Thread.ThreadUtilitys")
        .Static(
            "StartCoroutine",
            [](L::Function fn, L::VarArgs args) {
                return ThreadUtilitys::StartCoroutine(RunLuaRoutine(std::move(fn), std::move(args.values)));
            })
        .Static("StartCoroutine",
                [](const Engine::Coroutine& handle) { ThreadUtilitys::StartCoroutine(handle); });
    Bind<Engine::Coroutine>("Engine.Coroutine").Method("StartCoroutine", [](const Engine::Coroutine& handle) {
        ThreadUtilitys::StartCoroutine(handle);
    });

    // Asynchronous file reads: the callback gets the contents on the main
    // thread, or nil and the error.
    using FH = Framework::IO::FileHelper;
    auto deliver = [](auto task, L::Function callback) {
        task.ContinueWith(
            [callback = std::move(callback)](auto done) {
                if (!callback.IsAlive()) return;
                if (done.IsCompletedSuccessfully()) {
                    auto result = done.Result();
                    callback.Action(std::string(result.begin(), result.end()));
                } else {
                    callback.Action(L::Value(), done.ErrorMessage());
                }
            },
            Engine::TaskContinuation::MainThread);
    };
    Bind<FH>("Framework.IO.FileHelper")
        .Static("AsyncReadBytes",
                [deliver](std::string path, L::Function callback) {
                    deliver(FH::AsyncReadBytes(std::move(path)), std::move(callback));
                })
        .Static("AsyncReadText", [deliver](std::string path, L::Function callback) {
            deliver(FH::AsyncReadText(std::move(path)), std::move(callback));
        });
    Bind<Updater::IUpdaterManager>("Framework.Updater.IUpdaterManager")
        .Method("CheckUpdateApp", &Updater::IUpdaterManager::CheckUpdateApp);

    BindEventHandle<CallTag>("Framework.Lua.LuaCallFunction.CallEvent");
    Bind<LuaCallFunction>("Framework.Lua.LuaCallFunction").Property("OnCall", [](LuaCallFunction& c) {
        Engine::Ref<LuaCallFunction> ref(&c);
        return EventHandle<CallTag>{[ref]() -> Engine::Event<>* {
            LuaCallFunction* p = ref.Get();
            return p ? &p->OnCall : nullptr;
        }};
    });
}

}  // namespace Framework::Lua::Bindings
