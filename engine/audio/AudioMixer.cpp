/*
 * Sums voices into one interleaved stereo buffer by stepping a fractional read position through
 * each clip, blending neighbouring frames linearly and ramping the gain. Render zeroes the buffer
 * first because MixVoice only adds, and clamps after the last voice so that loud voices of
 * opposite sign can still cancel.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

void AudioMixer::MixVoice(const AudioVoice& voice, std::size_t frames, float* out) {
    const AudioClip::Samples* s = voice.samples.get();
    if (!s || frames == 0 || voice.step <= 0) return;
    const std::size_t length = s->Frames();
    if (length == 0) return;
    const int ch = s->channels;
    const float* data = s->data.data();
    const double len = static_cast<double>(length);
    double pos = voice.startFrame;
    if (voice.loop) {
        pos = std::fmod(pos, len);
        if (pos < 0) pos += len;
    }
    // Dividing by frames - 1 makes the last output frame land on gainEnd: 0 to 1 over 5 frames
    // steps by 0.25.
    const float gainStep =
        frames > 1 ? (voice.gainEnd - voice.gainStart) / static_cast<float>(frames - 1) : 0.0f;
    float gain = voice.gainStart;
    for (std::size_t i = 0; i < frames; ++i, gain += gainStep) {
        if (pos >= len) {
            if (!voice.loop) break;
            pos -= len;
        }
        std::size_t i0 = static_cast<std::size_t>(pos);
        std::size_t i1 = i0 + 1;
        // The clip's last frame has no successor: a loop blends towards frame 0, a one-shot holds
        // its own value.
        if (i1 >= length) i1 = voice.loop ? 0 : i0;
        // For example, pos 2.25 reads frames 2 and 3 with a weight of 0.25 on frame 3.
        float frac = static_cast<float>(pos - static_cast<double>(i0));
        const float* a = data + i0 * static_cast<std::size_t>(ch);
        const float* b = data + i1 * static_cast<std::size_t>(ch);
        float left = a[0] + (b[0] - a[0]) * frac;
        float right = ch > 1 ? a[1] + (b[1] - a[1]) * frac : left;
        out[2 * i] += left * gain;
        out[2 * i + 1] += right * gain;
        pos += voice.step;
    }
}

void AudioMixer::Render(const AudioBlock& block, float* out) {
    std::memset(out, 0, block.frames * kOutputChannels * sizeof(float));
    for (const AudioVoice& v : block.voices)
        MixVoice(v, block.frames, out);
    for (std::size_t i = 0; i < block.frames * kOutputChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace Engine
