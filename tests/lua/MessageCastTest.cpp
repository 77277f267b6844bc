// Lua tables as the facade's Message class and as commands run by the real controller.
#include <gtest/gtest.h>

#include "api/lua/LuaCasts.h"
#include "engine/lua/Lua.h"
#include "framework/core/Facade.h"

using namespace Engine::Lua;
using Framework::Core::CommandType;
using Framework::Core::Controller;
using Framework::Core::ICommand;
using Framework::Core::Message;

namespace {

TEST(LuaMessageCast, ATableStandsForTheMessageClass) {
    Framework::Lua::RegisterMessageClassCast<Message>();
    State lua;
    Table t = lua.DoString("return { Name = 'Battle', Type = 'fight' }")[0].AsTable();
    std::shared_ptr<Message> m = t.Cast<Message>();
    EXPECT_EQ(m->Name(), "Battle");
    EXPECT_EQ(m->Type().value_or(""), "fight");
    m->SetBody(std::string("troops"));
    EXPECT_EQ(t.Get<std::string>("Body"), "troops");
    // Seen through the interface it is still the table's view.
    Framework::Core::IMessage& asInterface = *m;
    EXPECT_EQ(asInterface.ToString(), "Notification Name: Battle\nBody:troops\nType:fight");
}

TEST(LuaMessageCast, TheControllerRunsALuaCommandWithALuaMessage) {
    using Framework::Core::IMessage;
    Bind<IMessage>("Test.IMessage")
        .Property("Name", [](const IMessage& m) { return m.Name(); })
        .Property("Body", [](const IMessage& m) { return Framework::Lua::LuaMessage::ToValue(m.Body()); });
    State lua;
    lua.DoString(R"(
        received = {}
        LoginCommand = { Execute = function(self, m) received[#received + 1] = m.Name .. ':' .. tostring(m.Body) end }
    )");
    Table commandTable = lua.Get<Table>("LoginCommand");
    Controller controller;
    controller.RegisterCommand("Login", CommandType::FromFactory("LoginCommand", [commandTable] {
                                   return commandTable.Cast<ICommand>();
                               }));
    Table msgTable = lua.DoString("return { Name = 'Login', Body = 7 }")[0].AsTable();
    controller.ExecuteCommand(*msgTable.Cast<Framework::Core::IMessage>());
    Message hostMessage("Login", std::string("host body"));
    controller.ExecuteCommand(hostMessage);
    // The Lua message reached the command as its table, the host one as a host object.
    Table received = lua.Get<Table>("received");
    EXPECT_EQ(received.Length(), 2);
    EXPECT_EQ(received.Get<std::string>(1), "Login:7");
    EXPECT_EQ(received.Get<std::string>(2), "Login:host body");
    // An error in the command reaches the caller of the controller.
    lua.DoString("LoginCommand.Execute = function() error('rejected', 0) end");
    EXPECT_THROW(controller.ExecuteCommand(hostMessage), LuaException);
}

}  // namespace
