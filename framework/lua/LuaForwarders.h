#pragma once
// Components that forward one kind of engine event to a named function of a
// Lua table: frame updates, physics steps, late updates, pointer clicks and
// drags. The frame forwarders read the ILuaTable component of their own object
// and bind their function at their first frame; the input forwarders read the
// LuaBehaviour set in the template and bind at creation. All of them drop their
// functions at the Lua manager's OnUninit or at destruction, for good.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Serialization.h"
#include "engine/lua/Lua.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/lua/LuaBehaviour.h"
#include "framework/lua/LuaCallFunction.h"

namespace Framework::Lua {

// The input forwarders receive the engine UI toolkit's pointer events.
using Engine::UI::IBeginDragHandler;
using Engine::UI::IDragHandler;
using Engine::UI::IEndDragHandler;
using Engine::UI::IPointerClickHandler;
using Engine::UI::IPointerDownHandler;
using Engine::UI::IPointerEnterHandler;
using Engine::UI::IPointerExitHandler;
using Engine::UI::IPointerUpHandler;
using Engine::UI::PointerEventData;

// The frame forwarders' common part: the table of the object, one function.
class LuaFrameForwarder : public Engine::MonoBehaviour {
public:
    bool IsBound() const { return !_function.IsEmpty(); }
    bool IsReleased() const { return _released; }
    ILuaTable* Table() const { return _table.Get(); }

protected:
    explicit LuaFrameForwarder(const char* functionName) : _functionName(functionName) {}
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Release();

    const char* _functionName;
    TableRef _table;
    Engine::Lua::Function _function;
    UninitSubscription _uninit;
    bool _released = false;
};

// "update", each frame; an error goes to the engine.
class LuaUpdateBehaviour : public LuaFrameForwarder {
public:
    LuaUpdateBehaviour() : LuaFrameForwarder("update") {}
    EMBER_COMPONENT(LuaUpdateBehaviour, "Framework.Lua.LuaUpdateBehaviour");

protected:
    void Update() override { CallIfBound(_function); }
};

// "fixedUpdate", each physics step; errors are swallowed.
class LuaFixedUpdatBehaviour : public LuaFrameForwarder {
public:
    LuaFixedUpdatBehaviour() : LuaFrameForwarder("fixedUpdate") {}
    EMBER_COMPONENT(LuaFixedUpdatBehaviour, "Framework.Lua.LuaFixedUpdatBehaviour");

protected:
    void FixedUpdate() override;
};

// "fixedupdate", each physics step; an error goes to the engine.
class LuaFixedUpdater : public LuaFrameForwarder {
public:
    LuaFixedUpdater() : LuaFrameForwarder("fixedupdate") {}
    EMBER_COMPONENT(LuaFixedUpdater, "Framework.Lua.LuaFixedUpdater");

protected:
    void FixedUpdate() override { CallIfBound(_function); }
};

// "lateUpdate", each frame after all updates; an error goes to the engine.
class LuaLateUpdatBehavior : public LuaFrameForwarder {
public:
    LuaLateUpdatBehavior() : LuaFrameForwarder("lateUpdate") {}
    EMBER_COMPONENT(LuaLateUpdatBehavior, "Framework.Lua.LuaLateUpdatBehavior");

protected:
    void LateUpdate() override { CallIfBound(_function); }
};

// Pointer click, press, enter, exit and release on the object: "onPointerclick",
// "onPointerDown", "onPointerEnter", "onPointerExit", "onPointerUp", each with
// the event data. Errors go to the caller (the event system, which logs them).
class UILuaBehaviourMouseClickHandler : public Engine::MonoBehaviour,
                                        public IPointerClickHandler,
                                        public IPointerDownHandler,
                                        public IPointerEnterHandler,
                                        public IPointerExitHandler,
                                        public IPointerUpHandler {
public:
    Engine::Ref<LuaBehaviour> _luaBehaviour;
    EMBER_COMPONENT(UILuaBehaviourMouseClickHandler, "Framework.Lua.UILuaBehaviourMouseClickHandler",
                    EMBER_FIELD(_luaBehaviour));

    void OnPointerClick(PointerEventData& eventData) override { CallIfBound(_onPointerClick, eventData); }
    void OnPointerDown(PointerEventData& eventData) override { CallIfBound(_onPointerDown, eventData); }
    void OnPointerEnter(PointerEventData& eventData) override { CallIfBound(_onPointerEnter, eventData); }
    void OnPointerExit(PointerEventData& eventData) override { CallIfBound(_onPointerExit, eventData); }
    void OnPointerUp(PointerEventData& eventData) override { CallIfBound(_onPointerUp, eventData); }
    bool IsReleased() const { return _released; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Release();
    Engine::Lua::Function _onPointerClick, _onPointerDown, _onPointerEnter, _onPointerExit, _onPointerUp;
    UninitSubscription _uninit;
    bool _released = false;
};

// Drag begin, each drag move and drag end: "onMouseDragStart", "onMouseDrag",
// "onMouseDragEnd".
class UILuaBehaviourMouseDragHandler : public Engine::MonoBehaviour,
                                       public IBeginDragHandler,
                                       public IDragHandler,
                                       public IEndDragHandler {
public:
    Engine::Ref<LuaBehaviour> _luaBehaviour;
    EMBER_COMPONENT(UILuaBehaviourMouseDragHandler, "Framework.Lua.UILuaBehaviourMouseDragHandler",
                    EMBER_FIELD(_luaBehaviour));

    void OnBeginDrag(PointerEventData& eventData) override { CallIfBound(_onMouseDragStart, eventData); }
    void OnDrag(PointerEventData& eventData) override { CallIfBound(_onMouseDrag, eventData); }
    void OnEndDrag(PointerEventData& eventData) override { CallIfBound(_onMouseDragEnd, eventData); }
    bool IsReleased() const { return _released; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Release();
    Engine::Lua::Function _onMouseDragStart, _onMouseDrag, _onMouseDragEnd;
    UninitSubscription _uninit;
    bool _released = false;
};

// The same three script functions, crossed: a drag move calls "onMouseDragEnd"
// and the drag end calls "onMouseDrag". Scripts written for this component rely
// on exactly that, so it stays.
class LuaMouseDragHandler : public Core::BaseBehaviour,
                            public IBeginDragHandler,
                            public IDragHandler,
                            public IEndDragHandler {
public:
    Engine::Ref<LuaBehaviour> _lua;
    EMBER_COMPONENT(LuaMouseDragHandler, "Framework.Lua.LuaMouseDragHandler", EMBER_FIELD(_lua));

    void OnBeginDrag(PointerEventData& eventData) override { CallIfBound(_onMouseDragStart, eventData); }
    void OnDrag(PointerEventData& eventData) override { CallIfBound(_onMouseDragEnd, eventData); }
    void OnEndDrag(PointerEventData& eventData) override { CallIfBound(_onMouseDrag, eventData); }
    bool IsReleased() const { return _released; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Release();
    Engine::Lua::Function _onMouseDragStart, _onMouseDragEnd, _onMouseDrag;
    UninitSubscription _uninit;
    bool _released = false;
};

}  // namespace Framework::Lua
