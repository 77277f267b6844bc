-- Timers, routines and frame updates on injected game time: each wait is an
-- exact number of frames, however fast the machine.
local Global = Framework.Core.Global

function test_a_scaled_timer_fires_once_its_second_has_passed()
    local fired = 0
    Global.TimerManager:StartScaleTimer(1.0, function() fired = fired + 1 end)
    wait_seconds(0.9)
    assert_eq(fired, 0, "before its time")
    wait_seconds(0.2)
    assert_eq(fired, 1, "after its time")
    wait_seconds(2)
    assert_eq(fired, 1, "a one-shot timer fires once")
end

function test_a_looping_timer_fires_once_a_period()
    local fired, counting = 0, true
    Global.TimerManager:StartScaleTimer(0.5, function() if counting then fired = fired + 1 end end, true)
    wait_seconds(2.1)
    counting = false
    assert_eq(fired, 4)
end

function test_a_routine_waits_its_seconds_of_game_time()
    local resumed
    local started = Engine.Time.time
    Global.StartCoroutine(function()
        coroutine.yield(1.0)
        resumed = Engine.Time.time
    end)
    wait_seconds(0.5)
    assert_nil(resumed)
    wait_seconds(0.6)
    assert_not_nil(resumed, "the routine is back after a second")
    assert_near(resumed - started, 1.0, 1 / 30 + 1e-4)
end

function test_the_ticker_counts_one_update_a_frame()
    local go = assert_not_nil(Engine.GameObject.Find("[Ticker]"), "the entry script spawns the ticker")
    local ticker = go:GetComponent("Framework.Lua.LuaBehaviour").LuaTable
    local before = ticker.updateCount()
    wait_frames(30)
    assert_eq(ticker.updateCount() - before, 30)
end
