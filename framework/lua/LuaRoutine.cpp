/*
 * Drives a Lua coroutine from an engine routine. Each pass of the loop resumes the Lua thread,
 * maps the first yielded value to a wait, empties the thread's stack and only then suspends on
 * that wait. The reference taken at the start keeps the thread alive between passes and also shows
 * when the state has closed during a wait. Error text is copied out of Lua before it is thrown.
 */
#include "framework/lua/LuaRoutine.h"

#include "engine/tween/Tween.h"

namespace Framework::Lua {

namespace L = Engine::Lua;

namespace {

enum class Wait { Frame, Seconds, Routine, Tween };

}  // namespace

Engine::Routine RunLuaRoutine(L::Function function, std::vector<L::Value> args) {
    lua_State* main = function.Checked();
    lua_State* co = nullptr;
    L::Reference thread;
    {
        L::detail::StackGuard g(main);
        // The new thread sits only on the main stack here, so the reference must be taken before
        // that slot goes; Lua would otherwise collect it while co still points to it.
        co = lua_newthread(main);
        thread = L::Reference::FromStack(main, -1);
    }
    L::detail::EnsureStack(co, static_cast<int>(args.size()) + 2);
    function.Push(co);
    for (const auto& a : args)
        a.Push(co);
    int nargs = static_cast<int>(args.size());
    args.clear();
    function.Dispose();  // the coroutine holds it now

    for (;;) {
        if (!thread.IsAlive()) co_return;  // the state was closed meanwhile
        int nres = 0;
        int status = lua_resume(co, main, nargs, &nres);
        // Arguments go in with the first resume only; later resumes pass none, so a yield returns
        // nothing to the script.
        nargs = 0;
        if (status != LUA_OK && status != LUA_YIELD) {
            std::string message =
                lua_isstring(co, -1) ? lua_tostring(co, -1) : "(error object is not a string)";
            luaL_traceback(main, co, nullptr, 0);
            std::string traceback = lua_tostring(main, -1);
            lua_pop(main, 1);
            lua_settop(co, 0);
            throw L::LuaException(message, traceback);
        }
        if (status == LUA_OK) {
            lua_settop(co, 0);
            co_return;
        }
        Wait wait = Wait::Frame;
        float seconds = 0;
        Engine::Coroutine other;
        std::shared_ptr<Engine::Tween> tween;
        if (nres > 0) {
            // Index of the first yielded value; the others are ignored. With a top of 3 and 2
            // results it is 3 - 2 + 1 = 2.
            int at = lua_gettop(co) - nres + 1;
            if (lua_type(co, at) == LUA_TNUMBER) {
                wait = Wait::Seconds;
                seconds = static_cast<float>(lua_tonumber(co, at));
            } else if (lua_type(co, at) == LUA_TUSERDATA && L::Stack<Engine::Tween>::Is(co, at)) {
                tween = L::Stack<std::shared_ptr<Engine::Tween>>::Get(co, at);
                wait = Wait::Tween;
            } else if (!lua_isnil(co, at)) {
                try {
                    other = L::Stack<Engine::Coroutine>::Get(co, at);
                    wait = Wait::Routine;
                } catch (const L::LuaTypeError&) {
                    std::string what = L::detail::TypeNameAt(co, at);
                    lua_settop(co, 0);
                    throw L::LuaException(
                        "a Lua routine yielded " + what +
                        "; it may yield nothing, a number of seconds, a routine or a tween");
                }
            }
        }
        // The yielded values must be gone before the next resume; other and tween already hold
        // what the wait needs.
        lua_settop(co, 0);
        if (wait == Wait::Seconds)
            co_await Engine::WaitForSeconds(seconds);
        else if (wait == Wait::Routine)
            co_await other;
        else if (wait == Wait::Tween)
            co_await tween;
        else
            co_await Engine::WaitForFrame();
    }
}

}  // namespace Framework::Lua
