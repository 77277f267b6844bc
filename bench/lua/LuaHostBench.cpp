// The Lua host's own costs: making and destroying a Lua-bound object (its
// script runs in a fresh table, its functions are bound, its table released),
// and the per-object cost of a frame in which every object's Lua update runs,
// beside the same frame with a C++ update.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/lua/LuaBehaviour.h"
#include "framework/lua/LuaForwarders.h"
#include "framework/lua/LuaManager.h"
#include "framework/lua/ScriptLoaders.h"

namespace {

using namespace Framework::Lua;

// The unit script, served from memory (the bundle files are not what is measured).
class MemorySource : public IScriptBundleSource {
public:
    bool ReadBundle(const std::string& name, std::vector<Asset>& assets, std::string&) override {
        assets.clear();
        if (name == "scripts/game.ab")
            assets.push_back({"assets/assetspackages/scripts/game/unit.lua.bytes", R"(
                local n = 0
                function awake() end
                function update() n = n + 1 end
                function onDestroy() end)"});
        return true;
    }
};

class CppTicker : public Engine::MonoBehaviour {
public:
    long n = 0;

protected:
    void Update() override { ++n; }
};

struct Host {
    Engine::Runtime runtime;
    LuaManager* lua = nullptr;
    Host() {
        ScriptLoaderBase::ForgetScripts();
        ScriptLoaderBase::SetBundleSource(std::make_shared<MemorySource>());
        Engine::GameObject* main = Engine::GameObject::Create("[Main]");
        lua = main->AddComponent<LuaManager>();
        Framework::Core::Services::AddService<ILuaManager>(lua);
        lua->Startup();
    }
    ~Host() {
        Framework::Core::Services::ClearAllServices();
        Framework::Core::Global::ClearAll();
        ScriptLoaderBase::SetBundleSource(nullptr);
        ScriptLoaderBase::ForgetScripts();
    }
    Engine::GameObject* Unit(bool luaUpdate) {
        Engine::GameObject* go = Engine::GameObject::Create("unit");
        go->SetActive(false);
        if (luaUpdate) {
            go->AddComponent<LuaBehaviour>()->LuaName = "unit";
            go->AddComponent<LuaUpdateBehaviour>();
        } else {
            go->AddComponent<CppTicker>();
        }
        go->SetActive(true);
        return go;
    }
};

void LuaBoundObject_CreateAndDestroy(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        Engine::GameObject* go = host.Unit(true);
        Engine::Object::DestroyImmediate(go);
    }
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void FrameOfUpdates(benchmark::State& state, bool luaUpdate) {
    Host host;
    const int objects = static_cast<int>(state.range(0));
    for (int i = 0; i < objects; ++i)
        host.Unit(luaUpdate);
    host.runtime.Step(0.02f);  // Start binds the functions
    for (auto _ : state)
        host.runtime.Step(0.02f);
    state.counters["ns/object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Frame_LuaUpdate(benchmark::State& state) {
    FrameOfUpdates(state, true);
}
void Frame_CppUpdate(benchmark::State& state) {
    FrameOfUpdates(state, false);
}

}  // namespace

BENCHMARK(LuaBoundObject_CreateAndDestroy)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame_LuaUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame_CppUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
