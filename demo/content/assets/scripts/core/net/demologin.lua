-- The client side of the demo game server's login (docs/demo-login-protocol.md).
-- Every message is a frame: a 2-byte big-endian length, then the payload. The
-- client sends its Diffie-Hellman public key, answers the server's challenge
-- with HMAC64 under the shared secret and checks the encrypted welcome; after
-- that every message travels encrypted with the secret and the server echoes it.
local class = require "class"
local crypt = require "client.crypt"

local DemoLogin = class("DemoLogin")

local function frame(payload)
    return string.pack(">s2", payload)
end

-- handlers: loggedIn(client), message(client, text), finished(client, ok, reason)
function DemoLogin:ctor(host, port, handlers)
    self.host, self.port = host, port
    self.handlers = handlers or {}
    self.buffer = ""
    self.state = "idle"
end

function DemoLogin:start()
    self.key = crypt.randomkey()
    self.net = Framework.Network.Networker(self.host, self.port)
    self.state = "connecting"
    self.net:Connect(
        function(ok) self:onConnected(ok) end,
        function(bytes) self:onRead(bytes) end,
        function() self:onClosed() end,
        function(message) self.lastError = message end)
end

function DemoLogin:onConnected(ok)
    if not ok then return self:finish(false, self.lastError or "cannot connect") end
    self.state = "challenge"
    self.net:Write(frame(crypt.dhexchange(self.key)))
end

function DemoLogin:onRead(bytes)
    self.buffer = self.buffer .. bytes
    while #self.buffer >= 2 and self.state ~= "done" do
        local size = string.unpack(">I2", self.buffer)
        if #self.buffer < 2 + size then break end
        local payload = self.buffer:sub(3, 2 + size)
        self.buffer = self.buffer:sub(3 + size)
        self:onFrame(payload)
    end
end

function DemoLogin:onFrame(payload)
    if self.state == "challenge" then
        if #payload ~= 16 then return self:finish(false, "the challenge is " .. #payload .. " bytes, not 16") end
        local serverKey, challenge = payload:sub(1, 8), payload:sub(9, 16)
        self.secret = crypt.dhsecret(serverKey, self.key)
        self.state = "welcome"
        self.net:Write(frame(crypt.hmac64(challenge, self.secret)))
    elseif self.state == "welcome" then
        local ok, text = pcall(crypt.desdecode, self.secret, payload)
        if not ok or text ~= "welcome" then
            return self:finish(false, "the welcome does not decrypt: the server holds another secret")
        end
        self.state = "loggedin"
        if self.handlers.loggedIn then self.handlers.loggedIn(self) end
    elseif self.state == "loggedin" then
        local ok, text = pcall(crypt.desdecode, self.secret, payload)
        if not ok then return self:finish(false, "a message does not decrypt") end
        if self.handlers.message then self.handlers.message(self, text) end
    end
end

function DemoLogin:send(text)
    assert(self.state == "loggedin", "send before the login")
    self.net:Write(frame(crypt.desencode(self.secret, text)))
end

function DemoLogin:onClosed()
    if self.state == "done" then return end
    local reason = self.state == "loggedin" and "the server closed the session"
        or (self.lastError or "the server closed the connection during the login")
    self:finish(self.state == "loggedin", reason)
end

-- Ends the session; the handlers hear nothing more.
function DemoLogin:close()
    self.state = "done"
    if self.net then self.net:Close() end
end

function DemoLogin:finish(ok, reason)
    if self.state == "done" then return end
    self:close()
    if self.handlers.finished then self.handlers.finished(self, ok, reason) end
end

return DemoLogin
