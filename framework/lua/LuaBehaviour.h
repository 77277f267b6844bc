#pragma once
// Lua-bound scene objects. LuaBehaviour gives its object a private instance of
// a script: a fresh table (reading globals through its metatable) in which the
// script runs at creation, and through which the object's life events reach the
// script. The component is itself an ILuaTable that forwards to that table.
//
// Everything follows the Lua state: at the manager's OnUninit (close or restart)
// or at destruction the component releases its table and functions and stays
// inert from then on.
#include <memory>
#include <string>

#include "api/lua/ILuaTable.h"
#include "api/lua/ILuaTableHandlers.h"
#include "engine/core/Serialization.h"
#include "engine/lua/Lua.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/lua/KeyValueDataSource.h"
#include "framework/lua/LuaBound.h"

namespace Framework::Lua {

class LuaBehaviour : public Core::BaseBehaviour, public ILuaTable {
public:
    // Module name of the object's script.
    std::string LuaName;
    // Named values and named engine objects handed to the script at creation.
    KeyValueDataSource _values;
    KeyValueObjectSource _objects;

    EMBER_COMPONENT(LuaBehaviour, "Framework.Lua.LuaBehaviour", EMBER_FIELD(LuaName), EMBER_FIELD(_values),
                    EMBER_FIELD(_objects));

    // Makes the table at once when a Lua state is running.
    LuaBehaviour();
    ~LuaBehaviour() override;

    // The object's own table, or null (before it is made, after release).
    ILuaTable* LuaTable() const { return _table.get(); }
    std::shared_ptr<ILuaTable> LuaTableShared() const { return _table; }
    bool IsReleased() const { return _released; }

    // ILuaTable: every member forwards to the table; use after release throws
    // Engine::Lua::LuaException.
    const Engine::Lua::Table& LuaRef() const override;
    void Dispose() override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void InitFields();
    void Release();

    std::shared_ptr<ILuaTable> _table;
    Engine::Lua::Function _onEnable, _luaStart, _onDisable, _onDestroy;
    UninitSubscription _uninit;
    bool _released = false;
};

}  // namespace Framework::Lua
