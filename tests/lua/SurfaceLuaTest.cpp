// The connection and byte helpers and the Lua host from Lua: the Networker
// constructor with its error handler and its four events against a real
// loopback socket, ByteBuffer(nil), Converter.GetLittleEndian of a double,
// Crypt.MD5 of a range, ILuaManager Get/Set, LuaManager.ContainsKey, OnUninit
// and LuaCallFunction.OnCall.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "framework/core/Global.h"
#include "framework/lua/LuaCallFunction.h"
#include "framework/network/Crypt.h"
#include "framework/network/Networker.h"
#include "tests/lua/LuaHostFixture.h"
#include "tests/support/FrameDriver.h"

using namespace LuaHostTest;

namespace {

// Exercises framework objects as scripts use them: connections, byte helpers, the Lua host, task
// queues, file reads and coroutines. Much of this finishes after the starting chunk has returned,
// so the scripts record what happened in Lua globals, and Until steps the runtime until an
// expression over those globals becomes true. The socket tests pair a script's Networker with a
// plain loopback server on its own thread and pass the port through a global. There the order of
// closing and joining matters, because the server threads block on the socket.
class SurfaceLuaTest : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        Started();
    }
    // The condition is a Lua expression, evaluated again as the runtime steps, and its result is
    // read as a boolean. Write it so that it yields true or false from the start: a global that is
    // still nil needs a comparison such as connected == true.
    bool Until(const std::string& condition) {
        return TestSupport::StepUntil(*_runtime, [&] { return Eval("return " + condition).AsBool(); });
    }
};

// A loopback port where nothing listens (bound, then closed).
int ClosedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port field is zero from the initialisation above, so the kernel picks a free port, and
    // getsockname then reads back which one.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    // The socket never listened, and once it is closed a connection attempt to the port is
    // refused.
    close(s);
    return ntohs(a.sin_port);
}

TEST_F(SurfaceLuaTest, TheConstructorsErrorHandlerAndTheFourEventsReachTheScript) {
    _lua->Set("port", ClosedPort());
    // The handler given to the constructor and the one added to OnError are separate
    // subscriptions, and one failure must reach both. The handlers append to seen in the order
    // they run.
    _lua->DoString(R"LUA(
        seen = {}
        local function note(s) seen[#seen + 1] = s end
        net = Framework.Network.Networker("127.0.0.1", port, function(message) note("ctor error") end)
        net.OnError:Add(function(message) note("event error") end)
        local id = net.OnConnected:Add(function(ok) note("connected " .. tostring(ok)) end)
        assert(net.OnConnected.Count == 1)
        net.OnClose:Add(function() note("closed") end)
        net.OnRead:Add(function(bytes) note("read") end)
        net:Connect(nil, nil, nil, nil)
    )LUA");
    // A refused connection still ends with OnClose, so "closed" as the last entry means the whole
    // sequence has arrived. The order of the earlier entries is left open, which is why they are
    // searched for one by one.
    ASSERT_TRUE(Until("#seen >= 3 and seen[#seen] == 'closed'"))
        << Eval("return table.concat(seen, ',')").AsString();
    const std::string seen = Eval("return table.concat(seen, ',')").AsString();
    EXPECT_NE(seen.find("ctor error"), std::string::npos) << seen;
    EXPECT_NE(seen.find("event error"), std::string::npos) << seen;
    EXPECT_NE(seen.find("connected false"), std::string::npos) << seen;

    // A server that echoes once: the read event gets the bytes.
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &n);
    // Listening starts before the script connects, so the kernel can queue the connection even if
    // the thread has not reached accept yet.
    listen(server, 1);
    // Serves one client: it waits for the connection, sends back what a single read returned, and
    // closes.
    std::thread echo([server] {
        int c = accept(server, nullptr, nullptr);
        char buf[16];
        ssize_t got = read(c, buf, sizeof buf);
        if (got > 0) (void)!write(c, buf, static_cast<std::size_t>(got));
        close(c);
    });
    _lua->Set("port", static_cast<int>(ntohs(a.sin_port)));
    // The write waits for OnConnected to report success. The bytes are appended, not assigned,
    // because TCP may deliver "ping" in pieces.
    _lua->DoString(R"LUA(
        got = ""
        echoNet = Framework.Network.Networker("127.0.0.1", port)
        echoNet.OnConnected:Add(function(ok) if ok then echoNet:Write("ping") end end)
        echoNet.OnRead:Add(function(bytes) got = got .. bytes end)
        echoNet:Connect(nil, nil, nil, nil)
    )LUA");
    EXPECT_TRUE(Until("got == 'ping'"));
    _lua->DoString("echoNet:Close()");
    // The thread is joined before the listening socket is closed, so accept never works on a
    // descriptor that is already gone.
    echo.join();
    close(server);
}

TEST_F(SurfaceLuaTest, AConnectionTheScriptNoLongerHoldsKeepsDeliveringUntilCloseAll) {
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &n);
    listen(server, 1);
    // Holds back the peer's write until the test has collected garbage, so "late" can only arrive
    // when the script has already let go of the connection.
    std::promise<void> go;
    std::string heard;
    bool orderly = false;
    // The future is moved into the thread's own capture. heard and orderly are written by this
    // thread and read by the test only after join, so they need no lock.
    std::thread peer([&, ready = go.get_future()] {
        int c = accept(server, nullptr, nullptr);
        ready.wait();
        (void)!write(c, "late", 4);
        char buf[64];
        for (;;) {
            ssize_t got = read(c, buf, sizeof buf);
            if (got <= 0) {
                // A read of 0 means the other side shut the link down properly, while a negative
                // result is an error such as a reset.
                orderly = got == 0;
                break;
            }
            heard.append(buf, static_cast<std::size_t>(got));
        }
        close(c);
    });
    _lua->Set("port", static_cast<int>(ntohs(a.sin_port)));
    // net is local to the do block, so after it only the handlers refer to the connection.
    // connected starts as false because Until reads it directly as a boolean.
    _lua->DoString(R"LUA(
        got, connected = "", false
        do
            local net = Framework.Network.Networker("127.0.0.1", port)
            net.OnConnected:Add(function(ok) connected = ok; if ok then net:Write("hello") end end)
            net.OnRead:Add(function(bytes) got = got .. bytes end)
            net:Connect(nil, nil, nil, nil)
        end
    )LUA");
    ASSERT_TRUE(Until("connected"));
    // Nothing in Lua holds the connection any more, and a full collection runs.
    _lua->DoString("collectgarbage() collectgarbage()");
    // The count is still one after the collection, so an open connection does not depend on a Lua
    // reference to stay alive.
    EXPECT_EQ(Framework::Network::Networker::OpenCount(), 1u);
    go.set_value();
    EXPECT_TRUE(Until("got == 'late'")) << "the echo is delivered, not dropped";
    // This has to come before the join: the peer keeps reading until the link ends, so joining
    // first would wait forever.
    Framework::Network::Networker::CloseAll();
    peer.join();
    close(server);
    EXPECT_TRUE(orderly) << "the link ends with an orderly close";
    // The peer collected everything up to the end of the stream, so "hello" also shows that
    // nothing else was sent.
    EXPECT_EQ(heard, "hello");
    EXPECT_EQ(Framework::Network::Networker::OpenCount(), 0u);
}

TEST_F(SurfaceLuaTest, ClosingTheLuaStateEndsTheConnectionsItsScriptsMade) {
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &n);
    listen(server, 1);
    bool orderly = false;
    std::thread peer([&] {
        int c = accept(server, nullptr, nullptr);
        char buf[64];
        ssize_t got = 0;
        // Discards whatever arrives. The loop is left only when the link closes or fails, and got
        // then tells which.
        while ((got = read(c, buf, sizeof buf)) > 0) {
        }
        orderly = got == 0;
        close(c);
    });
    _lua->Set("port", static_cast<int>(ntohs(a.sin_port)));
    // held is a global, so the script keeps its reference until the end and garbage collection
    // cannot be what closes this link.
    _lua->DoString(R"LUA(
        held = Framework.Network.Networker("127.0.0.1", port)
        held.OnConnected:Add(function(ok) connected = ok end)
        held:Connect(nil, nil, nil, nil)
    )LUA");
    ASSERT_TRUE(Until("connected == true"));
    EXPECT_EQ(Framework::Network::Networker::OpenCount(), 1u);
    // Closing the state must itself end the connection: the count is checked straight afterwards,
    // without stepping the runtime.
    _lua->Close();
    EXPECT_EQ(Framework::Network::Networker::OpenCount(), 0u) << "nothing could hear its events any more";
    // Returns only because the close above ended the peer's read loop.
    peer.join();
    close(server);
    EXPECT_TRUE(orderly);
}

TEST_F(SurfaceLuaTest, ByteHelpersTakeThePartsArguments) {
    // A buffer built from nil is open for writing and not for reading. MD5 takes a zero-based
    // offset and a length: 2 and 3 select "abc" out of "xxabcxx".
    auto r = _lua->DoString(R"LUA(
        local w = Framework.Network.ByteBuffer(nil)
        assert(w.CanWrite and not w.CanRead)
        w:WriteInt(7)
        local C = Framework.Network.Converter
        local md5 = Skynet.Crypt.MD5("xxabcxx", 2, 3)
        return #w:ToBytes(), C.GetLittleEndian(1.5), C.GetLittleEndian(5), md5 == Skynet.Crypt.MD5("abc")
    )LUA");
    // One WriteInt produces four bytes.
    EXPECT_EQ(r[0].AsInteger(), 4);
    // The double keeps its fraction, so it is not forced through the integer form that serves the
    // 5 below.
    EXPECT_DOUBLE_EQ(r[1].AsNumber(), 1.5);
    EXPECT_EQ(r[2].AsInteger(), 5);
    EXPECT_TRUE(r[3].AsBool());
}

TEST_F(SurfaceLuaTest, TheLuaHostsValuesShutdownNoticeAndCallEvent) {
    // The same object is handed over twice under different static types: host as the interface,
    // manager as the concrete class.
    _lua->Set("host", static_cast<Framework::Lua::ILuaManager*>(_lua));
    _lua->Set("manager", _lua);
    // The component is added while the object is still inactive, and the object is activated
    // afterwards.
    Engine::GameObject* go = Inactive("Button");
    auto* call = go->AddComponent<Framework::Lua::LuaCallFunctionBehaviour>();
    go->SetActive(true);
    _lua->Set("call", static_cast<Framework::Lua::LuaCallFunction*>(call));
    // Get follows a dotted path through nested tables, so config.ui.scale gives 2. Add returns an
    // id that Remove takes: two calls happen before the removal and one after it, so calls ends at
    // 2.
    _lua->DoString(R"LUA(
        host:Set("answer", 42)
        config = {ui = {scale = 2}}
        assert(host:Get("answer") == 42 and host:Get("config.ui.scale") == 2)
        assert(manager:ContainsKey("config") and not manager:ContainsKey("nothing"))
        calls = 0
        local id = call.OnCall:Add(function() calls = calls + 1 end)
        call:Call()
        call:Call()
        assert(call.OnCall:Remove(id))
        call:Call()
        told = Framework.Lua.LuaCallFunction ~= nil
    )LUA");
    EXPECT_EQ(Eval("return calls").AsInteger(), 2);
    // The subscriber shares ownership of the counter, so it stays valid however long the
    // subscription lives.
    auto told = std::make_shared<int>(0);
    // uninitId is a global because a later chunk uses it to remove the handler.
    _lua->DoString(R"LUA(
        uninitId = host.OnUninit:Add(function() end)
        assert(host.OnUninit.Count >= 1)
    )LUA");
    _lua->OnUninit().Subscribe([told] { ++*told; });
    // Taken after the native subscriber was added, so removing the script's handler must lower the
    // count by exactly one and leave the native one in place.
    const auto before = _lua->OnUninit().Count();
    EXPECT_TRUE(Eval("return host.OnUninit:Remove(uninitId)").AsBool());
    EXPECT_EQ(_lua->OnUninit().Count(), before - 1);
    // Closing raises OnUninit before it returns, and the remaining subscriber hears it once.
    _lua->Close();
    EXPECT_EQ(*told, 1);
}

TEST_F(SurfaceLuaTest, TaskNodesAndTheQueuesStepsFromLua) {
    // Each action receives a done function that lets the next one run. The first calls it at once,
    // so the second also runs inside Start, but it parks its done in pending, leaving Count at 1
    // until pending() finishes the node. In the queue, NodeAt(4) finds the task of level 4 and
    // RemoveAt drops it. Sort then puts level 9 ahead of level 1.
    _lua->DoString(R"LUA(
        order = {}
        local function note(s) order[#order + 1] = s end
        local node = Framework.Thread.TaskNode(function(done) note("first") done() end, 5)
        node:AddAction(function(done) note("second") pending = done end)
        assert(node.Level == 5 and node.Count == 2)
        node.OnDone:Add(function() note("node done") end)
        node:Start()
        assert(node.Count == 1)
        pending()

        local q = Framework.Thread.TaskQueue()
        q:AddTask(function(done) note("low") done() end, 1)
        q:AddTask(function(done) note("high") done() end, 9)
        q:AddTask(function(done) note("dropped") done() end, 4)
        assert(q:RemoveAt(q:NodeAt(4)) and q.Count == 2)
        q:Sort()
        q:AddOnDone(function() note("queue done") end)
        q:Start()
    )LUA");
    // No frames are stepped before this check, because each done is called within the script
    // itself.
    EXPECT_EQ(Eval("return table.concat(order, ',')").AsString(),
              "first,second,node done,high,low,queue done");
}

TEST_F(SurfaceLuaTest, FilesAreReadAsynchronouslyIntoACallback) {
    // The length is spelled out because of the zero byte in the middle: 5 + 1 + 5 = 11. Built from
    // a plain C string, the content would stop after "hello".
    const auto file = _dir->Write("note.txt", std::string("hello\0there", 11));
    _lua->Set("path", file.string());
    _lua->Set("missing", (_dir->Path() / "nowhere.txt").string());
    // The callbacks fill one global table. For the missing file the text is nil and the second
    // argument carries the error.
    _lua->DoString(R"LUA(
        results = {}
        Framework.IO.FileHelper.AsyncReadText(path, function(text) results.text = text end)
        Framework.IO.FileHelper.AsyncReadBytes(path, function(bytes) results.bytes = #bytes end)
        Framework.IO.FileHelper.AsyncReadText(missing, function(text, err) results.err = err; results.none = text == nil end)
    )LUA");
    // Waits for all three results, so the test does not depend on which read finishes first.
    ASSERT_TRUE(Until("results.text ~= nil and results.bytes ~= nil and results.err ~= nil"));
    EXPECT_EQ(Eval("return results.bytes").AsInteger(), 11);
    // The text form keeps the zero byte as well, giving the same 11 as the byte form.
    EXPECT_EQ(Eval("return #results.text").AsInteger(), 11);
    EXPECT_TRUE(Eval("return results.none").AsBool());
    EXPECT_FALSE(Eval("return results.err").AsString().empty());
}

// Adds nothing to its base: the test only needs a concrete component on which coroutines can run.
class RoutineHost : public Engine::MonoBehaviour {};

TEST_F(SurfaceLuaTest, RoutinesStartAndStopThroughThreadUtilitys) {
    Engine::GameObject* go = Inactive("Host");
    auto* host = go->AddComponent<RoutineHost>();
    go->SetActive(true);
    // Makes host the globally known behaviour for ThreadUtilitys. This is shared state outside the
    // fixture, so ClearAll undoes it at the end.
    Framework::Core::Global::Init(nullptr, host, nullptr, {});
    // Arguments after the function are passed on to it, so step is 1 and each resumption adds one
    // tick. Both handles are globals because a later chunk uses them.
    _lua->DoString(R"LUA(
        ticks = 0
        local T = Framework.Thread.ThreadUtilitys
        h = T.StartCoroutine(function(step) while true do ticks = ticks + step coroutine.yield() end end, 1)
        h2 = T.StartCoroutine(function() while true do coroutine.yield() end end)
    )LUA");
    ASSERT_TRUE(Until("ticks >= 3"));
    // Given a handle instead of a function, StartCoroutine stops that routine, and so does calling
    // StartCoroutine on the handle h2.
    _lua->DoString("Framework.Thread.ThreadUtilitys.StartCoroutine(h) h2:StartCoroutine()");
    const auto stopped = Eval("return ticks").AsInteger();
    // A routine that was still running would add ticks during these five frames, so an unchanged
    // count shows that it has stopped.
    _runtime->RunFrames(5, 0.1f);
    EXPECT_EQ(Eval("return ticks").AsInteger(), stopped) << "the handle form stops it";
    EXPECT_FALSE(Eval("return h2:IsRunning()").AsBool());
    Framework::Core::Global::ClearAll();
}

}  // namespace
