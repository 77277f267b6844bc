#pragma once
// The Lua host: owns the one Lua state of the app, resolves `require` and the
// framework's own script runs through the script loaders, and collects garbage
// every LuaAutoMemFreeInterval seconds while it is enabled. A component service
// on the main object, registered as ILuaManager. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/lua/ILuaManager.h"
#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"
#include "engine/lua/Lua.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/lua/ScriptLoaders.h"

namespace Framework::Lua {

class LuaManager : public Core::ComponentService, public ILuaManager {
public:
    EMBER_COMPONENT(LuaManager, "Framework.Lua.LuaManager");

    LuaManager() = default;
    ~LuaManager() override;

    std::shared_ptr<ILuaTable> Global() override;
    void Startup() override;
    // `require` of the name, passed as an argument (never spliced into source text).
    Results DoFile(const std::string& fileName) override;
    void DoFile(const std::string& fileName, ILuaTable& env) override;
    Results DoFileWithResults(const std::string& fileName, const ILuaTable& env) override;
    // The same with the runtime's own table type.
    Results DoFile(const std::string& fileName, const Engine::Lua::Table& env);
    using ILuaManager::DoString;
    Results DoString(const std::string& script, const std::string& chunkName) override;
    Engine::Lua::Function LoadFileFunction(const std::string& fileName) override;
    Engine::Lua::Function LoadStringFunction(const std::string& chunk, const std::string& chunkName) override;
    bool ExistsScript(const std::string& fileName) override;
    std::shared_ptr<ILuaTable> NewTable() override;
    std::shared_ptr<ILuaTable> NewTableAtGlobal() override;
    void LuaGC() override;
    void Close() override;
    // The registry's shutdown hook: tells OnUninit subscribers, disposes the state.
    void Uninit() override;

    void ReStart() { Startup(); }
    // LuaGC when a state exists, else nothing.
    void FullGc();
    template <typename T>
    bool ContainsKey(const T& key) {
        return Required().Global().ContainsKey(key);
    }

    bool IsStarted() const { return _luaEnv && _luaEnv->IsOpen(); }
    // The state, or null.
    Engine::Lua::State* Env() const { return _luaEnv.get(); }
    const std::vector<std::unique_ptr<ILuaScriptLoader>>& Loaders() const { return _loaders; }
    // Runs of the periodic collection so far (diagnostics).
    int AutoCollections() const { return _autoCollections; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Asks the loaders in order; the bytes and the rewritten path of the first hit.
    std::optional<std::string> CustomLoader(std::string& filePath);
    Engine::Lua::State& Required() const;
    void DisposeState();
    Engine::Routine AutoMemFree();

    std::unique_ptr<Engine::Lua::State> _luaEnv;
    std::shared_ptr<ILuaTable> _global;
    std::vector<std::unique_ptr<ILuaScriptLoader>> _loaders;
    Engine::Coroutine _gcRoutine;
    int _autoCollections = 0;
};

}  // namespace Framework::Lua
