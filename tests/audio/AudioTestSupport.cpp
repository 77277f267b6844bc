/*
 * Makes sine tones as float samples, encodes them to audio files through libsndfile, and reads a
 * finished mix back to measure its level over a span of time. Samples are interleaved throughout,
 * so a buffer holds frames times channels values. A mix that cannot be opened comes back with rate
 * 0, which the level measurement turns into 0.
 */
#include "tests/audio/AudioTestSupport.h"

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace AudioTest {

std::vector<float> Sine(float seconds, int rate, int channels, float hz, float amplitude) {
    // Rounds to the nearest whole frame: 1.25 s at 22050 Hz is 27562.5, which becomes 27563
    // frames.
    auto frames = static_cast<std::size_t>(std::lround(seconds * static_cast<float>(rate)));
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c)
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
    return out;
}

std::shared_ptr<Engine::AudioClip> SineClip(const std::string& name, float seconds, int rate, int channels,
                                            float amplitude) {
    return Engine::AudioClip::Create(name, channels, rate, Sine(seconds, rate, channels, 440.0f, amplitude));
}

bool WriteAudioFile(const std::filesystem::path& path, const std::vector<float>& samples, int rate,
                    int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    // The extension alone picks the encoder and is compared case-sensitively; an unknown one
    // returns false before a file is created.
    std::string ext = path.extension().string();
    if (ext == ".wav")
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    else if (ext == ".ogg")
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else if (ext == ".mp3")
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    else
        return false;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // The writef call counts frames, not single values, hence the division by the channel count.
    sf_writef_float(f, samples.data(),
                    static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels)));
    sf_close(f);
    return true;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Mix ReadMix(const std::filesystem::path& path) {
    Mix mix;
    SF_INFO info{};
    // For reading, libsndfile wants the info struct zeroed beforehand and fills it from the file's
    // header.
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return mix;
    mix.rate = info.samplerate;
    mix.channels = info.channels;
    mix.data.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, mix.data.data(), info.frames);
    sf_close(f);
    return mix;
}

double Rms(const Mix& mix, double from, double to) {
    if (!mix.rate) return 0;
    // The span is clamped to the mix, then taken half-open: 0.0 to 0.5 s at 48000 Hz covers frames
    // 0 to 23999.
    auto a = static_cast<std::size_t>(std::max(0.0, from) * mix.rate);
    auto b = std::min(mix.Frames(), static_cast<std::size_t>(to * mix.rate));
    if (b <= a) return 0;
    double sum = 0;
    for (std::size_t i = a * static_cast<std::size_t>(mix.channels);
         i < b * static_cast<std::size_t>(mix.channels); ++i)
        sum += static_cast<double>(mix.data[i]) * mix.data[i];
    return std::sqrt(sum / static_cast<double>((b - a) * static_cast<std::size_t>(mix.channels)));
}

}  // namespace AudioTest
