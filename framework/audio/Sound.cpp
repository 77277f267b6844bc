/*
 * Runs one audio source per player and recycles players through a pool. Starting a play loads the
 * clip by name, starts the source and sets a coroutine watching it. When the source stops, the
 * watch disposes the player, which tells the listener first and then goes back to the pool. The
 * factory owns the pool and the root object, and cuts its players loose before both go.
 */
#include "framework/audio/Sound.h"

#include "engine/core/Time.h"
#include "framework/core/Global.h"

namespace Framework::AudioSound {

Sound::Sound(Engine::Transform* poolRoot, GetClipFunc getClip, DespawnFunc despawn, DisposedFunc disposed)
    : _getClip(std::move(getClip)), _despawn(std::move(despawn)), _disposed(std::move(disposed)) {
    Engine::GameObject* go = Engine::GameObject::Create("Sound Player");
    if (poolRoot) go->GetTransform()->SetParent(poolRoot, false);
    auto* source = go->AddComponent<Engine::AudioSource>();
    source->SetPlayOnAwake(false);
    _object = go;
    _source = source;
}

Sound::~Sound() {
    StopWatch();
}

bool Sound::IsPlaying() const {
    auto* s = _source.Get();
    return _isActive && s && s->IsPlaying();
}

// Clip name and loop flag must be set before this call, as they are read here. Without setLevels
// the source keeps the volume and pitch of its last use.
Engine::AudioSource* Sound::Start(bool setLevels, float volume, bool ignoreTimeScale) {
    Engine::AudioSource* source = _source.Get();
    if (!source) return nullptr;
    ++_generation;
    source->SetClip(_getClip ? _getClip(_clipName) : nullptr);
    if (setLevels) {
        source->SetVolume(volume);
        // The time scale is sampled once: at 0.5 the clip starts at half speed, and a later change
        // does not reach it from here.
        source->SetPitch(ignoreTimeScale ? 1.0f : Engine::Time::TimeScale());
    }
    source->SetLoop(_isLoop);
    source->SetEnabled(true);
    source->Play();
    // A replay drops the watch of the previous play, so one player never has two.
    StopWatch();
    _watch = Core::Global::StartCoroutine(Watch(weak_from_this()));
    return source;
}

Engine::AudioSource* Sound::Play() {
    return Start(false, 0, false);
}

Engine::AudioSource* Sound::Play(float volume, bool ignoreTimeScale) {
    return Start(true, volume, ignoreTimeScale);
}

// Holds the player weakly, so a waiting watch does not keep it alive. A looping source goes on
// playing and is not ended here.
Engine::Routine Sound::Watch(std::weak_ptr<Sound> self) {
    co_await Engine::WaitForFrame{};
    for (;;) {
        auto s = self.lock();
        if (!s) co_return;
        auto* source = s->_source.Get();
        if (!source || !source->IsPlaying()) {
            s->Dispose();
            co_return;
        }
        // Let go before suspending; otherwise the coroutine would own the player for the whole
        // wait.
        s.reset();
        co_await Engine::WaitForFrame{};
    }
}

void Sound::StopWatch() {
    if (_watch) Core::Global::StopCoroutine(_watch);
    _watch = {};
}

void Sound::SetSpeed(float speed) {
    if (auto* s = _source.Get()) s->SetPitch(speed);
}

void Sound::SetVolume(float volume) {
    if (auto* s = _source.Get()) s->SetVolume(volume);
}

void Sound::Dispose() {
    StopWatch();
    if (auto* s = _source.Get()) s->Stop();
    if (!_isActive) return;  // already back in its pool
    ++_generation;
    // Keep this player alive through the hand-back even if the caller held the last reference.
    auto keep = shared_from_this();
    // The listener runs before the hand-back, so the player has left the manager's lists before
    // the pool can give it out again.
    if (_disposed) _disposed(*this);
    if (_despawn) _despawn(keep);
}

void Sound::OnSpawn() {
    _playerSign.reset();
}

void Sound::OnDespawn() {
    if (auto* s = _source.Get()) s->SetEnabled(false);
    _clipName.clear();
}

SoundFactory::SoundFactory(GetClipFunc getClip, const std::string& poolRootName, Sound::DisposedFunc disposed)
    : _getClipAtNameFunc(std::move(getClip)), _disposed(std::move(disposed)) {
    // DoCreate reads _pool and _poolRoot, so the pool must not make players inside its own
    // constructor.
    _pool = std::make_unique<Pool::Pool<Sound>>([this] { return DoCreate(); });
    Engine::GameObject* root = Engine::GameObject::Create(poolRootName);
    Engine::Object::DontDestroyOnLoad(root);
    _poolRoot = root;
}

void Sound::Detach() {
    StopWatch();
    _despawn = nullptr;
    _disposed = nullptr;
    _getClip = nullptr;
}

SoundFactory::~SoundFactory() {
    // A caller may hold a player longer than the factory lives; its callbacks would then point at
    // a destroyed pool and factory.
    for (const auto& s : _pool->AllObjects())
        s->Detach();
    if (auto* root = _poolRoot.Get()) Engine::Object::Destroy(root);
}

std::shared_ptr<Sound> SoundFactory::DoCreate() {
    Pool::Pool<Sound>* pool = _pool.get();
    return std::make_shared<Sound>(
        _poolRoot ? _poolRoot->GetTransform() : nullptr, _getClipAtNameFunc,
        [pool](const std::shared_ptr<Sound>& s) { pool->Despawn(s); },
        [this](Sound& s) {
            if (_disposed) _disposed(s);
        });
}

std::shared_ptr<Sound> SoundFactory::Create() {
    return _pool->Spawn();
}

}  // namespace Framework::AudioSound
