#include "framework/lua/LuaManager.h"

#include <stdexcept>

#include "engine/core/Console.h"
#include "engine/lua/Modules.h"
#include "framework/config/AppConst.h"
#include "framework/core/Services.h"
#include "framework/lua/HostClasses.h"
#include "framework/network/CryptModule.h"

namespace Framework::Lua {

namespace L = Engine::Lua;

LuaManager::~LuaManager() {
    DisposeState();
}

L::State& LuaManager::Required() const {
    if (!_luaEnv || !_luaEnv->IsOpen()) throw std::logic_error("the Lua state is not started");
    return *_luaEnv;
}

std::shared_ptr<ILuaTable> LuaManager::Global() {
    Required();
    // A handle of its own for each caller: disposing it leaves the others alone.
    return std::make_shared<LuaTable>(_global->LuaRef());
}

void LuaManager::Startup() {
    Uninit();

    // Loose scripts (development only) are listed afresh at each start.
    ScriptLoaderBase::RescanLooseScripts();
    _loaders.clear();
    _loaders.push_back(std::make_unique<ThirdRDScriptLoader>());
    _loaders.push_back(std::make_unique<BaseScriptLoader>());
    _loaders.push_back(std::make_unique<CoreScriptLoader>());
    _loaders.push_back(std::make_unique<GameScriptLoader>());

    RegisterHostClasses();
    _luaEnv = std::make_unique<L::State>();
    _global = std::make_shared<LuaTable>(_luaEnv->Global());
    _luaEnv->AddLoader([this](std::string& path) { return CustomLoader(path); });
    // The native modules; "sproto.core" is not among them yet, so requiring it
    // fails like any other missing module.
    L::PreloadNativeModules(*_luaEnv);
    L::PreloadClientCrypt(*_luaEnv);
    // print writes to the engine console, where every other log line goes (and
    // where the log observers see it), not to the process's standard output.
    L::Function makePrint = _luaEnv->Load(R"(
        local write, tostring, select, concat = ...
        return function(...)
            local parts = {}
            for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
            write(concat(parts, "\t"))
        end)",
                                          "print");
    _luaEnv->Global().RawSet(
        std::string_view("print"),
        makePrint.Func<L::Function>(
            std::function<void(std::string)>([](std::string line) { Engine::Console::Log(line); }),
            _luaEnv->Global().RawGet<L::Function>(std::string_view("tostring")),
            _luaEnv->Global().RawGet<L::Function>(std::string_view("select")),
            _luaEnv->Global().GetInPath<L::Function>("table.concat")));

    // "A full garbage collection" of the framework means this state's.
    Core::GC::SetCollector([self = Engine::Ref<LuaManager>(this)] {
        if (LuaManager* m = self.Get()) m->FullGc();
    });
}

std::optional<std::string> LuaManager::CustomLoader(std::string& filePath) {
    for (auto& loader : _loaders) {
        ScriptBytes data;
        if (loader->Load(filePath, data)) return *data;
    }
    return std::nullopt;
}

ILuaManager::Results LuaManager::DoFile(const std::string& fileName) {
    L::State& lua = Required();
    // The name travels as an argument, so no quote or bracket in it can become code.
    L::Function run = lua.Load("return require((...))", "chunk");
    return run.Call(fileName);
}

void LuaManager::DoFile(const std::string& fileName, ILuaTable& env) {
    DoFile(fileName, env.LuaRef());
}

ILuaManager::Results LuaManager::DoFileWithResults(const std::string& fileName, const ILuaTable& env) {
    return DoFile(fileName, env.LuaRef());
}

ILuaManager::Results LuaManager::DoFile(const std::string& fileName, const L::Table& env) {
    L::State& lua = Required();
    std::string path = fileName;
    auto bytes = CustomLoader(path);
    if (!bytes) throw L::LuaException("no script '" + fileName + "' in the script loaders");
    return lua.DoString(*bytes, path, env);
}

ILuaManager::Results LuaManager::DoString(const std::string& script, const std::string& chunkName) {
    return Required().DoString(script, chunkName);
}

L::Function LuaManager::LoadFileFunction(const std::string& fileName) {
    L::State& lua = Required();
    // Compiles the `require` of the name without running it: the name is bound
    // as an upvalue of the chunk, again never spliced into source text.
    L::Function make = lua.Load("local name = ...; return function() return require(name) end", "chunk");
    return make.Func<L::Function>(fileName);
}

L::Function LuaManager::LoadStringFunction(const std::string& chunk, const std::string& chunkName) {
    return Required().Load(chunk, chunkName);
}

bool LuaManager::ExistsScript(const std::string& fileName) {
    for (auto& loader : _loaders) {
        std::string name = fileName;
        ScriptBytes data;
        if (loader->Load(name, data)) return true;
    }
    return false;
}

std::shared_ptr<ILuaTable> LuaManager::NewTable() {
    return std::make_shared<LuaTable>(Required().NewTable());
}

std::shared_ptr<ILuaTable> LuaManager::NewTableAtGlobal() {
    L::State& lua = Required();
    L::Table table = lua.NewTable();
    L::Table meta = lua.NewTable();
    meta.RawSet(std::string_view("__index"), lua.Global());
    table.SetMetaTable(meta);
    return std::make_shared<LuaTable>(std::move(table));
}

void LuaManager::LuaGC() {
    Required().FullGc();
}

void LuaManager::FullGc() {
    if (IsStarted()) _luaEnv->FullGc();
}

void LuaManager::Close() {
    Uninit();
}

void LuaManager::Uninit() {
    // Every subscriber releases its functions, whatever an earlier one threw;
    // the state is disposed all the same.
    OnUninit().InvokeEach([](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        } catch (...) {
            Engine::Console::LogException("unknown error in an OnUninit subscriber");
        }
    });
    DisposeState();
}

void LuaManager::DisposeState() {
    _global.reset();
    if (_luaEnv) {
        _luaEnv->Close();
        _luaEnv.reset();
    }
}

Engine::Routine LuaManager::AutoMemFree() {
    for (;;) {
        co_await Engine::WaitForSecondsRealtime(Core::AppConst::LuaAutoMemFreeInterval);
        FullGc();
        ++_autoCollections;
    }
}

void LuaManager::OnEnable() {
    _gcRoutine = StartCoroutine(AutoMemFree());
}

void LuaManager::OnDisable() {
    if (_gcRoutine) StopCoroutine(_gcRoutine);
    _gcRoutine = {};
}

void LuaManager::OnDestroy() {
    Core::ComponentService::OnDestroy();
    Close();
}

}  // namespace Framework::Lua
