#pragma once
// The Lua host as the App and the start-up phases see it. The Lua subsystem
// extends this interface (globals, strings, loaders, collection ...).
#include <memory>
#include <string>

#include "api/core/IServer.h"

namespace Framework::Lua {

class ILuaTable;

class ILuaManager : public virtual Core::IServer, public virtual Core::IServerUninitHandler {
public:
    // (Re)creates the Lua state.
    virtual void Startup() = 0;
    // A fresh environment table that reads globals through its metatable.
    virtual std::shared_ptr<ILuaTable> NewTableAtGlobal() = 0;
    // Runs the script anew with `env` as its environment.
    virtual void DoFile(const std::string& fileName, ILuaTable& env) = 0;
};

}  // namespace Framework::Lua
