#pragma once
// One Lua state with the binding installed: standard libraries, the host classes
// registered so far under their namespace tables, and the helpers the handles need.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/Stack.h"

namespace Engine::Lua {

class State {
public:
    // Finds a script by module name. On success returns its bytes and may rewrite
    // `path` to the chunk name to use (shown in messages as "path:line:").
    using ScriptLoader = std::function<std::optional<std::string>(std::string& path)>;

    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The main thread; null once closed.
    lua_State* L() const { return _L; }
    bool IsOpen() const { return _L != nullptr; }
    // Disposes the state. Handles that remain turn inert: their use throws, their release is a no-op.
    void Close();

    Table Global() const;
    Table NewTable() const;

    // Runs text as a chunk (in the global environment, or in `env`) and returns its results.
    std::vector<Value> DoString(std::string_view code, std::string_view chunkName = "chunk");
    std::vector<Value> DoString(std::string_view code, std::string_view chunkName, const Table& env);
    // Compiles without running; `env`, if given, becomes the chunk's environment.
    Function Load(std::string_view code, std::string_view chunkName = "chunk", const Table* env = nullptr);

    // Dotted-path read from the global table.
    template <typename T>
    T Get(std::string_view path) const {
        return Global().GetInPath<T>(path);
    }
    // Single-key write to the global table.
    template <typename K, typename V>
    void Set(const K& key, const V& value) const {
        Global().Set<K, V>(key, value);
    }

    // A native module that `require(name)` opens (package.preload).
    void Preload(const std::string& name, lua_CFunction open);
    // Searchers consulted by `require` in the order added, after package.preload
    // and before the file-system searchers.
    void AddLoader(ScriptLoader loader);
    // Asks the loaders only; returns the bytes and the rewritten path.
    std::optional<std::string> FindScript(std::string& path) const;

    // Releases the registry slots that handles gave up on other threads. Returns how many.
    std::size_t Tick();
    // Tick, then a full collection.
    void FullGc();

    // Installs classes registered after the state was opened.
    void InstallClasses();

    // Registry slots held by live handles.
    std::int64_t LiveReferences() const;
    // Slots released off-thread and not yet drained.
    std::size_t PendingReleases() const;
    // Values kept in the registry's reference slots (for leak checks).
    std::size_t RegistryReferenceCount() const;
    // Memory in use by the state, in bytes.
    std::size_t MemoryInUse() const;

    const std::shared_ptr<detail::StateCore>& Core() const { return _core; }

    // The State that owns L (any of its threads), or null.
    static State* From(lua_State* L);

private:
    static int Searcher(lua_State* L);
    lua_State* Checked() const;

    lua_State* _L = nullptr;
    std::shared_ptr<detail::StateCore> _core;
    std::vector<ScriptLoader> _loaders;
};

}  // namespace Engine::Lua
