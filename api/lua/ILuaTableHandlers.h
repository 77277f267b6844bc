#pragma once
// Hooks of the components on a Lua-bound scene object: the object's LuaBehaviour
// calls OnInit after its script has run (on its object and every descendant,
// inactive ones included) and OnUninit before it releases its table (on its
// object and its active descendants). `lua` is the behaviour itself, which
// forwards to its table; it may be null.
namespace Framework::Lua {

class ILuaTable;

class ILuaTableInitHandler {
public:
    virtual ~ILuaTableInitHandler() = default;
    virtual void OnInit(ILuaTable* lua) = 0;
};

class ILuaTableUninitHandler {
public:
    virtual ~ILuaTableUninitHandler() = default;
    virtual void OnUninit(ILuaTable* lua) = 0;
};

}  // namespace Framework::Lua
