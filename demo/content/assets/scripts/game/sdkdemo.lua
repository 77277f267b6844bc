-- The channel SDK on the mobile channels (6 and 8): start the SDK, log in,
-- report the role entering the game, buy one item, and report it all to
-- analytics. Every outcome arrives as a named report to the listener.
local log = require "log"

local GameSDK = SDK.GameSDK
local Cmd = SDK.ChannelHub.ChannelHubSDKCommandKey
local Analytics = SDK.Analytics.AnalyticsManager
local AppConst = Framework.Core.AppConst

local sdkdemo = {}

local function pay(sdk)
    local order = {
        goodsID = "gem_60", goodsName = "60 宝石", goodsDesc = "一小袋宝石", quantifier = "袋",
        cpOrderID = "demo-order-1", extrasParams = "demo",
        amount = "6.00", price = "6.00", count = "1",
        gameRoleID = "r-1001", gameRoleName = "将军", gameRoleLevel = 12, serverID = "s1", serverName = "一服",
    }
    Analytics.OnChargeRequest(order.cpOrderID, order.goodsID, 6.0, "CNY", 60, "channel")
    sdk:Pay(order)
end

function sdkdemo.run()
    Analytics.OnStart(AppConst.AnalyticsAppID, tostring(AppConst.GameAgencyId))
    GameSDK.Init(function(api, result)
        local ok = result:Get("result")
        log.info("sdk report %s: result %s%s", api, tostring(ok),
                 result:Get("error") and (", error " .. result:Get("error")) or "")
        local sdk = GameSDK.SDK
        if api == Cmd.INIT and ok then
            sdk:Login()
        elseif api == Cmd.LOGIN and ok then
            log.info("sdk login: uid %s", result:Get("uid"))
            Analytics.SetAccount(result:Get("uid"))
            Analytics.SetLevel(12)
            Analytics.MissionOnBegin("first-purchase")
            sdk:SendLoginRole({ gameRoleID = "r-1001", gameRoleName = "将军", gameRoleLevel = 12,
                                serverID = "s1", serverName = "一服", vipLevel = 0 })
            pay(sdk)
        elseif api == Cmd.PAY then
            if ok then
                Analytics.OnChargeSuccess("demo-order-1")
                Analytics.MissionOnCompleted("first-purchase")
            else
                Analytics.MissionOnFailed("first-purchase", result:Get("error") or "")
            end
            Analytics.CusmtomeEvent("demo_pay", { result = ok and "ok" or "failed" })
            log.info("sdk demo done")
        end
    end)
    local sdk = GameSDK.SDK
    if not sdk then
        log.warn("no channel SDK for channel %d", AppConst.GameAgencyId)
        return
    end
    sdk:InitSDK()
end

return sdkdemo
