#pragma once
// Small helpers of the framework's own code.
#include <functional>
#include <stdexcept>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Framework::Core {

class ActionTools {
public:
    // Runs the action if present; an error it throws goes to the console as an exception.
    static void TryAction(const std::function<void()>& action);
};

class ListExtension {
public:
    // Removes and returns the last element; an empty list throws std::out_of_range.
    template <typename T>
    static T Pop(std::vector<T>& list) {
        if (list.empty()) throw std::out_of_range("Pop of an empty list");
        T last = std::move(list.back());
        list.pop_back();
        return last;
    }
};

class EngineAPIEX {
public:
    // The object's T component, added when it has none; nullptr for nullptr.
    template <typename T>
    static T* GetOrCreateComponent(Engine::GameObject* go) {
        if (!go) return nullptr;
        if (T* t = go->GetComponent<T>()) return t;
        return go->AddComponent<T>();
    }
    template <typename T>
    static T* GetOrCreateComponent(Engine::Component* c) {
        return c ? GetOrCreateComponent<T>(c->GetGameObject()) : nullptr;
    }

    // One coordinate of the world position, the local position, or the anchored
    // position (on a plain transform the anchored position is the local one).
    // Each returns the transform; nullptr is passed through.
    static Engine::Transform* SetPosX(Engine::Transform* t, float v);
    static Engine::Transform* SetPosY(Engine::Transform* t, float v);
    static Engine::Transform* SetPosZ(Engine::Transform* t, float v);
    static Engine::Transform* SetLocalPosX(Engine::Transform* t, float v);
    static Engine::Transform* SetLocalPosY(Engine::Transform* t, float v);
    static Engine::Transform* SetLocalPosZ(Engine::Transform* t, float v);
    static Engine::Transform* SetAnchoredPosX(Engine::Transform* t, float v);
    static Engine::Transform* SetAnchoredPosY(Engine::Transform* t, float v);
    static Engine::Transform* SetAnchoredPosZ(Engine::Transform* t, float v);
};

}  // namespace Framework::Core
