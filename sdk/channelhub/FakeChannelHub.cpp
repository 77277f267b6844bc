/*
 * Plays the channel plug-in from a JSON script. A call that has an answer queues it with the frame
 * number at which it falls due. At the end of a frame the main thread raises the frame count and
 * waits while the worker thread sends what is due as engine messages to the listener. Both threads
 * share the queue, the record of calls and the counters under one mutex. SetListener has to come
 * before the first answer falls due, because the worker reads the name only when it sends.
 */
#include "sdk/channelhub/FakeChannelHub.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeHook.h"
#include "engine/platform/Messages.h"
#include "sdk/SdkText.h"

namespace SDK::ChannelHub {

namespace {

// One scripted outcome. Only a successful login reads uid, userName and token; a failed init or
// login sends error.
struct Reply {
    bool ok = true;
    std::string error, uid, userName, token;
};

struct Event {
    int afterFrames = 0;
    std::string callback, body;
};

// A queued message. due is an absolute frame number, compared with State::frame, not a remaining
// count.
struct Pending {
    std::int64_t due = 0;
    std::string method, body;
};

// Makes a JSON string literal, quotes included. The writer escapes special characters, so script
// or order text can't break the body built around it.
std::string Quote(const std::string& s) {
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
    return b.GetString();
}

// Joins the fields into a flat JSON object whose values are all strings. A length above 1 means a
// field already follows the brace, so the comma goes before the second and later fields; an empty
// list gives {}.
std::string Object(std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string out = "{";
    for (const auto& [k, v] : fields)
        out += (out.size() > 1 ? "," : "") + Quote(k) + ":" + Quote(v);
    return out + "}";
}

std::string Field(const std::optional<std::string>& v) {
    return v ? "\"" + *v + "\"" : "unset";
}

}  // namespace

// The script settings are written before the worker starts and only read afterwards, so the
// methods use them without the lock.
struct FakeChannelHub::State {
    // Script.
    int delay = 2;
    Reply init, login, logout;
    std::vector<std::string> pays = {"ok"};
    bool hasExitDialog = false;
    bool exitConfirm = true;
    std::vector<Event> events;

    // Run state; the worker and the main thread share it under the lock.
    mutable std::mutex mutex;
    // Serves both directions: the worker waits for a new frame, Tick waits for the worker.
    // notify_one could wake the wrong waiter, hence notify_all.
    std::condition_variable cv;
    std::string listener;
    std::vector<Pending> pending;
    std::vector<PluginCall> calls;
    std::size_t payCount = 0;
    std::int64_t frame = 0;    // frames ticked by the main thread
    std::int64_t handled = 0;  // frames whose due answers the worker has sent
    bool stop = false;
    std::thread worker;
    // On the runtime it was made under, for its life (it does not follow a new one).
    std::optional<Engine::RuntimeHook> tick;

    // Worker loop: sleeps until there is a frame it has not handled, takes out what is due, sends
    // it, then publishes that frame as handled. A stop request ends it, and answers still queued
    // are dropped.
    void Work() {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [&] { return stop || handled < frame; });
            if (stop) return;
            const std::int64_t now = frame;
            std::vector<Pending> due;
            // Items leave in queue order, so messages due in the same frame go out in the order
            // they were scheduled.
            for (auto it = pending.begin(); it != pending.end();) {
                if (it->due <= now) {
                    due.push_back(std::move(*it));
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
            // Copied under the lock, since SetListener may replace the name during the sending,
            // which runs unlocked so that other calls can still record and queue.
            const std::string target = listener;
            lock.unlock();
            for (const auto& p : due)
                Engine::Messages::Send(target, p.method, p.body);
            lock.lock();
            // Stores the frame this pass began with. If frame has moved on since, the wait
            // condition holds again and another pass follows.
            handled = now;
            cv.notify_all();
        }
    }

    // Main thread, once per frame: the worker sends what is due before this
    // returns, so an answer is delivered in the next frame's drain.
    void Tick() {
        std::unique_lock lock(mutex);
        ++frame;
        cv.notify_all();
        const std::int64_t now = frame;
        // Waiting releases the lock, which the worker needs for its pass. stop is in the condition
        // because a stopped worker no longer advances handled, and the main thread would wait for
        // ever.
        cv.wait(lock, [&] { return stop || handled >= now; });
    }
};

namespace {

// Reads a reply on top of its defaults: a missing object returns def, and a missing field keeps
// its value from def. A login of { "ok": false } thus still carries the default error text.
Reply ReadReply(const rapidjson::Value& doc, const char* name, Reply def) {
    auto it = doc.FindMember(name);
    if (it == doc.MemberEnd()) return def;
    if (!it->value.IsObject()) throw std::runtime_error(std::string("\"") + name + "\" must be an object");
    Reply r = def;
    const auto& o = it->value;
    auto text = [&](const char* key, std::string& out) {
        auto m = o.FindMember(key);
        if (m == o.MemberEnd()) return;
        if (!m->value.IsString())
            throw std::runtime_error(std::string("\"") + name + "." + key + "\" must be a string");
        out = m->value.GetString();
    };
    if (auto m = o.FindMember("ok"); m != o.MemberEnd()) {
        if (!m->value.IsBool())
            throw std::runtime_error(std::string("\"") + name + ".ok\" must be true or false");
        r.ok = m->value.GetBool();
    }
    text("error", r.error);
    text("uid", r.uid);
    text("userName", r.userName);
    text("token", r.token);
    return r;
}

}  // namespace

namespace {

// Sets the defaults, then lets the script override them. Checks run as fields are read, so a throw
// can leave the state half filled; both callers then discard it.
void ParseScript(FakeChannelHub::State& s, const std::string& scriptJson) {
    s.login = Reply{true, "", "10001", "player", "token-10001"};
    s.init.error = "初始化失败";
    s.login.error = "登录失败";
    rapidjson::Document doc;
    doc.Parse(scriptJson.c_str(), scriptJson.size());
    if (doc.HasParseError())
        throw std::runtime_error(std::string("the answer script is not valid JSON: ") +
                                 rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                                 std::to_string(doc.GetErrorOffset()));
    if (!doc.IsObject()) throw std::runtime_error("the answer script must be one JSON object");
    for (auto& m : doc.GetObject()) {
        std::string k = m.name.GetString();
        static const char* const keys[] = {"delayFrames", "init",          "login", "logout",
                                           "pay",         "hasExitDialog", "exit",  "events"};
        bool known = false;
        for (const char* key : keys)
            known = known || k == key;
        if (!known) throw std::runtime_error("the answer script has an unknown key \"" + k + "\"");
    }
    if (auto it = doc.FindMember("delayFrames"); it != doc.MemberEnd()) {
        // IsInt also refuses a number written with a fraction, such as 2.0.
        if (!it->value.IsInt() || it->value.GetInt() < 1 || it->value.GetInt() > 10000)
            throw std::runtime_error("\"delayFrames\" must be a whole number from 1 to 10000");
        s.delay = it->value.GetInt();
    }
    s.init = ReadReply(doc, "init", s.init);
    s.login = ReadReply(doc, "login", s.login);
    s.logout = ReadReply(doc, "logout", s.logout);
    if (auto it = doc.FindMember("pay"); it != doc.MemberEnd()) {
        if (!it->value.IsArray() || it->value.Empty())
            throw std::runtime_error("\"pay\" must be a list of \"ok\", \"failed\" or \"cancelled\"");
        // The list replaces the default. It can't end up empty, as an empty array was refused
        // above; Pay relies on that to find a last entry.
        s.pays.clear();
        for (auto& v : it->value.GetArray()) {
            std::string p = v.IsString() ? v.GetString() : "";
            if (p != "ok" && p != "failed" && p != "cancelled")
                throw std::runtime_error("\"pay\" must be a list of \"ok\", \"failed\" or \"cancelled\"");
            s.pays.push_back(p);
        }
    }
    if (auto it = doc.FindMember("hasExitDialog"); it != doc.MemberEnd()) {
        if (!it->value.IsBool()) throw std::runtime_error("\"hasExitDialog\" must be true or false");
        s.hasExitDialog = it->value.GetBool();
    }
    if (auto it = doc.FindMember("exit"); it != doc.MemberEnd()) {
        auto c = it->value.IsObject() ? it->value.FindMember("confirm") : it->value.MemberEnd();
        if (!it->value.IsObject() || c == it->value.MemberEnd() || !c->value.IsBool())
            throw std::runtime_error("\"exit\" must be { \"confirm\": true or false }");
        s.exitConfirm = c->value.GetBool();
    }
    if (auto it = doc.FindMember("events"); it != doc.MemberEnd()) {
        if (!it->value.IsArray()) throw std::runtime_error("\"events\" must be a list");
        for (auto& e : it->value.GetArray()) {
            if (!e.IsObject()) throw std::runtime_error("each of \"events\" must be an object");
            Event ev;
            auto a = e.FindMember("afterFrames");
            auto c = e.FindMember("callback");
            if (a == e.MemberEnd() || !a->value.IsInt() || a->value.GetInt() < 1 ||
                a->value.GetInt() > 100000)
                throw std::runtime_error("each event needs \"afterFrames\", a whole number from 1 to 100000");
            if (c == e.MemberEnd() || !c->value.IsString())
                throw std::runtime_error("each event needs a \"callback\" text");
            ev.afterFrames = a->value.GetInt();
            ev.callback = c->value.GetString();
            // A missing body becomes an empty object, a string is sent unquoted and unparsed, and
            // another JSON value is written back as compact text.
            ev.body = "{}";
            if (auto b = e.FindMember("body"); b != e.MemberEnd()) {
                if (b->value.IsString()) {
                    ev.body = b->value.GetString();
                } else {
                    rapidjson::StringBuffer buf;
                    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
                    b->value.Accept(w);
                    ev.body = buf.GetString();
                }
            }
            s.events.push_back(std::move(ev));
        }
    }
}

}  // namespace

void FakeChannelHub::CheckScript(const std::string& scriptJson) {
    State s;
    ParseScript(s, scriptJson);
}

// Parsing comes first, so a bad script throws before the worker exists. The thread holds a raw
// pointer to the state, which stays valid because the destructor joins it first.
FakeChannelHub::FakeChannelHub(const std::string& scriptJson) : _state(std::make_shared<State>()) {
    State& s = *_state;
    ParseScript(s, scriptJson);
    s.worker = std::thread([state = _state.get()] { state->Work(); });
    // The state owns the hook and the hook holds this callback, so a shared pointer here would
    // keep the state alive through itself.
    std::weak_ptr<State> weak = _state;
    s.tick.emplace(&Engine::Runtime::OnEndOfFrame, [weak] {
        if (auto st = weak.lock()) st->Tick();
    });
    if (!s.tick->Attach())
        Engine::Console::LogWarning("channel hub stand-in made without a runtime: it will never answer");
}

// The hook comes off first, then the worker is stopped and joined. The join must precede the end
// of State, since destroying a joinable std::thread terminates the program.
FakeChannelHub::~FakeChannelHub() {
    State& s = *_state;
    s.tick.reset();  // off its runtime, if that one is still current and still holds it
    {
        // Set under the lock, so the worker can't miss it between testing its condition and going
        // to sleep.
        std::lock_guard lock(s.mutex);
        s.stop = true;
    }
    s.cv.notify_all();
    if (s.worker.joinable()) s.worker.join();
}

// Logs the call, then stores it. Callers pass 0 as order; the real number is set under the lock
// from the list's length, so the first call gets 1.
void FakeChannelHub::Record(PluginCall call) {
    std::string line = "[ChannelHub] " + call.name;
    if (call.orderInfo)
        line +=
            " goodsID=" + Field(call.orderInfo->goodsID) + " cpOrderID=" + Field(call.orderInfo->cpOrderID) +
            " amount=" + NumberText(call.orderInfo->amount) + " price=" + NumberText(call.orderInfo->price) +
            " count=" + std::to_string(call.orderInfo->count);
    if (call.role)
        line += " gameRoleID=" + Field(call.role->gameRoleID) +
                " gameRoleLevel=" + Field(call.role->gameRoleLevel) +
                " serverID=" + Field(call.role->serverID);
    Engine::Console::Log(line);
    std::lock_guard lock(_state->mutex);
    call.order = static_cast<int>(_state->calls.size()) + 1;
    _state->calls.push_back(std::move(call));
}

// Queues a message relative to the frames ticked so far: after 5 ticks, a delay of 2 gives due 7,
// and the worker sends it during the seventh tick.
void FakeChannelHub::Answer(int afterFrames, std::string method, std::string body) {
    std::lock_guard lock(_state->mutex);
    _state->pending.push_back(Pending{_state->frame + afterFrames, std::move(method), std::move(body)});
}

void FakeChannelHub::SetListener(const std::string& objectName) {
    Record({0, "SetListener", {}, {}});
    std::lock_guard lock(_state->mutex);
    _state->listener = objectName;
}

// On success the scripted events are queued with the answer. With a delay of 2, an event after 10
// frames falls due 12 ticks from this call. A failed init queues no events; another successful
// call queues them again.
void FakeChannelHub::InitSDK() {
    Record({0, "InitSDK", {}, {}});
    const State& s = *_state;
    if (!s.init.ok) {
        Answer(s.delay, Callback::InitFailed, Object({{"error", s.init.error}}));
        return;
    }
    Answer(s.delay, Callback::InitSuccess, "{}");
    for (const auto& e : s.events)
        Answer(s.delay + e.afterFrames, e.callback, e.body);
}

void FakeChannelHub::Login() {
    Record({0, "Login", {}, {}});
    const Reply& r = _state->login;
    if (r.ok)
        Answer(_state->delay, Callback::LoginSuccess,
               Object({{"uid", r.uid}, {"userName", r.userName}, {"token", r.token}}));
    else
        Answer(_state->delay, Callback::LoginFailed, Object({{"error", r.error}}));
}

// A scripted logout that is not ok gets no answer, and its error text is not sent.
void FakeChannelHub::Logout() {
    Record({0, "Logout", {}, {}});
    if (_state->logout.ok) Answer(_state->delay, Callback::LogoutSuccess, "{}");
}

void FakeChannelHub::Pay(const OrderInfo& order, const GameRoleInfo& role) {
    Record({0, "Pay", role, order});
    State& s = *_state;
    std::string outcome;
    {
        std::lock_guard lock(s.mutex);
        // The index stops at the last entry: with ok and failed scripted, payments 1, 2 and 3 give
        // ok, failed and failed.
        outcome = s.pays[std::min(s.payCount, s.pays.size() - 1)];
        ++s.payCount;
    }
    std::string body = Object({{"orderID", "hub-" + std::to_string(s.payCount)},
                               {"cpOrderID", order.cpOrderID.value_or("")},
                               {"extraParams", order.extrasParams.value_or("")}});
    const char* method = outcome == "ok"       ? Callback::PaySuccess
                         : outcome == "failed" ? Callback::PayFailed
                                               : Callback::PayCancel;
    Answer(s.delay, method, std::move(body));
}

void FakeChannelHub::CreateRole(const GameRoleInfo& role) {
    Record({0, "CreateRole", role, {}});
}

void FakeChannelHub::EnterGame(const GameRoleInfo& role) {
    Record({0, "EnterGame", role, {}});
}

void FakeChannelHub::UpdateRole(const GameRoleInfo& role) {
    Record({0, "UpdateRole", role, {}});
}

bool FakeChannelHub::IsChannelHasExitDialog() {
    Record({0, "IsChannelHasExitDialog", {}, {}});
    return _state->hasExitDialog;
}

// When exitConfirm is false the call is recorded but no exit callback follows.
void FakeChannelHub::Exit() {
    Record({0, "Exit", {}, {}});
    if (_state->exitConfirm) Answer(_state->delay, Callback::ExitSuccess, "{}");
}

void FakeChannelHub::ExitGame() {
    Record({0, "ExitGame", {}, {}});
    Engine::Application::Quit(0);
}

std::vector<PluginCall> FakeChannelHub::Calls() const {
    std::lock_guard lock(_state->mutex);
    return _state->calls;
}

std::size_t FakeChannelHub::PendingAnswers() const {
    std::lock_guard lock(_state->mutex);
    return _state->pending.size();
}

}  // namespace SDK::ChannelHub
