#pragma once
// Registry references into a Lua state, shared by every handle type.
//
// A handle keeps its state's control block alive, not the state itself: once the
// state is closed every use of the handle throws LuaException and dropping it is a
// no-op. Dropping a handle on the thread that owns the state releases its registry
// slot at once; on any other thread the slot is queued and released by the state's
// Tick() (or Drain()) on its own thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

namespace Engine::Lua {

// A Lua error seen from C++: what() is the Lua message followed by the traceback.
class LuaException : public std::runtime_error {
public:
    explicit LuaException(std::string message, std::string traceback = {});
    // The error message alone, as Lua produced it (location prefix included).
    const std::string& Message() const { return _message; }
    // "stack traceback:\n\t..." as Lua wrote it; empty when the error did not come from running Lua.
    const std::string& Traceback() const { return _traceback; }

private:
    std::string _message;
    std::string _traceback;
};

// A value could not be converted to the requested host type.
class LuaTypeError : public LuaException {
public:
    using LuaException::LuaException;
};

namespace detail {

// A per-thread address: telling threads apart by it is one thread-pointer read,
// where std::this_thread::get_id() is a library call.
inline thread_local constinit char tThreadMark = 0;
inline const void* ThisThreadMark() {
    return &tThreadMark;
}

class StateCore : public std::enable_shared_from_this<StateCore> {
public:
    explicit StateCore(lua_State* L);

    // The main thread of the state; null once closed.
    lua_State* L() const { return _L; }
    bool IsOwnerThread() const { return ThisThreadMark() == _owner; }
    bool Closed() const { return _closed.load(std::memory_order_acquire); }

    // Pops the top of L's stack into the registry. Owner thread, open state.
    int Ref(lua_State* L);
    // Any thread; see the header comment.
    void Unref(int ref);
    // Owner thread: releases the queued slots. Returns how many.
    std::size_t Drain();
    // Owner thread, right before lua_close: later releases become no-ops.
    void MarkClosed();

    std::int64_t LiveRefs() const { return _live.load(std::memory_order_relaxed); }
    std::size_t PendingReleases() const;

    // The control block of the state that L belongs to (any of its threads).
    static StateCore* From(lua_State* L);

private:
    lua_State* _L;
    const void* _owner;  // ThisThreadMark() of the thread that made the state
    mutable std::mutex _mutex;
    std::atomic<bool> _closed{false};
    std::vector<int> _pending;
    std::atomic<std::int64_t> _live{0};
};

// One registry slot; released when the last handle sharing it goes.
struct RefCell {
    std::shared_ptr<StateCore> core;
    int ref = LUA_NOREF;
    RefCell(std::shared_ptr<StateCore> c, int r) : core(std::move(c)), ref(r) {}
    ~RefCell() { core->Unref(ref); }
    RefCell(const RefCell&) = delete;
    RefCell& operator=(const RefCell&) = delete;
};

// Restores the stack top on scope exit, whatever happens in between.
struct StackGuard {
    lua_State* L;
    int top;
    explicit StackGuard(lua_State* l) : L(l), top(lua_gettop(l)) {}
    ~StackGuard() { lua_settop(L, top); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
};

// lua_type name, or the bound class name for host objects.
std::string TypeNameAt(lua_State* L, int idx);

}  // namespace detail

// Base of Table and Function: a shared registry reference to any Lua value.
class Reference {
public:
    Reference() = default;
    // References the value at idx; nil and none give an empty reference.
    static Reference FromStack(lua_State* L, int idx);

    bool IsEmpty() const { return !_cell; }
    // Non-empty and its state still open (owner thread).
    bool IsAlive() const;
    explicit operator bool() const { return IsAlive(); }

    // Pushes the value (nil when empty) onto L, a thread of the same state.
    // Throws LuaException when the state is closed or L belongs to another state.
    void Push(lua_State* L) const;
    // The state's main thread; throws LuaException when empty, closed or off-thread.
    lua_State* Checked() const {
        if (_cell) {
            const detail::StateCore& core = *_cell->core;
            if (core.IsOwnerThread() && !core.Closed()) return core.L();
        }
        ThrowUnusable();
    }
    // Drops this handle's share of the slot. Safe on any thread, idempotent.
    void Dispose() { _cell.reset(); }

    // Same Lua value (raw equality). Empty equals empty.
    bool RawEquals(const Reference& other) const;
    int RefId() const { return _cell ? _cell->ref : LUA_NOREF; }
    const std::shared_ptr<detail::StateCore>& Core() const;

protected:
    explicit Reference(std::shared_ptr<detail::RefCell> cell) : _cell(std::move(cell)) {}
    // Why Checked refused: empty, off the owner thread, or closed.
    [[noreturn]] void ThrowUnusable() const;
    static const std::shared_ptr<detail::RefCell>& CellOf(const Reference& r) { return r._cell; }
    std::shared_ptr<detail::RefCell> _cell;
};

}  // namespace Engine::Lua
