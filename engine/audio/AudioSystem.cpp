/*
 * Advances the live sources at the end of each frame and, while a capture is open, first describes
 * what they play as a block of voices for a worker thread to mix. EndOfFrame fills the block on
 * the main thread, Push queues it, and the worker renders it into the file, the sink or both. The
 * queue and closing flag are shared under the worker's mutex; the source list and mix timeline are
 * used without a lock. The frame hook stays attached while there is a source or a capture.
 */
#include "engine/audio/AudioSystem.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Console.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeHook.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {

// The worker that mixes queued blocks and writes them.
class CaptureWorker {
public:
    CaptureWorker(SNDFILE* file, AudioSystem::BlockSink sink) : _file(file), _sink(std::move(sink)) {
        // Started in the constructor body, when the mutex, condition and queue declared after
        // _thread already exist.
        _thread = std::thread([this] { Run(); });
    }
    ~CaptureWorker() { Finish(); }

    void Push(AudioBlock block) {
        {
            std::lock_guard lock(_mutex);
            _queue.push_back(std::move(block));
        }
        _wake.notify_one();
    }

    // Asks the worker to drain the queue, waits for it, then closes the file. Repeating it is
    // harmless, as the destructor does after StopCapture: the thread is no longer joinable and
    // _file is null.
    AudioSystem::CaptureStats Finish() {
        {
            std::lock_guard lock(_mutex);
            _closing = true;
        }
        _wake.notify_one();
        if (_thread.joinable()) _thread.join();
        if (_file) {
            sf_close(_file);
            _file = nullptr;
        }
        return _stats;
    }

private:
    void Run() {
        std::vector<float> buffer;
        for (;;) {
            AudioBlock block;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _closing || !_queue.empty(); });
                // The wait ended with nothing queued, so closing was requested. Blocks still
                // queued at closing are mixed before this exit is reached.
                if (_queue.empty()) return;
                block = std::move(_queue.front());
                _queue.pop_front();
            }
            // Mixing and writing happen outside the lock, so Push contends only with the short
            // queue handover.
            buffer.resize(block.frames * AudioMixer::kOutputChannels);
            AudioMixer::Render(block, buffer.data());
            if (_file) sf_writef_float(_file, buffer.data(), static_cast<sf_count_t>(block.frames));
            if (_sink) _sink(buffer.data(), block.frames);
            _stats.frames += block.frames;
            _stats.blocks += 1;
        }
    }

    SNDFILE* _file;
    AudioSystem::BlockSink _sink;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<AudioBlock> _queue;
    bool _closing = false;
    AudioSystem::CaptureStats _stats;  // worker thread until joined
};

struct State {
    std::vector<AudioSource*> sources;
    RuntimeHook hook{&Runtime::OnEndOfFrame, [] { AudioSystem::EndOfFrame(Time::UnscaledDeltaTime()); }};
    std::unique_ptr<CaptureWorker> capture;
    AudioSystem::BlockSink sink;
    double mixSeconds = 0;
    std::int64_t mixFrames = 0;
};

State& S() {
    static State s;
    return s;
}

void Hook() {
    S().hook.Attach();
}

// Nothing to play or capture: the frame does not need the pass.
void UnhookWhenIdle() {
    State& s = S();
    // Either a live source or an open capture still needs the pass: a capture without sources must
    // go on producing silence.
    if (!s.sources.empty() || s.capture) return;
    s.hook.Detach();
}

}  // namespace

void AudioSystem::Register(AudioSource* source) {
    S().sources.push_back(source);
    Hook();
}

void AudioSystem::Unregister(AudioSource* source) {
    auto& v = S().sources;
    v.erase(std::remove(v.begin(), v.end(), source), v.end());
    UnhookWhenIdle();
}

std::size_t AudioSystem::SourceCount() {
    return S().sources.size();
}

void AudioSystem::SetSink(BlockSink sink) {
    S().sink = std::move(sink);
}

bool AudioSystem::StartCapture(const std::string& path, std::string* error) {
    State& s = S();
    if (s.capture) {
        if (error) *error = "a capture is already open";
        return false;
    }
    if (!Runtime::Current()) {
        if (error) *error = "no runtime";
        return false;
    }
    // An empty path leaves the file null, and the capture then feeds only the sink.
    SNDFILE* file = nullptr;
    if (!path.empty()) {
        SF_INFO info{};
        info.samplerate = AudioMixer::kOutputRate;
        info.channels = AudioMixer::kOutputChannels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file) {
            if (error) *error = std::string("cannot write ") + path + ": " + sf_strerror(nullptr);
            return false;
        }
        // Float samples are clipped, not wrapped, when written as 16-bit.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    // The worker gets its own copy of the sink, so a later SetSink takes effect with the next
    // capture.
    s.capture = std::make_unique<CaptureWorker>(file, s.sink);
    s.mixSeconds = 0;
    s.mixFrames = 0;
    Hook();
    return true;
}

AudioSystem::CaptureStats AudioSystem::StopCapture() {
    State& s = S();
    if (!s.capture) return {};
    // Blocks until every queued block is written; only after the join are the worker's counters
    // read here.
    CaptureStats stats = s.capture->Finish();
    s.capture.reset();
    stats.seconds = static_cast<double>(stats.frames) / AudioMixer::kOutputRate;
    UnhookWhenIdle();
    return stats;
}

bool AudioSystem::IsCapturing() {
    return S().capture != nullptr;
}

void AudioSystem::EndOfFrame(double dt) {
    State& s = S();
    // Written as a negated comparison so that NaN is rejected along with zero and negative times.
    if (!(dt > 0)) return;
    const bool paused = AudioListener::Pause();
    if (s.capture) {
        s.mixSeconds += dt;
        // Rounds the running total rather than each frame, so rounding errors do not add up. Two
        // frames of 0.01001 s end at 480.48 and 960.96, giving blocks of 480 and 481 frames.
        auto end = static_cast<std::int64_t>(std::llround(s.mixSeconds * AudioMixer::kOutputRate));
        AudioBlock block;
        block.frames = static_cast<std::size_t>(std::max<std::int64_t>(0, end - s.mixFrames));
        s.mixFrames = end;
        // A paused listener still gets a block, without voices, so the capture keeps its length as
        // silence.
        if (!paused) {
            const float listener = AudioListener::Volume();
            for (AudioSource* src : s.sources) {
                if (!src->IsPlaying() || !src->IsActiveAndEnabled()) continue;
                auto clip = src->Clip();
                if (!clip || !clip->HasSamples()) continue;
                AudioVoice v;
                v.samples = clip->GetSamples();
                // Read before the sources advance below, so the block starts where this frame
                // starts. At 0.5 s a 44100 Hz clip starts at frame 22050, and at pitch 1 it steps
                // 0.91875 clip frames per output frame.
                v.startFrame = src->TimeAsDouble() * clip->Frequency();
                v.step = static_cast<double>(src->Pitch()) * clip->Frequency() / AudioMixer::kOutputRate;
                float gain = src->Mute() ? 0.0f : src->Volume() * listener;
                // A reference into the source: storing this block's final gain makes the next
                // block start there. A volume or mute change is thus ramped over one frame instead
                // of jumping, which would click.
                float& last = src->LastGain();
                v.gainStart = last < 0 ? gain : last;
                v.gainEnd = gain;
                last = gain;
                v.loop = src->Loop();
                block.voices.push_back(std::move(v));
            }
        }
        s.capture->Push(std::move(block));
    }
    // Returning before the advance holds every source at its position during a pause.
    if (paused) return;
    // Copied: advancing never destroys, but keep the walk independent of the list.
    std::vector<AudioSource*> sources = s.sources;
    for (AudioSource* src : sources)
        if (src->IsActiveAndEnabled()) src->Advance(dt);
}

}  // namespace Engine
