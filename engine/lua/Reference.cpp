/*
 * Keeps Lua values reachable from C++ through registry slots and releases those slots from
 * whichever thread drops the last handle. FromStack stores a value and wraps its slot in a shared
 * RefCell, whose destructor calls Unref. Unref frees the slot directly on the owner thread or
 * queues it for Drain, and MarkClosed turns later releases into no-ops.
 */
#include "engine/lua/Reference.h"

#include "engine/lua/Class.h"

namespace Engine::Lua {

namespace {
std::string Join(const std::string& message, const std::string& traceback) {
    if (traceback.empty()) return message;
    return message + "\n" + traceback;
}
}  // namespace

LuaException::LuaException(std::string message, std::string traceback)
    : std::runtime_error(Join(message, traceback)),
      _message(std::move(message)),
      _traceback(std::move(traceback)) {}

namespace detail {

// Lua copies the main thread's extra space into each new coroutine, so From works on coroutines
// created after this line has run.
StateCore::StateCore(lua_State* L) : _L(L), _owner(ThisThreadMark()) {
    *static_cast<StateCore**>(lua_getextraspace(L)) = this;
}

StateCore* StateCore::From(lua_State* L) {
    return *static_cast<StateCore**>(lua_getextraspace(L));
}

int StateCore::Ref(lua_State* L) {
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // luaL_ref returns a negative constant for nil and takes no slot, so that case is not counted;
    // Unref skips it likewise.
    if (ref >= 0) _live.fetch_add(1, std::memory_order_relaxed);
    return ref;
}

void StateCore::Unref(int ref) {
    if (ref < 0) return;
    if (IsOwnerThread()) {
        if (_closed.load(std::memory_order_acquire)) return;
        // luaL_unref only rewrites existing registry slots: it neither allocates nor runs Lua code.
        if (lua_checkstack(_L, 2)) {
            luaL_unref(_L, LUA_REGISTRYINDEX, ref);
            _live.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }
    std::lock_guard lock(_mutex);
    // Tested again under the lock that MarkClosed holds, so no slot can be queued after the queue
    // was cleared for good.
    if (_closed.load(std::memory_order_acquire)) return;
    _pending.push_back(ref);
}

std::size_t StateCore::Drain() {
    std::vector<int> refs;
    {
        std::lock_guard lock(_mutex);
        // The swap keeps the lock short: other threads can queue more slots while these are being
        // released.
        refs.swap(_pending);
    }
    if (_closed.load(std::memory_order_acquire)) return 0;
    for (int ref : refs)
        luaL_unref(_L, LUA_REGISTRYINDEX, ref);
    _live.fetch_sub(static_cast<std::int64_t>(refs.size()), std::memory_order_relaxed);
    return refs.size();
}

void StateCore::MarkClosed() {
    std::lock_guard lock(_mutex);
    _closed.store(true, std::memory_order_release);
    _pending.clear();
    _L = nullptr;
}

std::size_t StateCore::PendingReleases() const {
    std::lock_guard lock(_mutex);
    return _pending.size();
}

std::string TypeNameAt(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNONE) return "no value";
    if (t == LUA_TUSERDATA) {
        if (const Box* b = ToBox(L, idx)) return b->cls->DisplayName();
    }
    return lua_typename(L, t);
}

}  // namespace detail

Reference Reference::FromStack(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return Reference();
    detail::StateCore* core = detail::StateCore::From(L);
    // luaL_ref pops what it stores, so a copy is pushed and the caller's stack stays as it was.
    lua_pushvalue(L, idx);
    int ref = core->Ref(L);
    return Reference(std::make_shared<detail::RefCell>(core->shared_from_this(), ref));
}

bool Reference::IsAlive() const {
    return _cell && _cell->core->IsOwnerThread() && !_cell->core->Closed();
}

const std::shared_ptr<detail::StateCore>& Reference::Core() const {
    static const std::shared_ptr<detail::StateCore> none;
    return _cell ? _cell->core : none;
}

void Reference::ThrowUnusable() const {
    if (!_cell) throw LuaException("the Lua handle is empty");
    const auto& core = _cell->core;
    // The reasons are tested in turn, so what remains at the end is a closed state.
    if (!core->IsOwnerThread())
        throw LuaException("a Lua handle was used off the thread that owns its state");
    throw LuaException("the Lua state of this handle is closed");
}

void Reference::Push(lua_State* L) const {
    if (!_cell) {
        lua_pushnil(L);
        return;
    }
    Checked();
    // Slot numbers mean something only in their own registry; in another state the same number
    // could name an unrelated value.
    if (detail::StateCore::From(L) != _cell->core.get())
        throw LuaException("a Lua handle was pushed into another state");
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
}

bool Reference::RawEquals(const Reference& other) const {
    // Sharing a cell settles it without touching Lua, even once the state is closed. Separate
    // cells can still hold the same value in two slots, so those are loaded and compared.
    if (_cell == other._cell) return true;
    if (!_cell || !other._cell || _cell->core != other._cell->core) return false;
    lua_State* L = Checked();
    if (!lua_checkstack(L, 2)) throw LuaException("Lua stack overflow");
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, other._cell->ref);
    bool eq = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return eq;
}

}  // namespace Engine::Lua
