#pragma once
// One pooled player ("Sound Player" under the pool root, with an audio source)
// and the factory that hands players out of a Pool.
//
// A player's play identity (Generation) changes at every Play and Dispose, so
// whoever remembers a play (the music ducking restore) can tell that the player
// has since been reused for something else.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "api/audio/ISoundManager.h"
#include "api/pool/IPool.h"
#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "framework/pool/Pool.h"

namespace Framework::AudioSound {

using GetClipFunc = std::function<std::shared_ptr<Engine::AudioClip>(const std::string& clipName)>;

class Sound final : public ISound,
                    public Pool::IPoolItem,
                    public Pool::IPoolSpawnEventHandler,
                    public Pool::IPoolDespawnEventHandler,
                    public std::enable_shared_from_this<Sound> {
public:
    using DespawnFunc = std::function<void(const std::shared_ptr<Sound>&)>;
    using DisposedFunc = std::function<void(Sound&)>;

    Sound(Engine::Transform* poolRoot, GetClipFunc getClip, DespawnFunc despawn, DisposedFunc disposed);
    ~Sound() override;

    bool IsLoop() const override { return _isLoop; }
    void SetIsLoop(bool loop) override { _isLoop = loop; }
    const std::string& ClipName() const override { return _clipName; }
    void SetClipName(std::string name) override { _clipName = std::move(name); }
    const PlayerSign& GetPlayerSign() const override { return _playerSign; }
    void SetPlayerSign(PlayerSign sign) override { _playerSign = std::move(sign); }
    Engine::AudioSource* Source() const override { return _source.Get(); }
    Engine::AudioSource* Play() override;
    Engine::AudioSource* Play(float volume, bool ignoreTimeScale) override;
    void SetSpeed(float speed) override;
    void SetVolume(float volume) override;
    void Dispose() override;

    // Handed out and playing (the source plays).
    bool IsPlaying() const;
    std::uint64_t Generation() const { return _generation; }
    bool HasWatch() const { return static_cast<bool>(_watch) && _watch.IsRunning(); }
    // Forgets the pool and the listener (their factory is going away).
    void Detach();

    std::uint32_t PoolId() const override { return _poolId; }
    void SetPoolId(std::uint32_t id) override { _poolId = id; }
    bool IsActive() const override { return _isActive; }
    void SetIsActive(bool active) override { _isActive = active; }
    // A player handed out again starts without a sign.
    void OnSpawn() override;
    // Back in the pool: source disabled, clip name cleared (the sign is kept).
    void OnDespawn() override;

private:
    Engine::AudioSource* Start(bool setLevels, float volume, bool ignoreTimeScale);
    static Engine::Routine Watch(std::weak_ptr<Sound> self);
    void StopWatch();

    std::string _clipName;
    PlayerSign _playerSign;
    bool _isLoop = false;
    std::uint32_t _poolId = 0;
    bool _isActive = false;
    std::uint64_t _generation = 0;
    GetClipFunc _getClip;
    DespawnFunc _despawn;
    DisposedFunc _disposed;
    Engine::Ref<Engine::GameObject> _object;
    Engine::Ref<Engine::AudioSource> _source;
    Engine::Coroutine _watch;
};

class ISoundFactory {
public:
    virtual ~ISoundFactory() = default;
    virtual std::shared_ptr<Sound> Create() = 0;
};

class SoundFactory final : public ISoundFactory {
public:
    // `disposed` hears every player that is disposed (before it goes back).
    SoundFactory(GetClipFunc getClip, const std::string& poolRootName, Sound::DisposedFunc disposed);
    ~SoundFactory() override;

    std::shared_ptr<Sound> Create() override;
    Engine::GameObject* PoolRoot() const { return _poolRoot.Get(); }
    const Pool::Pool<Sound>& GetPool() const { return *_pool; }

private:
    std::shared_ptr<Sound> DoCreate();

    std::unique_ptr<Pool::Pool<Sound>> _pool;
    Engine::Ref<Engine::GameObject> _poolRoot;
    GetClipFunc _getClipAtNameFunc;
    Sound::DisposedFunc _disposed;
};

}  // namespace Framework::AudioSound
