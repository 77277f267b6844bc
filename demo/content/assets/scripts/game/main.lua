-- The demo's entry script. The App runs it in a fresh environment table, with
-- `this` (that table) and `self` (the App), calls start() once, over() at
-- shutdown and onGamePause(focused) when the focus changes.
local log = require "log"
local profiler = require "profiler"

local Global = Framework.Core.Global
local AppConst = Framework.Core.AppConst

local loadMs, DemoLogin = profiler.measure(require, "net.demologin")
local DemoProto = require "net.demoproto"

-- A scene object bound to its own instance of units/ticker.lua.
local function spawnTicker()
    local go = Engine.GameObject("[Ticker]")
    go:SetActive(false)
    local lua = go:AddComponent("Framework.Lua.LuaBehaviour")
    lua.LuaName = "units.ticker"
    go:AddComponent("Framework.Lua.LuaUpdateBehaviour")
    Global.SetParentToMain(go)
    go:SetActive(true)
    return lua
end

local function login(host, port)
    log.info("logging in to the game server %s:%d", host, port)
    local proto, why = DemoProto.load()
    if not proto then log.warn("no sproto schema (%s): the session sends text only", why) end
    local client = DemoLogin.new(host, port, {
        loggedIn = function(c)
            -- The session secret is never logged.
            log.info("login: handshake done, session key agreed (%d bytes)", #c.secret)
            Framework.Logger.Logger.LoginUid = "demo@" .. host
            c:send("hello from the Lua game")
        end,
        message = function(c, text)
            if DemoProto.isMessage(text) and proto then
                local ok, name, body = pcall(proto.response, proto, text)
                if ok then
                    log.info("sproto %s response: %s", name, DemoProto.show(body))
                else
                    log.error("sproto response does not decode: %s", name)
                end
                return c:close()
            end
            log.info("login result: logged in to %s:%d, the server echoed \"%s\"", host, port, text)
            if not proto then return c:close() end
            -- Then one request in sproto; the server answers it with the response.
            local request = { player = "demo", level = 7, power = 1234.56,
                              heroes = { { id = 1, name = "Aldric", level = 12 }, { id = 2, name = "Brynn", level = 9 } } }
            log.info("sproto greet request: %s", DemoProto.show(request))
            c:send(proto:request("greet", request))
        end,
        finished = function(_, ok, reason)
            if not ok then log.error("login result: failed (%s)", reason) end
        end,
    })
    client:start()
    return client
end

-- Music from the sounds bundle, a UI click, then an effect that lowers the
-- music to 0.3 for half its 2 s clip; a pooled visual effect for one second.
local function playSounds()
    local sounds = Global.SoundManager
    if not sounds then
        log.warn("no sound manager in this build")
        return
    end
    sounds:Play("BGM/main", 2)
    log.info("music: BGM/main")
    Global.StartCoroutine(function()
        coroutine.yield(1.0)
        sounds:Play("Effect/click", 1)
        log.info("sound: UI click")
        coroutine.yield(0.5)
        sounds:Play("Effect/boom", "boom", false, true, 1, 0.3)
        log.info("sound: boom, music lowered to 0.3 for 1 s")
    end)
    local effects = Framework.Effect.EffectManager.Create(Global.PrefabPoolManager)
    local spark = effects:Get("Spark", Engine.Vector3(0, 1, 0), 1.0, true)
    log.info("effect: %s", spark and "Spark plays for 1 s" or "no Spark template")
    this.effects = effects
end

-- Error reports name the client, its platform and channel, and where the player is.
local function setReportContext(channel)
    local Logger = Framework.Logger.Logger
    Logger.ClientVerstion = Engine.Application.version
    Logger.PlatName = tostring(Engine.Application.platform)
    Logger.PlatChannel = channel
    Logger.SceneName = "Game"
end

function start()
    setReportContext(self._channelName)
    log.info("entry script started: channel %s, app %s, net module loaded in %.2f ms", self._channelName,
             Engine.Application.version, loadMs)
    this.ticker = spawnTicker()
    playSounds()
    -- The login form, a Lua form loaded from its bundle, filled by this script.
    local ui = Global.UIManager
    if ui then
        ui:ShowForm("Login")
        local form = ui:GetLuaTable("Login")
        if form then form.fill("demo_player", "演示服 (127.0.0.1)", "公告：欢迎来到 Emberstride 演示服") end
        -- The update is over: the loading screen goes.
        ui:HideForm("LodingForm")
    end
    -- The mobile channels log in and pay through their channel SDK (unless
    -- the App already started one, as on the PC channel).
    if SDK and not SDK.GameSDK.SDK and (AppConst.GameAgencyId == 6 or AppConst.GameAgencyId == 8) then
        require("sdkdemo").run()
    end
    -- The game server's address comes with the channel configuration, which
    -- may still be on its way: wait for it, a few seconds at most.
    Global.StartCoroutine(function()
        local waited = 0
        while (AppConst.Host == "" or AppConst.Port == 0) and waited < 5 do
            coroutine.yield(0.1)
            waited = waited + 0.1
        end
        if AppConst.Host == "" or AppConst.Port == 0 then
            log.warn("no game server address arrived with the channel configuration; not logging in")
            return
        end
        this.client = login(AppConst.Host, AppConst.Port)
    end)
end

function onGamePause(focused)
    log.info("focus %s", focused and "gained" or "lost")
end

function over()
    local ticker = this.ticker
    local table = ticker and not Engine.IsNull(ticker) and ticker.LuaTable
    local ticks = table and table.updateCount() or 0
    log.info("entry script over after %d ticker updates", ticks)
end
