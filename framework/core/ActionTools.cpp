/*
 * Runs optional callbacks without letting their exceptions out, and changes single coordinates of
 * a transform. The coordinate setters all end in one template that reads a position, replaces one
 * axis and writes it back.
 */
#include "framework/core/ActionTools.h"

#include "engine/core/Console.h"

namespace Framework::Core {

void ActionTools::TryAction(const std::function<void()>& action) {
    // Calling an empty std::function would throw std::bad_function_call, so a missing action is a
    // quiet no-op.
    if (!action) return;
    try {
        action();
    } catch (const std::exception& e) {
        Engine::Console::LogException(e);
    } catch (...) {
        // Catches thrown values not derived from std::exception, which carry no message to log.
        Engine::Console::LogException("unknown error");
    }
}

namespace {
// The member pointers `get` and `set` choose world or local position; axis 0 is x, 1 is y and
// other values mean z.
template <typename Get, typename Set>
Engine::Transform* SetAxis(Engine::Transform* t, int axis, float v, Get get, Set set) {
    if (!t) return t;
    Engine::Vector3 p = (t->*get)();
    (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
    (t->*set)(p);
    return t;
}
}  // namespace

using T = Engine::Transform;
T* EngineAPIEX::SetPosX(T* t, float v) {
    return SetAxis(t, 0, v, &T::Position, &T::SetPosition);
}
T* EngineAPIEX::SetPosY(T* t, float v) {
    return SetAxis(t, 1, v, &T::Position, &T::SetPosition);
}
T* EngineAPIEX::SetPosZ(T* t, float v) {
    return SetAxis(t, 2, v, &T::Position, &T::SetPosition);
}
T* EngineAPIEX::SetLocalPosX(T* t, float v) {
    return SetAxis(t, 0, v, &T::LocalPosition, &T::SetLocalPosition);
}
T* EngineAPIEX::SetLocalPosY(T* t, float v) {
    return SetAxis(t, 1, v, &T::LocalPosition, &T::SetLocalPosition);
}
T* EngineAPIEX::SetLocalPosZ(T* t, float v) {
    return SetAxis(t, 2, v, &T::LocalPosition, &T::SetLocalPosition);
}
T* EngineAPIEX::SetAnchoredPosX(T* t, float v) {
    return SetLocalPosX(t, v);
}
T* EngineAPIEX::SetAnchoredPosY(T* t, float v) {
    return SetLocalPosY(t, v);
}
T* EngineAPIEX::SetAnchoredPosZ(T* t, float v) {
    return SetLocalPosZ(t, v);
}

}  // namespace Framework::Core
