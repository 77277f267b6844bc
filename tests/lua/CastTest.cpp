// Lua tables standing for host interfaces.
#include <gtest/gtest.h>

#include "api/lua/ILuaTable.h"
#include "api/lua/LuaCasts.h"
#include "engine/lua/Lua.h"

using namespace Engine::Lua;
using Framework::Core::ICommand;
using Framework::Core::IMessage;
using Framework::Lua::ILuaFunction;
using Framework::Lua::ILuaTable;

namespace {

// A host-side message, to hand a C++ IMessage to a Lua command.
class HostMessage : public IMessage {
public:
    explicit HostMessage(std::string n) : _name(std::move(n)) {}
    const std::string& Name() const override { return _name; }
    const std::any& Body() const override { return _body; }
    void SetBody(std::any b) override { _body = std::move(b); }
    const std::optional<std::string>& Type() const override { return _type; }
    void SetType(std::optional<std::string> t) override { _type = std::move(t); }
    // The "host " prefix tells this text apart from the "Notification Name:" text that a
    // table-backed message produces.
    std::string ToString() const override { return "host " + _name; }

private:
    std::string _name;
    std::any _body;
    std::optional<std::string> _type;
};

// Each function takes its interface in a different form: plain references, a shared message, a
// shared function handle and a shared table handle.
struct Dispatcher {
    // A host API taking interfaces: scripts hand it tables.
    static std::string Run(ICommand& command, IMessage& message) {
        // The command sees the message before its name is read, so a rename made by the script
        // would show in the result.
        command.Execute(message);
        return message.Name();
    }
    static std::string Describe(std::shared_ptr<IMessage> m) { return m ? m->ToString() : "none"; }
    static std::int64_t CallIt(std::shared_ptr<ILuaFunction> f) { return f->Func<int, std::int64_t>(20); }
    // Hands the handle straight back so a script can check with rawequal that its own table
    // returns, not a copy.
    static std::shared_ptr<ILuaTable> Same(std::shared_ptr<ILuaTable> t) { return t; }
};

class LuaCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Bind takes no State, so one registration per process serves the fresh State that each
        // test gets.
        static bool bound = false;
        if (!bound) {
            bound = true;
            Bind<IMessage>("Test.IMessage")
                .Property("Name", [](const IMessage& m) { return m.Name(); })
                .Method("ToString", &IMessage::ToString);
            Bind<Dispatcher>("Test.Dispatcher")
                .Static("Run", &Dispatcher::Run)
                .Static("Describe", &Dispatcher::Describe)
                .Static("CallIt", &Dispatcher::CallIt)
                .Static("Same", &Dispatcher::Same);
        }
        lua = std::make_unique<State>();
    }
    std::unique_ptr<State> lua;
};

// Casting a table to ICommand makes Execute call the table's own function with the table as self.
// That is why both names end up in the seen list of the original table, at positions 1 and 2.
TEST_F(LuaCastTest, ATableImplementsICommand) {
    Table t =
        lua->DoString(
               "return { seen = {}, Execute = function(self, m) self.seen[#self.seen + 1] = m.Name end }")[0]
            .AsTable();
    std::shared_ptr<ICommand> cmd = t.Cast<ICommand>();
    HostMessage a("first"), b("second");
    cmd->Execute(a);
    cmd->Execute(b);
    Table seen = t.Get<Table>("seen");
    EXPECT_EQ(seen.Get<std::string>(1), "first");
    EXPECT_EQ(seen.Get<std::string>(2), "second");
    // Errors inside the script reach the caller.
    Table bad = lua->DoString("return { Execute = function() error('refused', 0) end }")[0].AsTable();
    // Level 0 in the script's error call leaves out position information. The exception has to
    // pass through the C++ interface call for this check to hold.
    EXPECT_THROW(bad.Cast<ICommand>()->Execute(a), LuaException);
    Table none = lua->NewTable();
    // A table with no Execute field must raise too, not do nothing. The check covers the cast and
    // the call together.
    EXPECT_THROW(none.Cast<ICommand>()->Execute(a), LuaException);
}

TEST_F(LuaCastTest, ATableImplementsIMessage) {
    Table t = lua->DoString("return { Name = 'Login', Body = 42 }")[0].AsTable();
    std::shared_ptr<IMessage> m = t.Cast<IMessage>();
    EXPECT_EQ(m->Name(), "Login");
    // A body read from a table arrives as a Value inside the any. any_cast needs the exact type,
    // so asking for int here would throw.
    EXPECT_EQ(std::any_cast<Value>(m->Body()).AsInteger(), 42);
    EXPECT_FALSE(m->Type().has_value());
    // Setters write through to the table, which the next reads confirm by going to the table
    // directly and not through the interface.
    m->SetType("ui");
    m->SetBody(std::string("payload"));
    EXPECT_EQ(t.Get<std::string>("Type"), "ui");
    EXPECT_EQ(t.Get<std::string>("Body"), "payload");
    EXPECT_EQ(m->ToString(), "Notification Name: Login\nBody:payload\nType:ui");
    // An empty any and an empty optional clear the fields, and the default text prints both as
    // null.
    m->SetBody(std::any());
    m->SetType(std::nullopt);
    EXPECT_EQ(m->ToString(), "Notification Name: Login\nBody:null\nType:null");
    // A vector of int inside an any is not a type the setter can turn into a Lua value, so it is
    // refused with a standard exception.
    EXPECT_THROW(m->SetBody(std::any(std::vector<int>{1})), std::invalid_argument);
    // A script-defined ToString wins.
    t.Set("ToString", lua->DoString("return function(self) return 'custom ' .. self.Name end")[0]);
    // The cast was made before ToString was added, so the function is looked up in the table at
    // call time, not when casting.
    EXPECT_EQ(m->ToString(), "custom Login");
}

TEST_F(LuaCastTest, TablesPassedToHostInterfaceParameters) {
    // Nothing is cast by hand here: the binding converts each table or function to the interface
    // type the C++ parameter asks for.
    auto r = lua->DoString(R"(
        local cmd = { Execute = function(self, m) self.got = m.Name end }
        local msg = { Name = 'Open' }
        local name = Test.Dispatcher.Run(cmd, msg)
        local same = Test.Dispatcher.Same(msg)
        return name, cmd.got, Test.Dispatcher.Describe(msg), rawequal(same, msg),
               Test.Dispatcher.CallIt(function(x) return x + 1 end)
    )");
    EXPECT_EQ(r[0].AsString(), "Open");
    // The message reached the Lua command as the original table.
    EXPECT_EQ(r[1].AsString(), "Open");
    EXPECT_EQ(r[2].AsString(), "Notification Name: Open\nBody:null\nType:null");
    EXPECT_TRUE(r[3].AsBool());
    // CallIt passes 20, and the script's function adds 1.
    EXPECT_EQ(r[4].AsInteger(), 21);
    // A host message handed to Lua is a host object with its members.
    HostMessage host("fromHost");
    // The class bound here is IMessage, not HostMessage, so the pointer is pushed as the
    // interface. It is a raw pointer to a local, which must stay alive while the script uses it.
    lua->Set("host", static_cast<IMessage*>(&host));
    EXPECT_EQ(lua->DoString("return host.Name, host:ToString()")[1].AsString(), "host fromHost");
}

TEST_F(LuaCastTest, TablesAndFunctionsAsHandleInterfaces) {
    // The __call metamethod makes this table callable, which lets the same table be cast to a
    // function handle as well as a table handle.
    Table t =
        lua->DoString(
               "return setmetatable({ v = 1 }, { __call = function(self, a) return self.v + a end })")[0]
            .AsTable();
    auto asTable = t.Cast<ILuaTable>();
    EXPECT_EQ(asTable->Get<int>("v"), 1);
    asTable->Set("v", 5);
    auto asFunction = t.Cast<ILuaFunction>();
    // Both handles share one table: v was set to 5 through the other handle, so the call gives 5 +
    // 2 = 7, not 1 + 2.
    EXPECT_EQ((asFunction->Func<int, int>(2)), 7);
    auto [sum] = asFunction->Call<int>({Value(10)});
    EXPECT_EQ(sum, 15);
    // Path helpers, metatables and disposal through the interface.
    auto meta = lua->NewTable();
    meta.Set("__index", lua->DoString("return { fallback = 'yes' }")[0]);
    // A table has one metatable, so this replaces the one holding __call. The calls through the
    // function handle therefore come first.
    asTable->SetMetaTable(Framework::Lua::LuaTable(meta));
    EXPECT_EQ(asTable->Get<std::string>("fallback"), "yes");
    asTable->SetStrKeyValue("k", Value("v"));
    EXPECT_EQ(t.Get<std::string>("k"), "v");
    asTable->Dispose();
    // A disposed handle raises on use; it does not read as zero the way a missing key does.
    EXPECT_THROW(asTable->Get<int>("v"), LuaException);
    Table plain = lua->NewTable();
    // Without __call the table cannot be called, and the cast itself refuses it.
    EXPECT_THROW(plain.Cast<ILuaFunction>(), LuaTypeError);
}

}  // namespace
