#pragma once
// The audio system: knows every live AudioSource, and at the end of each frame
// (Runtime::OnEndOfFrame) advances the playing ones by the frame's unscaled
// time. While a capture is open it also takes a snapshot of what each playing
// source plays during the frame (an AudioBlock) and hands it to a worker thread,
// which mixes it and appends it to a 48 kHz stereo WAV file. The main thread
// only fills and queues the snapshot; it never waits for the worker.
//
// The mix timeline is the run's unscaled time: each frame adds
// round(48000 x unscaled time) frames, silence when nothing plays.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

class AudioSource;
class Runtime;
struct AudioBlock;

class AudioSystem {
public:
    // Main thread.
    static void Register(AudioSource* source);
    static void Unregister(AudioSource* source);
    static std::size_t SourceCount();

    // Starts writing the mix to a WAV file (16-bit, 48 kHz, stereo) from this
    // frame on. False with a reason when the file cannot be made or a capture is
    // already open. Needs a Runtime.
    static bool StartCapture(const std::string& path, std::string* error = nullptr);
    // A consumer of mixed blocks instead of (or beside) the file; called on the
    // worker thread with frames x 2 floats. Set before StartCapture.
    using BlockSink = std::function<void(const float* samples, std::size_t frames)>;
    static void SetSink(BlockSink sink);
    struct CaptureStats {
        std::uint64_t frames = 0;  // output frames written
        std::uint64_t blocks = 0;
        double seconds = 0;
    };
    // Mixes what is queued, closes the file and joins the worker. Returns what
    // was written; nothing happens (zero stats) without an open capture.
    static CaptureStats StopCapture();
    static bool IsCapturing();

    // One frame's work; the runtime hook calls it. Exposed for tests driving
    // sources without a hook.
    static void EndOfFrame(double unscaledDeltaTime);
};

}  // namespace Engine
