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
#include "framework/lua/LuaBound.h"
#include "framework/lua/LuaCallFunction.h"
#include "framework/lua/LuaManager.h"
#include "framework/lua/LuaRoutine.h"
#include "framework/lua/ScriptEvents.h"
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

// Empty types that keep the event handles apart at compile time. CloseTag, CallTag and NodeDoneTag
// all go with events that pass no arguments, so without a tag their ScriptEvent types would be one
// and the same and could not be bound under three script names.
struct ConnectedTag {};
struct ReadTag {};
struct CloseTag {};
struct ErrorTag {};
struct CallTag {};
struct NodeDoneTag {};

// A Lua run action: it gets a `done` function to call once its work is over.
TaskNode::RunAction RunActionOf(L::Function action) {
    // An empty function gives an empty RunAction, not a wrapper around nothing. The TaskNode
    // factory below uses the same empty value when it gets no run function.
    if (action.IsEmpty()) return {};
    return [action = std::move(action)](TaskNode::DoneAction done) {
        // `action` is captured by value and not moved from here, so the same action can be run
        // again. `done` belongs to this one call and is moved into a std::function<void()>, the
        // form in which it is handed to Lua.
        CallIfAlive(action, std::function<void()>(std::move(done)));
    };
}

// Callers write Tag alone; A... is deduced from the member pointer. NetEvent<ConnectedTag>(n,
// &Networker::OnConnected) yields ScriptEvent<ConnectedTag, bool>, which has to match the type
// given to BindScriptEvent in BindEvents, or the property would return a type other than the one
// bound there.
template <typename Tag, typename... A>
ScriptEvent<Tag, A...> NetEvent(Network::Networker& n, Engine::Event<A...> Network::Networker::*member) {
    // The handle holds no strong reference, so a script that stores `net.OnRead` does not keep the
    // connection alive. weak_from_this needs an object already owned by a shared_ptr; both
    // constructor forms go through ScriptNetworker, which returns one.
    std::weak_ptr<Network::Networker> weak = n.weak_from_this();
    return {[weak, member]() -> Engine::Event<A...>* {
        // The event is looked up anew whenever this function is called. Once the connection is
        // gone the lock fails and null comes back in place of the event.
        auto p = weak.lock();
        return p ? &((*p).*member) : nullptr;
    }};
}

// The manager's shutdown notice: Add(fn) gives an id for Remove.
struct UninitHandle {
    // Weak, so a handle kept in a script variable does not hold the event beyond its owner. The
    // methods bound in BindEvents lock it before they use it.
    std::weak_ptr<UninitEvent> event;
};

// A connection made by a script. It outlives the script's references while it
// is open, but not the Lua state its handlers live in: it ends when the Lua
// manager closes that state.
std::shared_ptr<Network::Networker> ScriptNetworker(std::string host, int port,
                                                    Network::Networker::ErrorHandler onError) {
    using Network::Networker;
    auto* lua = Core::Services::GetService<ILuaManager>();
    // With no Lua manager there is no shutdown notice to follow, so the connection is a plain
    // shared object with no subscription to undo.
    if (!lua) return std::make_shared<Networker>(std::move(host), port, std::move(onError));
    std::weak_ptr<UninitEvent> event = lua->OnUninitShared();
    // The id is known only after Subscribe returns, yet the deleter that needs it is built
    // earlier. The deleter and the handler therefore share this heap cell, which holds 0 until the
    // assignment below fills it.
    auto id = std::make_shared<Engine::SubscriptionId>(0);
    // make_shared takes no custom deleter, hence the explicit new. The deleter ties the
    // subscription to the connection's life: when the last reference goes, the handler is taken
    // off the uninit event, so opening and dropping many connections leaves no stale handlers
    // behind.
    std::shared_ptr<Networker> net(new Networker(std::move(host), port, std::move(onError)),
                                   [event, id](Networker* n) {
                                       delete n;
                                       // The event may be gone before the connection is, so it is
                                       // locked first and skipped when the lock fails.
                                       if (auto e = event.lock()) e->Unsubscribe(*id);
                                   });
    // A strong capture in the handler would make the subscription own the connection, and the
    // deleter that removes the subscription could not run while the handler stayed in place.
    std::weak_ptr<Networker> weak = net;
    *id = lua->OnUninit().Subscribe([weak, event, id] {
        // `n` keeps the connection alive during Abandon and is released at the end of this
        // statement. If it was the last reference, the deleter runs right then and unsubscribes,
        // and the next line repeats the call with the same id.
        if (auto n = weak.lock()) n->Abandon();
        if (auto e = event.lock()) e->Unsubscribe(*id);
    });
    return net;
}

}  // namespace

void BindEvents() {
    using Network::Bytes;
    using Network::Networker;
    // The argument types given to these four calls are part of the handle types that NetEvent
    // returns. A change to the signature of a Networker event has to be repeated here.
    BindScriptEvent<ConnectedTag, bool>("Framework.Network.Networker.ConnectedEvent",
                                        "fn: fun(connected: boolean)");
    BindScriptEvent<ReadTag, const Bytes&>("Framework.Network.Networker.ReadEvent",
                                           "fn: fun(message: string)");
    BindScriptEvent<CloseTag>("Framework.Network.Networker.CloseEvent", "fn: fun()");
    BindScriptEvent<ErrorTag, const std::string&>("Framework.Network.Networker.ErrorEvent",
                                                  "fn: fun(error: string)");
    Bind<Networker>("Framework.Network.Networker")
        .Factory([](std::string host, int port) { return ScriptNetworker(std::move(host), port, {}); },
                 "host, port", "A connection to a host and port, calling back on errors if given.")
        .Factory(
            [](std::string host, int port, L::Function onError) {
                Networker::ErrorHandler handler;
                // An empty onError leaves `handler` empty, just as in the two-argument form, so
                // the connection sees no difference between the two.
                if (!onError.IsEmpty())
                    handler = [fn = std::move(onError)](const std::string& message) {
                        CallIfAlive(fn, message);
                    };
                return ScriptNetworker(std::move(host), port, std::move(handler));
            },
            "host, port, onError: fun(error: string)", "")
        .Property(
            "OnConnected", [](Networker& n) { return NetEvent<ConnectedTag>(n, &Networker::OnConnected); },
            "Raised when it connects.")
        .Property(
            "OnRead", [](Networker& n) { return NetEvent<ReadTag>(n, &Networker::OnRead); },
            "Raised with each message read.")
        .Property(
            "OnClose", [](Networker& n) { return NetEvent<CloseTag>(n, &Networker::OnClose); },
            "Raised when the connection closes.")
        .Property(
            "OnError", [](Networker& n) { return NetEvent<ErrorTag>(n, &Networker::OnError); },
            "Raised with an error text.");

    using Network::ByteBuffer;
    // Accepts nil as the argument. The cast picks the constructor taking a Bytes pointer; a bare
    // nullptr would pass through make_shared as std::nullptr_t and leave the choice to overload
    // resolution.
    Bind<ByteBuffer>("Framework.Network.ByteBuffer")
        .Factory(
            [](std::nullptr_t) { return std::make_shared<ByteBuffer>(static_cast<const Bytes*>(nullptr)); },
            "data", "");
    using Network::Converter;
    Bind<Converter>("Framework.Network.Converter")
        .Static(
            "GetLittleEndian", [](double v) { return Converter::GetLittleEndian(v); }, "value", "");
    using B = Skynet::Bytes;
    // The address of an overloaded function is ambiguous by itself; Overload names the signature
    // with data, offset and count.
    Bind<Skynet::Crypt>("Skynet.Crypt")
        .Static("MD5", L::Overload<B(const B&, int, int)>(&Skynet::Crypt::MD5), "data, offset, count",
                "MD5 digest of data, or of count bytes from an offset.");

    // The Lua host: values at a dotted global path, and the shutdown notice.
    Bind<ILuaManager>("Framework.Lua.ILuaManager")
        .Method(
            "Get", [](ILuaManager& m, const std::string& path) { return m.Get<L::Value>(path); }, "path",
            "The value at a dotted global path.")
        .Method(
            "Set", [](ILuaManager& m, const std::string& key, const L::Value& value) { m.Set(key, value); },
            "key, value", "Sets the value at a dotted global path.")
        .Property(
            "OnUninit", [](ILuaManager& m) { return UninitHandle{m.OnUninitShared()}; },
            "Called when the state closes.");
    Bind<LuaManager>("Framework.Lua.LuaManager")
        .Method(
            "ContainsKey", [](LuaManager& m, const L::Value& key) { return m.ContainsKey(key); }, "key",
            "Whether a global of that name is set.");
    Bind<UninitHandle>("Framework.Lua.ILuaManager.UninitEvent")
        .Summary("Handlers called when the state closes.")
        .ByValue()
        .Method(
            "Add",
            [](UninitHandle& h, L::Function fn) -> Engine::SubscriptionId {
                // The lock keeps the event alive through Subscribe. If the event has already gone,
                // the function is dropped and the script gets 0 as the id.
                auto e = h.event.lock();
                if (!e) return 0;
                return e->Subscribe([fn = std::move(fn)] { CallIfAlive(fn); });
            },
            "fn: fun()", "Adds a handler; returns its id.")
        .Method(
            "Remove",
            [](UninitHandle& h, Engine::SubscriptionId id) {
                auto e = h.event.lock();
                // With the event gone this gives false without calling Unsubscribe, so a late
                // Remove is harmless.
                return e && e->Unsubscribe(id);
            },
            "id", "Removes a handler by id.")
        .Property(
            "Count",
            [](const UninitHandle& h) -> std::size_t {
                auto e = h.event.lock();
                return e ? e->Count() : 0;
            },
            "Number of handlers.");

    // Task groups: a node per level, and the queue's own steps.
    BindScriptEvent<NodeDoneTag>("Framework.Thread.TaskNode.DoneEvent", "fn: fun()");
    Bind<TaskNode>("Framework.Thread.TaskNode")
        .Summary("A task of a task queue.")
        .Factory(
            [](std::optional<L::Function> run, std::int32_t level) {
                // An absent `run` still allows a level to be given: with nil and 2 the node has
                // level 2 and an empty run action.
                return std::make_shared<TaskNode>(run ? RunActionOf(std::move(*run)) : TaskNode::RunAction{},
                                                  level);
            },
            "run, level", "A task running a function at a priority level.")
        .Method(
            "AddAction", [](TaskNode& n, L::Function action) { n.AddAction(RunActionOf(std::move(action))); },
            "action", "Adds an action to run.")
        .Method("Start", &TaskNode::Start, "Runs the task.")
        .Method("Done", &TaskNode::Done, "Raises OnDone when no action is left.")
        .Property("Level", &TaskNode::Level, "Priority level.")
        .Property("Count", &TaskNode::Count, "Number of actions.")
        .Property(
            "OnDone",
            [](TaskNode& n) {
                // The same weak lookup as NetEvent, written out because that helper takes members
                // of Networker only.
                std::weak_ptr<TaskNode> weak = n.weak_from_this();
                return ScriptEvent<NodeDoneTag>{[weak]() -> Engine::Event<>* {
                    auto p = weak.lock();
                    return p ? &p->OnDone : nullptr;
                }};
            },
            "Raised when the task is done.");
    Bind<TaskQueue>("Framework.Thread.TaskQueue")
        .Method(
            "StartTask", [](TaskQueue& q, std::shared_ptr<TaskNode> task) { q.StartTask(std::move(task)); },
            "task", "Runs one task.")
        .Method("Sort", &TaskQueue::Sort, "Orders the tasks by level.")
        .Method("RemoveAt", &TaskQueue::RemoveAt, "task", "Removes a task.")
        .Method("NodeAt", &TaskQueue::NodeAt, "level", "The first task at a level.");

    // Routines: ThreadUtilitys.StartCoroutine(fn, ...) starts one on the
    // framework's host; the handle form (and the handle's own method) stops it.
    using Framework::Thread::ThreadUtilitys;
    Bind<ThreadUtilitys>("Framework.Thread.ThreadUtilitys")
        .Static(
            "StartCoroutine",
            [](L::Function fn, L::VarArgs args) {
                // The script's extra arguments arrive in `args.values` and are moved into the
                // routine with the function. RunLuaRoutine turns the pair into something the
                // native StartCoroutine accepts, so this form ends in the same call as the handle
                // forms.
                return ThreadUtilitys::StartCoroutine(RunLuaRoutine(std::move(fn), std::move(args.values)));
            },
            "fn", "Starts a routine from a function and arguments, or an existing routine.")
        .Static(
            "StartCoroutine", [](const Engine::Coroutine& handle) { ThreadUtilitys::StartCoroutine(handle); },
            "handle", "");
    Bind<Engine::Coroutine>("Engine.Coroutine")
        .Method(
            "StartCoroutine", [](const Engine::Coroutine& handle) { ThreadUtilitys::StartCoroutine(handle); },
            "Starts a routine from a function.");

    // Asynchronous file reads: the callback gets the contents on the main
    // thread, or nil and the error.
    using FH = Framework::IO::FileHelper;
    // Generic over the task type, so one lambda serves both the byte and the text read. It needs a
    // result with begin() and end(), which is copied into a std::string; that type carries zero
    // bytes unharmed, so binary content reaches Lua whole.
    auto deliver = [](auto task, L::Function callback) {
        task.ContinueWith(
            [callback = std::move(callback)](auto done) {
                // The result is read only after success is confirmed; any other outcome takes the
                // error branch, so the script gets its callback either way while its state lives.
                if (done.IsCompletedSuccessfully()) {
                    auto result = done.Result();
                    CallIfAlive(callback, std::string(result.begin(), result.end()));
                } else {
                    // The empty value fills the first argument so that the error stays second:
                    // success calls callback(contents), failure calls callback(nil, message).
                    CallIfAlive(callback, L::Value(), done.ErrorMessage());
                }
            },
            Engine::TaskContinuation::MainThread);
    };
    Bind<FH>("Framework.IO.FileHelper")
        .Static(
            "AsyncReadBytes",
            [deliver](std::string path, L::Function callback) {
                deliver(FH::AsyncReadBytes(std::move(path)), std::move(callback));
            },
            "path, callback: fun(bytes: string?, error: string?)",
            "Reads a file's bytes and calls back with them (nil and the error when it fails).")
        .Static(
            "AsyncReadText",
            [deliver](std::string path, L::Function callback) {
                deliver(FH::AsyncReadText(std::move(path)), std::move(callback));
            },
            "path, callback: fun(text: string?, error: string?)",
            "Reads a file's text and calls back with it (nil and the error when it fails).");
    Bind<Updater::IUpdaterManager>("Framework.Updater.IUpdaterManager")
        .Method("CheckUpdateApp", &Updater::IUpdaterManager::CheckUpdateApp,
                "Whether the installed app is older than the content server's version (a blocking request).");

    BindScriptEvent<CallTag>("Framework.Lua.LuaCallFunction.CallEvent", "fn: fun()");
    Bind<LuaCallFunction>("Framework.Lua.LuaCallFunction")
        .Property(
            "OnCall",
            [](LuaCallFunction& c) {
                // The lambda captures the Ref and not the address of `c`, because the script may
                // use the handle after this getter has returned. Get is asked again at each
                // lookup, and a null answer is passed on as no event.
                Engine::Ref<LuaCallFunction> ref(&c);
                return ScriptEvent<CallTag>{[ref]() -> Engine::Event<>* {
                    LuaCallFunction* p = ref.Get();
                    return p ? &p->OnCall : nullptr;
                }};
            },
            "Raised with each call.");
}

}  // namespace Framework::Lua::Bindings
