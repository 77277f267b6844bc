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

// Describes the audio, effect, animation and collider types to the Lua layer, one Bind chain per
// type, each naming the engine class it builds on. Plain member pointers serve where the engine's
// signature can be handed over as it is. Lambdas step in where a call has several forms, where a
// result needs converting, or where scripts get one field of a returned struct. An overload is a
// second entry under the same name, and its empty description leaves the wording to the first
// entry.
void BindAudio() {
    using namespace Engine;
    // A script can read these values but not set them, as no setter is given. The cast in samples
    // gives Lua a signed 64-bit integer, whatever integer type the engine counts frames in.
    Bind<AudioClip>("Engine.AudioClip")
        .Summary("Sound data.")
        .Base<Object>()
        .Property("length", &AudioClip::Length, "Length in seconds.")
        .Property("channels", &AudioClip::Channels, "Number of channels.")
        .Property("frequency", &AudioClip::Frequency, "Sample rate in hertz.")
        .Property(
            "samples", [](const AudioClip& c) { return static_cast<std::int64_t>(c.SampleFrames()); },
            "Length in samples.");
    // isPlaying has no setter, so a script changes it through Play, Stop, Pause and UnPause, while
    // time has one and so lets a script seek. Values go straight to the engine's setters; this
    // binding does not itself hold volume to the range in its text.
    Bind<AudioSource>("Engine.AudioSource")
        .Summary("Plays a clip.")
        .Base<MonoBehaviour>()
        .Property("clip", &AudioSource::Clip, &AudioSource::SetClip, "The clip to play.")
        .Property("volume", &AudioSource::Volume, &AudioSource::SetVolume, "Volume, 0 to 1.")
        .Property("pitch", &AudioSource::Pitch, &AudioSource::SetPitch, "Pitch (playback speed) factor.")
        .Property("loop", &AudioSource::Loop, &AudioSource::SetLoop, "Whether the clip loops.")
        .Property("mute", &AudioSource::Mute, &AudioSource::SetMute, "Whether it is muted.")
        .Property("playOnAwake", &AudioSource::PlayOnAwake, &AudioSource::SetPlayOnAwake,
                  "Plays when the object wakes.")
        .Property("isPlaying", &AudioSource::IsPlaying, "Whether it is playing.")
        .Property("time", &AudioSource::Time, &AudioSource::SetTime, "Playback position in seconds.")
        .Method("Play", &AudioSource::Play, "Plays the clip.")
        .Method("Stop", &AudioSource::Stop, "Stops playback.")
        .Method("Pause", &AudioSource::Pause, "Pauses playback.")
        .Method("UnPause", &AudioSource::UnPause, "Resumes paused playback.");
    // Both properties are static: a script reads and writes them on the class, without a listener
    // object, and a change holds for every script that shares the engine.
    Bind<AudioListener>("Engine.AudioListener")
        .Summary("The listener of every sound: master volume and pause.")
        .Base<Behaviour>()
        .StaticProperty("volume", &AudioListener::Volume, &AudioListener::SetVolume, "Master volume, 0 to 1.")
        .StaticProperty("pause", &AudioListener::Pause, &AudioListener::SetPause, "Pauses every sound.");

    // A C++ member pointer carries no default arguments, so the short and long forms are separate
    // lambdas. Play() leaves the choice about children to the engine's default, while Play(false)
    // passes the script's own. Simulate takes one or three arguments: Simulate(0.5) keeps the
    // engine's defaults for children and restart, and Simulate(0.5, true, false) sets both. There
    // is no entry with two.
    Bind<ParticleSystem>("Engine.ParticleSystem")
        .Summary("A particle effect.")
        .Base<MonoBehaviour>()
        .Property("isPlaying", &ParticleSystem::IsPlaying, "Whether it plays.")
        .Property("isStopped", &ParticleSystem::IsStopped, "Whether it is stopped.")
        .Property("isPaused", &ParticleSystem::IsPaused, "Whether it is paused.")
        .Property("isEmitting", &ParticleSystem::IsEmitting, "Whether it emits.")
        .Property("time", &ParticleSystem::Time, "Playback position in seconds.")
        .Property("simulationSpeed", &ParticleSystem::SimulationSpeed, &ParticleSystem::SetSimulationSpeed,
                  "Speed factor of the simulation.")
        .Property("loop", &ParticleSystem::loop, "Whether it loops.")
        .Property("duration", &ParticleSystem::duration, "Length of one cycle in seconds.")
        .Property("useUnscaledTime", &ParticleSystem::useUnscaledTime, "Runs on unscaled time.")
        .Method(
            "Play", [](ParticleSystem& p) { p.Play(); }, "Plays, with its children unless told otherwise.")
        .Method(
            "Play", [](ParticleSystem& p, bool withChildren) { p.Play(withChildren); }, "withChildren", "")
        .Method(
            "Stop", [](ParticleSystem& p) { p.Stop(); }, "Stops, with its children unless told otherwise.")
        .Method(
            "Stop", [](ParticleSystem& p, bool withChildren) { p.Stop(withChildren); }, "withChildren", "")
        .Method(
            "Pause", [](ParticleSystem& p) { p.Pause(); }, "Pauses.")
        .Method(
            "Simulate", [](ParticleSystem& p, float t) { p.Simulate(t); }, "time",
            "Advances the simulation by a time in seconds.")
        .Method(
            "Simulate",
            [](ParticleSystem& p, float t, bool children, bool restart) { p.Simulate(t, children, restart); },
            "time, withChildren, restart", "");
    // The three GetCurrentState methods each ask the animator afresh and keep one field of the
    // answer, so a name and a length read on either side of a state change belong to different
    // states. CrossFade's duration is normalised, a fraction rather than seconds.
    Bind<Animator>("Engine.Animator")
        .Summary("Plays the states of an animation controller.")
        .Base<MonoBehaviour>()
        .Property("speed", &Animator::Speed, &Animator::SetSpeed, "Playback speed.")
        .Property("layerCount", &Animator::LayerCount, "Number of layers.")
        .Method(
            "Play", [](Animator& a, const std::string& s) { a.Play(s); }, "stateName",
            "Plays the named state, on a layer if given.")
        .Method(
            "Play", [](Animator& a, const std::string& s, int layer) { a.Play(s, layer); },
            "stateName, layer", "")
        .Method(
            "CrossFade", [](Animator& a, const std::string& s, float d) { a.CrossFade(s, d); },
            "stateName, duration", "Fades into the named state over a normalised duration.")
        .Method("IsInTransition", &Animator::IsInTransition, "layer",
                "Whether a layer is between two states.")
        .Method(
            "GetCurrentStateLength",
            [](const Animator& a, int layer) { return a.GetCurrentAnimatorStateInfo(layer).length; }, "layer",
            "Length in seconds of the current state on a layer.")
        .Method(
            "GetCurrentStateNormalizedTime",
            [](const Animator& a, int layer) { return a.GetCurrentAnimatorStateInfo(layer).normalizedTime; },
            "layer", "Normalised time of the current state on a layer.")
        .Method(
            "GetCurrentStateName",
            [](const Animator& a, int layer) { return a.GetCurrentAnimatorStateInfo(layer).name; }, "layer",
            "Name of the current state on a layer.");
    // Unlike the Animator's Play, both forms here return the engine's own result to the script.
    // Speed is set per clip, through the clip's state, not for the component as a whole.
    Bind<Animation>("Engine.Animation")
        .Summary("Plays animation clips by name.")
        .Base<MonoBehaviour>()
        .Method(
            "Play", [](Animation& a) { return a.Play(); }, "Plays the default clip, or the named one.")
        .Method(
            "Play", [](Animation& a, const std::string& clip) { return a.Play(clip); }, "clip", "")
        .Method("Stop", &Animation::Stop, "Stops every clip.")
        .Method(
            "IsPlaying", [](const Animation& a, const std::string& clip) { return a.IsPlaying(clip); },
            "clip", "Whether the named clip is playing.")
        .Method(
            "SetSpeed",
            [](Animation& a, const std::string& clip, float speed) {
                // When there is no state for the clip name, the call does nothing and raises no
                // error, so a script gets no sign that the speed was not set.
                if (AnimationState* s = a.GetState(clip)) s->speed = speed;
            },
            "clip, speed", "Sets the playback speed of the named clip.");
    // A script can read the number of points and clear the trail, but this binding gives no way to
    // set the points one by one.
    Bind<TrailRenderer>("Engine.TrailRenderer")
        .Summary("A trail behind a moving object.")
        .Base<MonoBehaviour>()
        .Property("positionCount", &TrailRenderer::PositionCount, "Number of points in the trail.")
        .Method("Clear", &TrailRenderer::Clear, "Removes every point.");
    // The box is described in local space, while Contains and ClosestPoint take world positions. A
    // script should therefore not compare center directly with a position it would pass to those
    // two methods.
    Bind<BoxCollider>("Engine.BoxCollider")
        .Summary("A box-shaped collider.")
        .Base<Behaviour>()
        .Property("center", &BoxCollider::center, "Centre of the box, local.")
        .Property("size", &BoxCollider::size, "Size of the box, local.")
        .Property("isTrigger", &BoxCollider::isTrigger, "Whether the collider is a trigger.")
        .Method("Contains", &BoxCollider::Contains, "worldPoint",
                "Whether a world position is inside the box.")
        .Method("ClosestPoint", &BoxCollider::ClosestPoint, "worldPoint",
                "The point of the box nearest a world position.");
}

}  // namespace Framework::Lua::Bindings
