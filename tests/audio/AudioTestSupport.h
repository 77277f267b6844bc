#pragma once
// Clips made for tests: sine tones as samples, encoded to real WAV, OGG or MP3
// files with libsndfile; reading a mix file back and measuring its level.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"

namespace AudioTest {

// Interleaved samples of a sine of `amplitude` at `hz`.
std::vector<float> Sine(float seconds, int rate, int channels, float hz = 440.0f, float amplitude = 0.5f);
std::shared_ptr<Engine::AudioClip> SineClip(const std::string& name, float seconds, int rate = 48000,
                                            int channels = 2, float amplitude = 0.5f);
// Encodes samples to a file: ".wav" (16-bit), ".ogg" (Vorbis) or ".mp3".
bool WriteAudioFile(const std::filesystem::path& path, const std::vector<float>& samples, int rate,
                    int channels);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

struct Mix {
    int rate = 0, channels = 0;
    std::vector<float> data;  // interleaved
    std::size_t Frames() const { return channels ? data.size() / static_cast<std::size_t>(channels) : 0; }
};
Mix ReadMix(const std::filesystem::path& path);
// RMS over both channels of the frames in [from, to) seconds.
double Rms(const Mix& mix, double from, double to);

}  // namespace AudioTest
