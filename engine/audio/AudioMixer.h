#pragma once
// The software mixer: renders blocks of voices (what the playing sources play
// during one frame) into 48 kHz stereo float samples. Pure computation over
// snapshots, so it runs on any thread; the clips' samples are shared and never
// change.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/AssetTypes.h"

namespace Engine {

struct AudioVoice {
    std::shared_ptr<const AudioClip::Samples> samples;
    double startFrame = 0;  // position in the clip's frames at the block start
    double step = 1;        // clip frames per output frame (pitch x clip rate / output rate)
    float gainStart = 1;    // gain at the first output frame, ramped to gainEnd
    float gainEnd = 1;
    bool loop = false;
};

struct AudioBlock {
    std::size_t frames = 0;  // output frames
    std::vector<AudioVoice> voices;
};

class AudioMixer {
public:
    static constexpr int kOutputRate = 48000;
    static constexpr int kOutputChannels = 2;

    // Renders the block into out (frames x 2 floats, overwritten), clamped to
    // [-1, 1]. A mono clip plays on both sides; of more than two channels the
    // first two are used.
    static void Render(const AudioBlock& block, float* out);
    // Adds one voice into out (not clamped).
    static void MixVoice(const AudioVoice& voice, std::size_t frames, float* out);
};

}  // namespace Engine
