// The engine's audio and effect stand-ins as scripts see them: Engine.AudioClip,
// Engine.AudioSource, Engine.AudioListener, Engine.ParticleSystem,
// Engine.Animator, Engine.Animation, Engine.TrailRenderer, Engine.BoxCollider.
#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/fx/Animator.h"
#include "engine/fx/BoxCollider.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TrailRenderer.h"
#include "engine/lua/Lua.h"
#include "framework/lua/Bindings.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;

void BindAudio() {
    using namespace Engine;
    Bind<AudioClip>("Engine.AudioClip")
        .Base<Object>()
        .Property("length", &AudioClip::Length)
        .Property("channels", &AudioClip::Channels)
        .Property("frequency", &AudioClip::Frequency)
        .Property("samples", [](const AudioClip& c) { return static_cast<std::int64_t>(c.SampleFrames()); });
    Bind<AudioSource>("Engine.AudioSource")
        .Base<MonoBehaviour>()
        .Property("clip", &AudioSource::Clip, &AudioSource::SetClip)
        .Property("volume", &AudioSource::Volume, &AudioSource::SetVolume)
        .Property("pitch", &AudioSource::Pitch, &AudioSource::SetPitch)
        .Property("loop", &AudioSource::Loop, &AudioSource::SetLoop)
        .Property("mute", &AudioSource::Mute, &AudioSource::SetMute)
        .Property("playOnAwake", &AudioSource::PlayOnAwake, &AudioSource::SetPlayOnAwake)
        .Property("isPlaying", &AudioSource::IsPlaying)
        .Property("time", &AudioSource::Time, &AudioSource::SetTime)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause);
    Bind<AudioListener>("Engine.AudioListener")
        .Base<Behaviour>()
        .StaticProperty("volume", &AudioListener::Volume, &AudioListener::SetVolume)
        .StaticProperty("pause", &AudioListener::Pause, &AudioListener::SetPause);

    Bind<ParticleSystem>("Engine.ParticleSystem")
        .Base<MonoBehaviour>()
        .Property("isPlaying", &ParticleSystem::IsPlaying)
        .Property("isStopped", &ParticleSystem::IsStopped)
        .Property("isPaused", &ParticleSystem::IsPaused)
        .Property("isEmitting", &ParticleSystem::IsEmitting)
        .Property("time", &ParticleSystem::Time)
        .Property("simulationSpeed", &ParticleSystem::SimulationSpeed, &ParticleSystem::SetSimulationSpeed)
        .Property("loop", &ParticleSystem::loop)
        .Property("duration", &ParticleSystem::duration)
        .Property("useUnscaledTime", &ParticleSystem::useUnscaledTime)
        .Method("Play", [](ParticleSystem& p) { p.Play(); })
        .Method("Play", [](ParticleSystem& p, bool withChildren) { p.Play(withChildren); })
        .Method("Stop", [](ParticleSystem& p) { p.Stop(); })
        .Method("Stop", [](ParticleSystem& p, bool withChildren) { p.Stop(withChildren); })
        .Method("Pause", [](ParticleSystem& p) { p.Pause(); })
        .Method("Simulate", [](ParticleSystem& p, float t) { p.Simulate(t); })
        .Method("Simulate", [](ParticleSystem& p, float t, bool children, bool restart) {
            p.Simulate(t, children, restart);
        });
    Bind<Animator>("Engine.Animator")
        .Base<MonoBehaviour>()
        .Property("speed", &Animator::Speed, &Animator::SetSpeed)
        .Property("layerCount", &Animator::LayerCount)
        .Method("Play", [](Animator& a, const std::string& s) { a.Play(s); })
        .Method("Play", [](Animator& a, const std::string& s, int layer) { a.Play(s, layer); })
        .Method("CrossFade", [](Animator& a, const std::string& s, float d) { a.CrossFade(s, d); })
        .Method("IsInTransition", &Animator::IsInTransition)
        .Method("GetCurrentStateLength",
                [](const Animator& a, int layer) { return a.GetCurrentAnimatorStateInfo(layer).length; })
        .Method(
            "GetCurrentStateNormalizedTime",
            [](const Animator& a, int layer) { return a.GetCurrentAnimatorStateInfo(layer).normalizedTime; })
        .Method("GetCurrentStateName",
                [](const Animator& a, int layer) { return a.GetCurrentAnimatorStateInfo(layer).name; });
    Bind<Animation>("Engine.Animation")
        .Base<MonoBehaviour>()
        .Method("Play", [](Animation& a) { return a.Play(); })
        .Method("Play", [](Animation& a, const std::string& clip) { return a.Play(clip); })
        .Method("Stop", &Animation::Stop)
        .Method("IsPlaying", [](const Animation& a, const std::string& clip) { return a.IsPlaying(clip); })
        .Method("SetSpeed", [](Animation& a, const std::string& clip, float speed) {
            if (AnimationState* s = a.GetState(clip)) s->speed = speed;
        });
    Bind<TrailRenderer>("Engine.TrailRenderer")
        .Base<MonoBehaviour>()
        .Property("positionCount", &TrailRenderer::PositionCount)
        .Method("Clear", &TrailRenderer::Clear);
    Bind<BoxCollider>("Engine.BoxCollider")
        .Base<Behaviour>()
        .Property("center", &BoxCollider::center)
        .Property("size", &BoxCollider::size)
        .Property("isTrigger", &BoxCollider::isTrigger)
        .Method("Contains", &BoxCollider::Contains)
        .Method("ClosestPoint", &BoxCollider::ClosestPoint);
}

}  // namespace Framework::Lua::Bindings
