#include "framework/lua/LuaBehaviour.h"

#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "framework/lua/LuaValues.h"

namespace Framework::Lua {

namespace L = Engine::Lua;

L::Function BindFunction(const ILuaTable* table, std::string_view name) {
    if (!table) return {};
    const L::Table& t = table->LuaRef();
    if (!t.IsAlive()) return {};
    L::Value v = t.Get<L::Value>(name);
    if (v.GetKind() == L::Value::Kind::Function) return v.AsFunction();
    if (v.IsNil()) return {};
    // Tables and userdata with a __call metamethod are callable too.
    lua_State* s = t.Checked();
    L::detail::StackGuard g(s);
    v.Push(s);
    if (!L::detail::IsCallable(s, -1)) return {};
    return L::Function::FromStack(s, -1);
}

namespace {

const L::Table& EmptyTable() {
    static const L::Table empty;
    return empty;
}

bool LuaStateRunning(ILuaManager* m) {
    if (!m) return false;
    try {
        return m->Global() != nullptr;
    } catch (const std::logic_error&) {
        return false;
    }
}

template <typename Handler, typename F>
void ForEachHandler(const std::vector<Handler*>& handlers, const char* what, F&& call) {
    for (Handler* h : handlers) {
        try {
            call(h);
        } catch (const std::exception& e) {
            Engine::Console::LogException(std::string(what) + ": " + e.what());
        } catch (...) {
            Engine::Console::LogException(std::string(what) + ": unknown error");
        }
    }
}

// The components of `go` and of every descendant reached through objects that
// are active themselves (the object's own state does not matter).
template <typename T>
std::vector<T*> OnActiveBranch(Engine::GameObject* go) {
    std::vector<T*> out;
    std::vector<Engine::GameObject*> stack{go};
    bool root = true;
    while (!stack.empty()) {
        Engine::GameObject* g = stack.back();
        stack.pop_back();
        if (!root && !g->ActiveSelf()) continue;
        root = false;
        for (const auto& c : g->Components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        const auto& children = g->GetTransform()->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back((*it)->GetGameObject());
    }
    return out;
}

}  // namespace

LuaBehaviour::LuaBehaviour() {
    // Only with a running state, and only on its thread (a template may be read
    // elsewhere): without one the table is made at creation instead.
    if (!Engine::MainThread::IsMainThread()) return;
    ILuaManager* manager = LuaManager();
    if (!LuaStateRunning(manager)) return;
    try {
        _table = manager->NewTableAtGlobal();
    } catch (const std::exception&) {
        _table.reset();
    }
}

LuaBehaviour::~LuaBehaviour() {
    _uninit.Unsubscribe();
}

const L::Table& LuaBehaviour::LuaRef() const {
    return _table ? _table->LuaRef() : EmptyTable();
}

void LuaBehaviour::Dispose() {
    if (_table) _table->Dispose();
}

void LuaBehaviour::Awake() {
    if (_released) return;
    ILuaManager* manager = LuaManager();
    if (!manager) {
        LogError("LuaBehaviour {0}: there is no Lua manager", {Name()});
        return;
    }
    if (!_table || !_table->LuaRef().IsAlive()) _table = manager->NewTableAtGlobal();
    _uninit.Subscribe(*manager, [this] { Release(); });

    _table->Set("this", _table->LuaRef());
    _table->Set("self", this);
    manager->DoFile(LuaName, *_table);
    InitFields();

    ForEachHandler(GetGameObject()->GetComponentsInChildren<ILuaTableInitHandler>(true), "OnInit",
                   [this](ILuaTableInitHandler* h) { h->OnInit(this); });

    // Released by a handler meanwhile (the state was closed): nothing more to bind.
    if (_released || !_table) return;
    L::Function awake = BindFunction(_table.get(), "awake");
    _onEnable = BindFunction(_table.get(), "onEnable");
    _luaStart = BindFunction(_table.get(), "start");
    _onDisable = BindFunction(_table.get(), "onDisable");
    _onDestroy = BindFunction(_table.get(), "onDestroy");
    TryAcyion([&awake] { CallIfBound(awake); });
}

void LuaBehaviour::InitFields() {
    for (const auto& [key, entry] : _values)
        SetStrKeyValue(key, ToLuaValue(entry.Value()));
    for (const auto& [key, slot] : _objects)
        SetStrKeyValue(key, L::Value::Object<Engine::Object>(slot.Get()));
    _table->Set("transform", GetTransform());
    _table->Set("gameObject", GetGameObject());
    // The source values stay: a clone made from this live object (Instantiate)
    // starts its own script with them.
}

void LuaBehaviour::OnEnable() {
    TryAcyion([this] { CallIfBound(_onEnable); });
}

void LuaBehaviour::Start() {
    L::Function start = std::move(_luaStart);
    _luaStart = {};
    TryAcyion([&start] { CallIfBound(start); });
}

void LuaBehaviour::OnDisable() {
    TryAcyion([this] { CallIfBound(_onDisable); });
}

void LuaBehaviour::OnDestroy() {
    Core::BaseBehaviour::OnDestroy();
    if (_released) return;
    ForEachHandler(OnActiveBranch<ILuaTableUninitHandler>(GetGameObject()), "OnUninit",
                   [this](ILuaTableUninitHandler* h) { h->OnUninit(this); });
    L::Function onDestroy = _onDestroy;
    try {
        CallIfBound(onDestroy);
    } catch (...) {
        // The script's error goes on to the engine, but never keeps the table alive.
        Release();
        throw;
    }
    Release();
}

void LuaBehaviour::Release() {
    _uninit.Unsubscribe();
    _onEnable = {};
    _luaStart = {};
    _onDisable = {};
    _onDestroy = {};
    if (_table) {
        _table->Dispose();
        _table.reset();
    }
    _released = true;
}

}  // namespace Framework::Lua
