-- class(name[, base]): a table of methods whose instances Class.new(...) makes,
-- calling instance:ctor(...) when the class has one.
local function class(name, base)
    local cls = { __name = name, super = base }
    cls.__index = cls
    if base then setmetatable(cls, { __index = base }) end
    function cls.new(...)
        local instance = setmetatable({}, cls)
        if instance.ctor then instance:ctor(...) end
        return instance
    end
    return cls
end

return class
