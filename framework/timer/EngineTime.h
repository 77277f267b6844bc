/*
 * Declares a replaceable time source: code reads through ITime, and EngineTime is the
 * implementation that forwards to the engine. Instance hands out a shared ITime, so a substitute
 * passed to SetInstance reaches later callers without changes on their side.
 */
#pragma once
// An object view of the engine's frame and time counters, for scripts. Every
// property reads or writes the engine's value of the same meaning.
#include <cstdint>
#include <memory>

namespace Framework::Common {

// Five values can be written, each by a Set method next to its getter; the rest are read-only. A
// substitute must implement every one of them, since none has a default body.
class ITime {
public:
    // Lets an owner delete an implementation through an ITime pointer.
    virtual ~ITime() = default;
    virtual float RealtimeSinceStartup() const = 0;
    virtual std::int32_t RenderedFrameCount() const = 0;
    virtual std::int32_t FrameCount() const = 0;
    virtual float TimeScale() const = 0;
    virtual void SetTimeScale(float value) = 0;
    virtual float MaximumParticleDeltaTime() const = 0;
    virtual void SetMaximumParticleDeltaTime(float value) = 0;
    virtual float SmoothDeltaTime() const = 0;
    virtual float MaximumDeltaTime() const = 0;
    virtual void SetMaximumDeltaTime(float value) = 0;
    virtual std::int32_t CaptureFramerate() const = 0;
    virtual void SetCaptureFramerate(std::int32_t value) = 0;
    virtual float FixedDeltaTime() const = 0;
    virtual void SetFixedDeltaTime(float value) = 0;
    virtual float UnscaledDeltaTime() const = 0;
    virtual float FixedUnscaledTime() const = 0;
    virtual float UnscaledTime() const = 0;
    virtual float FixedTime() const = 0;
    virtual float DeltaTime() const = 0;
    virtual float TimeSinceLevelLoad() const = 0;
    virtual float Time() const = 0;
    virtual float FixedUnscaledDeltaTime() const = 0;
    virtual bool InFixedTimeStep() const = 0;
};

// Holds no fields, so its objects are interchangeable and a fresh one made after a reset loses
// nothing.
class EngineTime final : public ITime {
public:
    // The shared instance, created at first use. Setting null makes the next
    // read create a fresh EngineTime.
    static std::shared_ptr<ITime> Instance();
    // Shares ownership of the given object. Pointers handed out earlier are not redirected, so
    // code that should follow a replacement must call Instance again rather than keep its pointer.
    static void SetInstance(std::shared_ptr<ITime> instance);

    float RealtimeSinceStartup() const override;
    std::int32_t RenderedFrameCount() const override;
    std::int32_t FrameCount() const override;
    float TimeScale() const override;
    void SetTimeScale(float value) override;
    float MaximumParticleDeltaTime() const override;
    void SetMaximumParticleDeltaTime(float value) override;
    float SmoothDeltaTime() const override;
    float MaximumDeltaTime() const override;
    void SetMaximumDeltaTime(float value) override;
    std::int32_t CaptureFramerate() const override;
    void SetCaptureFramerate(std::int32_t value) override;
    float FixedDeltaTime() const override;
    void SetFixedDeltaTime(float value) override;
    float UnscaledDeltaTime() const override;
    float FixedUnscaledTime() const override;
    float UnscaledTime() const override;
    float FixedTime() const override;
    float DeltaTime() const override;
    float TimeSinceLevelLoad() const override;
    float Time() const override;
    float FixedUnscaledDeltaTime() const override;
    bool InFixedTimeStep() const override;
};

}  // namespace Framework::Common
