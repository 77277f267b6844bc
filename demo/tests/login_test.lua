-- The demo's login: the scripts' own client against the demo game server whose
-- address came with the channel configuration, and the login form the entry
-- script opened.
local DemoLogin = require "net.demologin"
local AppConst = Framework.Core.AppConst
local Global = Framework.Core.Global

local function serverAddress()
    wait_until(function() return AppConst.Host ~= "" and AppConst.Port ~= 0 end, 10,
               "the game server address from the channel configuration")
    return AppConst.Host, AppConst.Port
end

function test_the_handshake_agrees_a_key_and_the_server_echoes_encrypted_text()
    local host, port = serverAddress()
    local seen = {}
    local client = DemoLogin.new(host, port, {
        loggedIn = function(c)
            seen.loggedIn = true
            c:send("ping from a test")
        end,
        message = function(c, text)
            seen.echo = text
            c:close()
        end,
        finished = function(_, ok, reason) seen.finished = { ok = ok, reason = reason } end,
    })
    client:start()
    wait_until(function() return seen.echo or seen.finished end, 10, "the login")
    assert_nil(seen.finished, "the session ended before the echo")
    assert_true(seen.loggedIn)
    assert_eq(#client.secret, 8, "the session key")
    assert_eq(seen.echo, "ping from a test")
    assert_eq(client.state, "done")
end

function test_a_closed_port_ends_the_login_with_a_failure()
    local seen
    -- Port 9 on the loopback: nothing listens there.
    local client = DemoLogin.new("127.0.0.1", 9, {
        finished = function(_, ok, reason) seen = { ok = ok, reason = reason } end,
    })
    client:start()
    wait_until(function() return seen end, 10, "the failed connection")
    assert_false(seen.ok)
    assert_not_nil(seen.reason)
end

function test_enter_on_the_login_form_opens_the_main_form()
    local ui = Global.UIManager
    local login = assert_not_nil(ui:FindForm("Login"), "the entry script shows the login form")
    wait_until(function() return login.IsShow end, 10, "the login form")
    ui:GetLuaTable("Login").onLogin()
    local main = wait_until(function()
        local form = ui:FindForm("Main")
        return form and form.IsShow and form
    end, 10, "the main form")
    assert_eq(main.Name, "Main")
    ui:GetLuaTable("Main").onBack()
    wait_until(function() return not main.IsShow end, 10, "the main form to hide")
end
