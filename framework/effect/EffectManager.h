#pragma once
// Hands out effects from a prefab pool manager: "effects/" + name, placed under
// a parent or at a world position, optionally with a play time, optionally
// started at once. Every object the pool manager makes for an "effects/" path
// gets an Effect component unless it has an IEffect already.
//
// The manager listens to the pool manager's OnCreateItem while it lives and
// stops listening when it goes; it never calls into a pool manager that went
// first (given as a shared handle, or registered as a service).
#include <memory>
#include <string>

#include "api/pool/IPrefabPoolManager.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "framework/effect/Effect.h"

namespace Framework::Effect {

class IEffectManager {
public:
    virtual ~IEffectManager() = default;
    virtual IEffect* Get(const std::string& name) = 0;
    virtual IEffect* Get(const std::string& name, Engine::Transform* parent) = 0;
    virtual IEffect* Get(const std::string& name, Engine::Transform* parent, float duration) = 0;
    virtual IEffect* Get(const std::string& name, Engine::Transform* parent, bool isPlay) = 0;
    virtual IEffect* Get(const std::string& name, Engine::Transform* parent, float duration, bool isPlay) = 0;
    virtual IEffect* Get(const std::string& name, Engine::Vector3 position) = 0;
    virtual IEffect* Get(const std::string& name, Engine::Vector3 position, float duration) = 0;
    virtual IEffect* Get(const std::string& name, Engine::Vector3 position, bool isPlay) = 0;
    virtual IEffect* Get(const std::string& name, Engine::Vector3 position, float duration, bool isPlay) = 0;
};

class EffectManager final : public IEffectManager {
public:
    static constexpr const char* EFFECT_PREFIX = "effects/";

    static std::shared_ptr<IEffectManager> Create(Pool::IPrefabPoolManager* loader);
    static std::shared_ptr<IEffectManager> Create(const std::shared_ptr<Pool::IPrefabPoolManager>& loader);

    EffectManager(Pool::IPrefabPoolManager* loader, std::weak_ptr<Pool::IPrefabPoolManager> owned);
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    IEffect* Get(const std::string& name) override;
    IEffect* Get(const std::string& name, Engine::Transform* parent) override;
    IEffect* Get(const std::string& name, Engine::Transform* parent, float duration) override;
    IEffect* Get(const std::string& name, Engine::Transform* parent, bool isPlay) override;
    IEffect* Get(const std::string& name, Engine::Transform* parent, float duration, bool isPlay) override;
    IEffect* Get(const std::string& name, Engine::Vector3 position) override;
    IEffect* Get(const std::string& name, Engine::Vector3 position, float duration) override;
    IEffect* Get(const std::string& name, Engine::Vector3 position, bool isPlay) override;
    IEffect* Get(const std::string& name, Engine::Vector3 position, float duration, bool isPlay) override;

    Pool::IPrefabPoolManager* Loader() const;

private:
    IEffect* Spawn(const std::string& name);
    IEffect* Finish(IEffect* effect, const float* duration, bool isPlay);
    static void OnCreateItem(const std::string& path, Engine::GameObject* go);

    Pool::IPrefabPoolManager* _loader;
    std::weak_ptr<Pool::IPrefabPoolManager> _owned;
    bool _byHandle;
    bool _registeredNowhere = true;  // given by address and not a service when made
    Engine::SubscriptionId _subscription = 0;
};

}  // namespace Framework::Effect
