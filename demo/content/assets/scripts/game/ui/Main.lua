-- The main form, opened from the login form; covers it on the same layer.
local log = require "log"

function onShowed()
    local t = find("Welcome")
    if t then t.gameObject:GetComponent("Text").text = "欢迎回来，指挥官！" end
    log.info("ui.Main: shown")
end

function onBack()
    Framework.Core.Global.UIManager:HideForm("Main")
end
