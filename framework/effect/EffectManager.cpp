/*
 * Turns an effect name into a pooled object that is switched off, then placed, timed and started
 * as the caller asks. The Get forms all rest on Spawn, which asks the pool manager for the
 * prefixed path; the longer forms set the transform and pass through Finish for duration and play.
 * A handler on the pool manager's create event adds the Effect component where none exists, so
 * that Spawn finds an IEffect to return. After construction the pool manager is reached through
 * Loader, which yields null once it is known to be gone.
 */
#include "framework/effect/EffectManager.h"

#include <cstdio>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "framework/core/Services.h"

namespace Framework::Effect {

std::shared_ptr<IEffectManager> EffectManager::Create(Pool::IPrefabPoolManager* loader) {
    return std::make_shared<EffectManager>(loader, std::weak_ptr<Pool::IPrefabPoolManager>());
}

std::shared_ptr<IEffectManager> EffectManager::Create(
    const std::shared_ptr<Pool::IPrefabPoolManager>& loader) {
    return std::make_shared<EffectManager>(loader.get(), loader);
}

// _byHandle is computed from _owned, so _owned must stay declared before it in the class.
EffectManager::EffectManager(Pool::IPrefabPoolManager* loader, std::weak_ptr<Pool::IPrefabPoolManager> owned)
    : _loader(loader), _owned(std::move(owned)), _byHandle(!_owned.expired()) {
    // A raw address cannot show whether its object still lives. Noting here whether it was
    // registered lets Loader tell a service that has since been unregistered (null) from one that
    // never was registered (still returned).
    if (!_byHandle)
        _registeredNowhere = !Core::Services::Contains(static_cast<const Core::IServer*>(_loader));
    if (_loader) _subscription = _loader->OnCreateItem().Subscribe(&EffectManager::OnCreateItem);
}

Pool::IPrefabPoolManager* EffectManager::Loader() const {
    if (!_loader) return nullptr;
    if (_byHandle) return _owned.expired() ? nullptr : _loader;
    // Given by address: a registered service is trusted while it stays registered;
    // one that never was is the caller's to keep alive.
    if (Core::Services::Contains(static_cast<const Core::IServer*>(_loader))) return _loader;
    return _registeredNowhere ? _loader : nullptr;
}

EffectManager::~EffectManager() {
    // Unsubscribes only while the pool manager is still there; otherwise this would call into a
    // destroyed object.
    if (Pool::IPrefabPoolManager* loader = Loader()) loader->OnCreateItem().Unsubscribe(_subscription);
}

void EffectManager::OnCreateItem(const std::string& path, Engine::GameObject* go) {
    // Searching backwards from index 0 can match only at the start: "effects/fire" passes,
    // "ui/effects/fire" does not.
    if (!go || path.rfind(EFFECT_PREFIX, 0) != 0) return;
    if (go->GetComponent<IEffect>()) return;
    go->AddComponent<Effect>();
}

IEffect* EffectManager::Spawn(const std::string& name) {
    Pool::IPrefabPoolManager* loader = Loader();
    if (!loader) return nullptr;
    Engine::GameObject* go = loader->Spawn(EFFECT_PREFIX + name);
    if (!go) return nullptr;
    // Switched off before it is returned, so parent, position and duration are set while the
    // object is inactive.
    go->SetActive(false);
    return go->GetComponent<IEffect>();
}

// A null duration means "leave it as it is", which no number could express because negative values
// and 0 have meanings of their own. Duration is set before Play, and a null effect passes through,
// so callers can nest a Get call here.
IEffect* EffectManager::Finish(IEffect* effect, const float* duration, bool isPlay) {
    if (!effect) return nullptr;
    if (duration) effect->SetDuration(*duration);
    if (isPlay) effect->Play();
    return effect;
}

IEffect* EffectManager::Get(const std::string& name) {
    return Spawn(name);
}

IEffect* EffectManager::Get(const std::string& name, Engine::Transform* parent, float duration, bool isPlay) {
    IEffect* e = Get(name, parent);
    return e ? Finish(e, &duration, isPlay) : nullptr;
}

IEffect* EffectManager::Get(const std::string& name, Engine::Transform* parent) {
    IEffect* e = Spawn(name);
    if (!e) return nullptr;
    if (Engine::Transform* t = e->transform()) {
        t->SetParent(parent, false);
        t->SetLocalPosition(Engine::Vector3::Zero());
    }
    return e;
}

IEffect* EffectManager::Get(const std::string& name, Engine::Transform* parent, float duration) {
    return Get(name, parent, duration, false);
}

IEffect* EffectManager::Get(const std::string& name, Engine::Transform* parent, bool isPlay) {
    IEffect* e = Get(name, parent);
    return Finish(e, nullptr, isPlay);
}

IEffect* EffectManager::Get(const std::string& name, Engine::Vector3 position) {
    IEffect* e = Spawn(name);
    if (!e) return nullptr;
    if (Engine::Transform* t = e->transform()) {
        t->SetParent(nullptr, true);
        // Very large coordinates can need more than 96 characters; snprintf then cuts the logged
        // text but still terminates it, and the position itself is unaffected.
        char text[96];
        std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(position.x),
                      static_cast<double>(position.y), static_cast<double>(position.z));
        Engine::Console::Log(std::string("设置坐标特效") + text);
        t->SetPosition(position);
    }
    return e;
}

IEffect* EffectManager::Get(const std::string& name, Engine::Vector3 position, float duration) {
    return Finish(Get(name, position), &duration, false);
}

IEffect* EffectManager::Get(const std::string& name, Engine::Vector3 position, bool isPlay) {
    return Finish(Get(name, position), nullptr, isPlay);
}

IEffect* EffectManager::Get(const std::string& name, Engine::Vector3 position, float duration, bool isPlay) {
    return Finish(Get(name, position), &duration, isPlay);
}

}  // namespace Framework::Effect
