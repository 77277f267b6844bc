-- A Lua-bound scene object: its LuaBehaviour runs this script in the object's
-- own table, and its LuaUpdateBehaviour calls update() every frame.
local log = require "log"

local updates = 0

function awake()
    log.info("ticker: awake on %s", gameObject.name)
end

function start()
    log.info("ticker: first frame")
end

function update()
    updates = updates + 1
    if updates == 1 or updates % 30 == 0 then
        log.info("ticker: %d updates, %.2f s of game time", updates, Engine.Time.time)
    end
end

function onDestroy()
    log.info("ticker: destroyed after %d updates", updates)
end

function updateCount()
    return updates
end
