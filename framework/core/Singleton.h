#pragma once
// Singleton bases: one scene component of T (kept across scene loads, made on
// demand under the main object), or one plain T made on first use.
#include <memory>
#include <string>

#include "api/core/TypeName.h"
#include "engine/core/GameObject.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/core/Global.h"

namespace Framework::Core {

template <typename T>
class ComponentSingleton : public BaseBehaviour {
public:
    // The stored instance; else an existing T in the scene; else a new object
    // "[T]" with a T, made a child of the main object. Main thread.
    static T* Instance() {
        if (T* t = Slot().Get()) return t;
        if (T* found = Engine::GameObject::FindObjectOfType<T>(true)) {
            Slot() = Engine::Ref<T>(found);
            return found;
        }
        Engine::GameObject* go = Engine::GameObject::Create("[" + ShortTypeName<T>() + "]");
        T* made = go->AddComponent<T>();
        if (!Slot().Get()) Slot() = Engine::Ref<T>(made);
        Global::SetParentToMain(go);
        return Slot().Get();
    }
    static bool HasInstance() { return Slot().Get() != nullptr; }
    // Forces the instance into being.
    static void Startup() { Instance(); }

    void DestroySelf() {
        Dispose();
        if (Slot().Get() == this) Slot().Reset();
        Engine::Object::Destroy(GetGameObject());
    }

    virtual void Init() {}
    virtual void Dispose() {}

protected:
    // Subclasses that override these call the base.
    void Awake() override {
        if (!Slot().Get()) Slot() = Engine::Ref<T>(static_cast<T*>(this));
        Engine::Object::DontDestroyOnLoad(GetGameObject());
        Init();
    }
    void OnDestroy() override {
        BaseBehaviour::OnDestroy();
        if (Slot().Get() == this) Slot().Reset();
    }

private:
    // In a function: T is still incomplete where the base is instantiated.
    static Engine::Ref<T>& Slot() {
        static Engine::Ref<T> r;
        return r;
    }
};

template <typename T>
class Singleton {
public:
    virtual ~Singleton() = default;
    // Made with its parameterless constructor at first use, then Init().
    static T& instance() {
        auto& p = Holder();
        if (!p) {
            p = std::make_unique<T>();
            p->Init();
        }
        return *p;
    }
    static bool HasInstance() { return Holder() != nullptr; }
    // Drops the stored instance without Dispose().
    static void Release() { Holder().reset(); }

    virtual void Init() = 0;
    virtual void Dispose() = 0;

private:
    static std::unique_ptr<T>& Holder() {
        static std::unique_ptr<T> p;
        return p;
    }
};

}  // namespace Framework::Core
