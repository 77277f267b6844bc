/*
 * Looks up the script functions that the event handlers call, and drops them again. The frame
 * forwarders take their table in Awake but read the function in Start; the input forwarders read
 * theirs in Awake from the referenced LuaBehaviour, or log an error and stay unbound without one.
 * Each Release ends the subscription, empties the functions and sets _released, which turns later
 * Awake and Start calls into no-ops.
 */
#include "framework/lua/LuaForwarders.h"

#include "engine/core/Console.h"
#include "framework/core/Global.h"
#include "framework/lua/LuaBehaviour.h"

namespace Framework::Lua {

// ---- frame forwarders ----------------------------------------------------------------

void LuaFrameForwarder::Awake() {
    if (_released) return;
    if (ILuaManager* manager = Core::Global::LuaManager()) _uninit.Subscribe(*manager, [this] { Release(); });
    _table = TableRef(GetComponent<ILuaTable>());
}

void LuaFrameForwarder::Start() {
    if (_released) return;
    // If the table is absent or has gone by now, the function comes back empty and CallIfBound
    // skips it at each event.
    _function = BindFunction(_table.Get(), _functionName);
}

void LuaFrameForwarder::OnDestroy() {
    Release();
}

void LuaFrameForwarder::Release() {
    _uninit.Unsubscribe();
    _function = {};
    _table = TableRef();
    _released = true;
}

void LuaFixedUpdatBehaviour::FixedUpdate() {
    // The function stays bound after an error, so a failing script is called again at the next
    // physics step.
    try {
        CallIfBound(_function);
    } catch (...) {
    }
}

// ---- input forwarders ----------------------------------------------------------------

void UILuaBehaviourMouseClickHandler::Awake() {
    if (_released) return;
    // Subscribed before the LuaBehaviour is checked, so OnUninit marks the component released even
    // if nothing was bound.
    if (ILuaManager* manager = Core::Global::LuaManager()) _uninit.Subscribe(*manager, [this] { Release(); });
    LuaBehaviour* lua = _luaBehaviour.Get();
    if (!lua) {
        Engine::Console::LogError("ILuaTable is null");
        return;
    }
    // Lua keys are case-sensitive: scripts must spell this one with a small "c", unlike
    // "onPointerDown" and the rest.
    _onPointerClick = BindFunction(lua, "onPointerclick");
    _onPointerDown = BindFunction(lua, "onPointerDown");
    _onPointerEnter = BindFunction(lua, "onPointerEnter");
    _onPointerExit = BindFunction(lua, "onPointerExit");
    _onPointerUp = BindFunction(lua, "onPointerUp");
}

void UILuaBehaviourMouseClickHandler::OnDestroy() {
    Release();
}

void UILuaBehaviourMouseClickHandler::Release() {
    _uninit.Unsubscribe();
    _onPointerClick = _onPointerDown = _onPointerEnter = _onPointerExit = _onPointerUp = {};
    _released = true;
}

void UILuaBehaviourMouseDragHandler::Awake() {
    if (_released) return;
    if (ILuaManager* manager = Core::Global::LuaManager()) _uninit.Subscribe(*manager, [this] { Release(); });
    LuaBehaviour* lua = _luaBehaviour.Get();
    if (!lua) {
        Engine::Console::LogError("ILuaTable is null");
        return;
    }
    _onMouseDragStart = BindFunction(lua, "onMouseDragStart");
    _onMouseDrag = BindFunction(lua, "onMouseDrag");
    _onMouseDragEnd = BindFunction(lua, "onMouseDragEnd");
}

void UILuaBehaviourMouseDragHandler::OnDestroy() {
    Release();
}

void UILuaBehaviourMouseDragHandler::Release() {
    _uninit.Unsubscribe();
    _onMouseDragStart = _onMouseDrag = _onMouseDragEnd = {};
    _released = true;
}

void LuaMouseDragHandler::Awake() {
    if (_released) return;
    if (ILuaManager* manager = LuaManager()) _uninit.Subscribe(*manager, [this] { Release(); });
    LuaBehaviour* lua = _lua.Get();
    if (!lua) {
        LogError("ILuaTable is null");
        return;
    }
    // Each member holds the function of its own name. The crossing happens in OnDrag and
    // OnEndDrag, so swapping names here would undo it.
    _onMouseDragStart = BindFunction(lua, "onMouseDragStart");
    _onMouseDragEnd = BindFunction(lua, "onMouseDragEnd");
    _onMouseDrag = BindFunction(lua, "onMouseDrag");
}

void LuaMouseDragHandler::OnDestroy() {
    Core::BaseBehaviour::OnDestroy();
    // May be the second Release, after OnUninit; repeating it changes nothing, as the subscription
    // and functions are already empty.
    Release();
}

void LuaMouseDragHandler::Release() {
    _uninit.Unsubscribe();
    _onMouseDragStart = _onMouseDragEnd = _onMouseDrag = {};
    _released = true;
}

}  // namespace Framework::Lua
