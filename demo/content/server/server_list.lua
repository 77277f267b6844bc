-- Servers offered on the login form. The game server address itself comes from
-- the channel configuration record fetched at start.
return {
    { id = 1, name = "演示服务器", state = "open", recommend = true },
}
