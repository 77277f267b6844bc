-- The login form. Runs in the form's own table: `this` is the table, `self`
-- the form, `find(path)` a descendant of the form.
local log = require "log"

local function setText(path, value)
    local t = find(path)
    if t then t.gameObject:GetComponent("Text").text = value end
end

function onLoaded()
    log.info("ui.Login: loaded")
end

function onShowed()
    log.info("ui.Login: shown")
end

function onRefresh() end

-- The entry script fills the form once it is shown.
function fill(account, server, notice)
    setText("Account/Text", account)
    setText("Server/Text", server)
    setText("Notice", notice)
end

function onLogin()
    log.info("ui.Login: enter the game")
    Framework.Core.Global.UIManager:ShowForm("Main")
end

function onHide()
    log.info("ui.Login: hidden")
end
