-- The demo session's sproto messages (docs/demo-login-protocol.md): a message
-- is "sproto" followed by a 0-packed package header and the request or
-- response body. The schema comes compiled in the bundle proto/demo.ab.
local core = require "sproto.core"

local MARK = "sproto"

local DemoProto = {}
DemoProto.__index = DemoProto

-- The schema from its text asset; nil and a reason when it is missing or broken.
function DemoProto.load(assetName)
    local asset = Framework.Core.Global.AssetManager:LoadAsset(assetName or "proto/demo.sproto", "TextAsset", false)
    if not asset then return nil, "no schema asset" end
    local sp = core.newproto(asset.bytes)
    if not sp then return nil, "the schema binary is malformed" end
    return setmetatable({ sp = sp, package = core.querytype(sp, "package"), session = 0, pending = {} }, DemoProto)
end

function DemoProto.isMessage(bytes)
    return bytes:sub(1, #MARK) == MARK
end

-- A request as a session message; its session number pairs it with the response.
function DemoProto:request(name, args)
    local tag, request = core.protocol(self.sp, name)
    assert(tag, "no protocol " .. name)
    self.session = self.session + 1
    self.pending[self.session] = name
    local header = core.encode(self.package, { type = tag, session = self.session })
    return MARK .. core.pack(header .. (request and core.encode(request, args) or ""))
end

-- The protocol's name and the decoded response body of a session message.
function DemoProto:response(bytes)
    local plain = core.unpack(bytes:sub(#MARK + 1))
    local header, used = core.decode(self.package, plain)
    local name = header.session and self.pending[header.session]
    if not name then error("a response to no request (session " .. tostring(header.session) .. ")") end
    self.pending[header.session] = nil
    local _, _, response = core.protocol(self.sp, name)
    return name, response and core.decode(response, plain:sub(used + 1)) or nil
end

-- One line of a decoded message, keys sorted.
function DemoProto.show(value)
    if type(value) == "string" then return string.format("%q", value) end
    if type(value) ~= "table" then return tostring(value) end
    local keys = {}
    for k in pairs(value) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b)
        if type(a) == type(b) then return a < b end
        return type(a) < type(b)
    end)
    local parts = {}
    for _, k in ipairs(keys) do
        local key = type(k) == "number" and ("[" .. k .. "]") or tostring(k)
        parts[#parts + 1] = key .. " = " .. DemoProto.show(value[k])
    end
    return "{ " .. table.concat(parts, ", ") .. " }"
end

return DemoProto
