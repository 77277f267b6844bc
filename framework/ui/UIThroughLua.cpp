// The pass-through components and the raycast and angle helpers as scripts
// see them (Framework.UI.*). Event functions are named as ExecuteEvents names
// them ("pointerClickHandler", "submitHandler" ...).
#include <stdexcept>
#include <string>

#include "engine/lua/Lua.h"
#include "framework/ui/UIThrough.h"

namespace Framework::UI {

namespace {

PointerEvent EventNamed(const std::string& name) {
    PointerEvent kind{};
    if (!UIRaycasts::Parse(name, kind)) throw std::invalid_argument("unknown event function: " + name);
    return kind;
}

template <typename N>
void BindNotifier(const char* name) {
    namespace L = Engine::Lua;
    using Engine::UI::PointerEventData;
    L::Bind<N>(name)
        .template Base<Engine::MonoBehaviour>()
        .Method("AddListener", [](N& n, L::Function fn) { return n.AddListener(std::move(fn)); })
        .Method("RemoveListener", [](N& n, L::Function fn) { return n.RemoveListener(fn); })
        .Method("Invoke", [](N& n, int typ, PointerEventData& data) { n.Invoke(typ, data); })
        .Property("ListenerCount", [](const N& n) { return static_cast<int>(n.ListenerCount()); });
}

}  // namespace

void RegisterThroughLuaClasses() {
    namespace L = Engine::Lua;
    using Engine::GameObject;
    using Engine::UI::PointerEventData;
    // Templates name these types: keep their registrations in the program.
    static const bool linked = PenetrationClickEvent::_emberRegistered && ThroughUI::_emberRegistered &&
                               UIEventNotifier::_emberRegistered && UIEventDragNotifier::_emberRegistered;
    (void)linked;

    L::Bind<PenetrationClickEvent>("Framework.UI.PenetrationClickEvent")
        .Base<Engine::MonoBehaviour>()
        .Property(
            "Target", [](const PenetrationClickEvent& p) { return p.Target.Get(); },
            [](PenetrationClickEvent& p, GameObject* go) { p.Target = go; })
        .Method("PassEvent", [](PenetrationClickEvent& p, PointerEventData& data,
                                const std::string& fn) { p.PassEvent(data, EventNamed(fn)); })
        .Static("TryPointerClick",
                [](PointerEventData& data, int layer) {
                    return PenetrationClickEvent::TryPointerClick(data, layer);
                })
        .Static("TryPassEvent", [](PointerEventData& data, int layer, const std::string& fn) {
            return PenetrationClickEvent::TryPassEvent(data, layer, EventNamed(fn));
        });

    L::Bind<ThroughUI>("Framework.UI.ThroughUI")
        .Base<Engine::MonoBehaviour>()
        .Static("ExecutePointerClick",
                [](GameObject* self, PointerEventData& data) {
                    return ThroughUI::ExecutePointerClick(self, data);
                })
        .Static("IsDestroy", [](Engine::Object* o) { return ThroughUI::IsDestroy(o); });

    BindNotifier<UIEventNotifier>("Framework.UI.UIEventNotifier");
    BindNotifier<UIEventDragNotifier>("Framework.UI.UIEventDragNotifier");

    L::Bind<ChangeRayCast>("Framework.UI.ChangeRayCast")
        .Static("MousePosOnUi", &ChangeRayCast::MousePosOnUi)
        .Static("CheckGuiRaycastObjects", &ChangeRayCast::CheckGuiRaycastObjects)
        .Static(
            "TransformInList",
            [](Engine::Vector2 pos, Engine::Transform* t) { return ChangeRayCast::TransformInList(pos, t); })
        .Static("GetTransformInGrid",
                [](Engine::UI::GraphicRaycaster* r, Engine::Vector2 pos, const std::string& name) {
                    return ChangeRayCast::GetTransformInGrid(r, pos, name);
                })
        .Static("GetTransformInGrid2",
                [](Engine::UI::GraphicRaycaster* r, const PointerEventData& data, const std::string& name) {
                    return ChangeRayCast::GetTransformInGrid2(r, data, name);
                });

    L::Bind<MathUIFun>("Framework.UI.MathUIFun")
        .Static("GetAngle",
                [](Engine::Transform* a, Engine::Transform* b) { return MathUIFun::GetAngle(a, b); })
        .Static("GetAnglePos", &MathUIFun::GetAnglePos)
        .Static("GetAnglePos2", [](Engine::Transform* root, float offset, Engine::Transform* a,
                                   Engine::Transform* b) { MathUIFun::GetAnglePos2(root, offset, a, b); })
        .Static("GetAnglePos3", &MathUIFun::GetAnglePos3);
}

}  // namespace Framework::UI
