-- The scripts' log: lines go through the framework's logger named "Lua".
local logger = Framework.Core.Global.Logger("Lua")

local log = {}

function log.info(format, ...) logger:Info(string.format(format, ...)) end
function log.warn(format, ...) logger:Warn(string.format(format, ...)) end
function log.error(format, ...) logger:Error(string.format(format, ...)) end

return log
