#pragma once
// The Lua host: the one Lua state of the app, as the rest of the framework
// reaches it. Main thread only.
//
// Members other than Startup, Close, Uninit, ExistsScript and the event need a
// started state; without one they throw std::logic_error. Script errors come
// back as Engine::Lua::LuaException carrying the Lua message.
//
// Only Startup, NewTableAtGlobal and the environment form of DoFile must be
// given by every host; the rest have bodies that refuse (hosts that stand in
// for the real manager, such as test doubles, need not provide them).
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "api/core/IServer.h"
#include "api/lua/ILuaTable.h"
#include "api/lua/UninitEvent.h"

namespace Framework::Lua {

class ILuaManager : public virtual Core::IServer, public virtual Core::IServerUninitHandler {
public:
    using Results = std::vector<Engine::Lua::Value>;

    // Raised just before the state is disposed (Close, a restart, shutdown).
    // The manager never removes subscribers: each one unsubscribes itself.
    // Shared so that a subscriber can unsubscribe after the manager is gone.
    UninitEvent& OnUninit() { return *_onUninit; }
    const std::shared_ptr<UninitEvent>& OnUninitShared() const { return _onUninit; }

    // The state's global table.
    virtual std::shared_ptr<ILuaTable> Global() { throw Refused("Global"); }
    // (Re)creates the state.
    virtual void Startup() = 0;
    // Runs the module through `require` (once per state; later calls return the cached value).
    virtual Results DoFile(const std::string& /*fileName*/) { throw Refused("DoFile(fileName)"); }
    // Runs the script anew with `env` as its environment (no module cache).
    virtual void DoFile(const std::string& fileName, ILuaTable& env) = 0;
    // The same, returning the chunk's results.
    virtual Results DoFileWithResults(const std::string& fileName, const ILuaTable& env) {
        (void)fileName, (void)env;
        throw Refused("DoFileWithResults");
    }
    // Runs text in the global environment under the chunk name "chunk" (or the given one).
    virtual Results DoString(const std::string& script) { return DoString(script, "chunk"); }
    virtual Results DoString(const std::string& script, const std::string& chunkName) {
        (void)script, (void)chunkName;
        throw Refused("DoString");
    }
    // Compiles, without running, a `require` of the module (chunk name "chunk").
    virtual Engine::Lua::Function LoadFileFunction(const std::string& fileName) {
        (void)fileName;
        throw Refused("LoadFile");
    }
    // Compiles text without running it.
    virtual Engine::Lua::Function LoadStringFunction(const std::string& chunk, const std::string& chunkName) {
        (void)chunk, (void)chunkName;
        throw Refused("LoadString");
    }
    // Whether a script loader finds the module (needs only the loader list).
    virtual bool ExistsScript(const std::string& fileName) {
        (void)fileName;
        return false;
    }
    virtual std::shared_ptr<ILuaTable> NewTable() { throw Refused("NewTable"); }
    // A fresh table whose metatable reads missing names from the global table.
    virtual std::shared_ptr<ILuaTable> NewTableAtGlobal() = 0;
    // Releases what handles gave up, then a full collection.
    virtual void LuaGC() { throw Refused("LuaGC"); }
    virtual void Close() {}

    // LoadFile<T> / LoadString<T>: T is Engine::Lua::Function, a std::function
    // (typed callback) or std::shared_ptr<ILuaFunction>.
    template <typename T>
    T LoadFile(const std::string& fileName) {
        return AsCallable<T>(LoadFileFunction(fileName));
    }
    template <typename T>
    T LoadString(const std::string& chunk, const std::string& chunkName) {
        return AsCallable<T>(LoadStringFunction(chunk, chunkName));
    }
    // Dotted-path read from the global table.
    template <typename T>
    T Get(const std::string& path) {
        return GlobalRef().template GetInPath<T>(path);
    }
    // Single-key read from the global table.
    template <typename TKey, typename TValue>
    TValue Get(const TKey& key) {
        return GlobalRef().template Get<TValue, TKey>(key);
    }
    // Single-key write to the global table (the key is not walked as a path).
    template <typename T>
    void Set(const std::string& key, const T& value) {
        GlobalRef().template Set<std::string, T>(key, value);
    }
    template <typename TKey, typename TValue>
    void Set(const TKey& key, const TValue& value) {
        GlobalRef().template Set<TKey, TValue>(key, value);
    }

protected:
    static std::logic_error Refused(const char* member) {
        return std::logic_error(std::string("this Lua host does not provide ") + member);
    }

private:
    Engine::Lua::Table GlobalRef() {
        auto g = Global();
        if (!g) throw std::logic_error("the Lua state is not started");
        return g->LuaRef();
    }
    template <typename T>
    static T AsCallable(Engine::Lua::Function f) {
        if constexpr (std::is_same_v<T, Engine::Lua::Function>) {
            return f;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<ILuaFunction>>) {
            return std::make_shared<LuaFunction>(std::move(f));
        } else {
            using Signature = typename CallbackSignature<T>::type;
            return f.template Cast<Signature>();
        }
    }
    template <typename T>
    struct CallbackSignature;
    template <typename R, typename... A>
    struct CallbackSignature<std::function<R(A...)>> {
        using type = R(A...);
    };

    std::shared_ptr<UninitEvent> _onUninit = std::make_shared<UninitEvent>();
};

}  // namespace Framework::Lua
