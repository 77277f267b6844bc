/*
 * Turns raw bytes and JSON into live asset objects, and keeps the registry of runtime type tags
 * that name their kinds. Encoded images pass a size check and then stb, which yields a top-down
 * RGBA buffer that is flipped into the texture's bottom-up storage; PNG encoding flips it back.
 * Encoded audio is pulled through libsndfile callbacks into interleaved floats that a clip holds
 * by shared pointer. Both static decode steps touch only their arguments, so they can run before
 * the object that receives the result exists. The type registry and the screen buffer are
 * process-wide, and of these two only the registry is guarded by a mutex.
 */
#include "engine/assets/AssetTypes.h"

#include "engine/core/Application.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sndfile.h>

#include "engine/core/Serialization.h"

// stb stays private to this file: static functions, no symbols that could meet
// another copy of stb elsewhere in the program.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_PSD
#define STBI_NO_HDR
#define STBI_NO_PIC
#define STBI_NO_PNM
#define STBI_NO_GIF
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace Engine {

// ---------------------------------------------------------------- AssetType

namespace {
// Holds borrowed pointers to tags that Of<T>() allocates and keeps for the whole run. The map
// serves lookup by C++ type; the vector keeps registration order, which decides the winner when
// two tags share a name.
struct TypeRegistry {
    std::mutex mutex;
    std::unordered_map<std::type_index, const AssetType*> byType;
    std::vector<const AssetType*> all;
};
// A function-local static is built on first use, so a static initialiser in another source file
// can call Of<T>() before this file's globals exist.
TypeRegistry& Types() {
    static TypeRegistry r;
    return r;
}

// The known kinds exist (and can be found by C++ type) from the start.
const bool g_knownTypes = [] {
    AssetType::Any();
    AssetType::Of<TextAsset>();
    AssetType::Of<Texture2D>();
    AssetType::Of<Sprite>();
    AssetType::Of<SpriteAtlas>();
    AssetType::Of<AudioClip>();
    AssetType::Of<Material>();
    AssetType::Of<RecordAsset>();
    AssetType::Of<Prefab>();
    return true;
}();
}  // namespace

AssetType::AssetType(std::string name, std::type_index type, AcceptFn accepts)
    : _name(std::move(name)), _type(type), _accepts(accepts) {}

const AssetType& AssetType::Any() {
    return Of<Object>();
}

// Names types that declare no kAssetTypeName. It cuts everything up to the last "::", so
// "Game::Door" becomes "Door"; if demangling fails, the mangled name is cut in the same way.
std::string AssetType::NameOf(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    // __cxa_demangle allocates its result with malloc, so the caller must free it. The text has
    // been copied by now, and freeing the null pointer of a failed call does nothing.
    std::free(demangled);
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

// Reached from the initialiser of the static inside Of<T>(), which runs once per T. The tag must
// be fully constructed, because other threads can find it as soon as the lock is released.
void AssetType::Register(const AssetType* type) {
    auto& r = Types();
    std::lock_guard lock(r.mutex);
    r.byType.emplace(type->Type(), type);
    r.all.push_back(type);
}

// The returned pointer stays usable after the lock is released, since tags are not deleted once
// registered.
const AssetType* AssetType::Find(std::type_index type) {
    (void)g_knownTypes;
    auto& r = Types();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

// Scans in registration order with an exact, case-sensitive comparison, so of two types with the
// same short name the one registered first is returned.
const AssetType* AssetType::FindByName(std::string_view name) {
    (void)g_knownTypes;
    auto& r = Types();
    std::lock_guard lock(r.mutex);
    for (const AssetType* t : r.all)
        if (t->Name() == name) return t;
    return nullptr;
}

// ---------------------------------------------------------------- TextAsset

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {
    SetName(std::move(name));
}

// Only the returned copy loses the mark. Bytes() and Size() still include it, so Size() can be 3
// more than the length of this text.
std::string TextAsset::Text() const {
    std::size_t skip = 0;
    if (_bytes.size() >= 3 && _bytes[0] == 0xEF && _bytes[1] == 0xBB && _bytes[2] == 0xBF) skip = 3;
    return std::string(reinterpret_cast<const char*>(_bytes.data()) + skip, _bytes.size() - skip);
}

// ---------------------------------------------------------------- Texture2D

Texture2D::Texture2D(int width, int height) {
    Resize(width, height);
}

Texture2D::~Texture2D() = default;

// Old pixels are not kept: assign overwrites the whole buffer with zeros, which is transparent
// black. Negative sides become 0. The product is taken in size_t so that large sides do not
// overflow int; 2x3 gives 24 bytes.
void Texture2D::Resize(int width, int height) {
    _width = std::max(0, width);
    _height = std::max(0, height);
    _pixels.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4, 0);
}

// Both images store the bottom row first, so rows are copied without a flip. Clipping skips single
// pixels and does not shift the rest: with x0 = -2 and destX = 0, columns 0 and 1 are skipped and
// screen column 0 lands in texture column 2.
void Texture2D::ReadPixels(Rect source, int destX, int destY) {
    const Texture2D& screen = ScreenBuffer();
    const int x0 = static_cast<int>(source.XMin()), y0 = static_cast<int>(source.YMin());
    // The size is the difference of the truncated edges, not a truncated width: edges 1.5 and 4.5
    // give x0 = 1 and w = 3.
    const int w = static_cast<int>(source.XMax()) - x0, h = static_cast<int>(source.YMax()) - y0;
    for (int row = 0; row < h; ++row) {
        const int sy = y0 + row, dy = destY + row;
        if (sy < 0 || sy >= screen._height || dy < 0 || dy >= _height) continue;
        for (int col = 0; col < w; ++col) {
            const int sx = x0 + col, dx = destX + col;
            if (sx < 0 || sx >= screen._width || dx < 0 || dx >= _width) continue;
            const std::uint8_t* from =
                screen._pixels.data() + (static_cast<std::size_t>(sy) * screen._width + sx) * 4;
            std::copy(from, from + 4, _pixels.data() + (static_cast<std::size_t>(dy) * _width + dx) * 4);
        }
    }
}

// Returns a reference to one shared texture. When the screen size has changed, the call discards
// the frame drawn so far, so drawing has to follow it.
Texture2D& Texture2D::ScreenBuffer() {
    static Texture2D screen(0, 0);
    if (screen._width != Screen::Width() || screen._height != Screen::Height()) {
        screen.Resize(Screen::Width(), Screen::Height());
        // Resize left every byte at 0, alpha included. Byte 3 of each pixel is its alpha, and
        // setting it turns transparent black into opaque black.
        for (std::size_t i = 3; i < screen._pixels.size(); i += 4)
            screen._pixels[i] = 255;
    }
    return screen;
}

namespace {

// A PNG whose chunks announce more bytes than the file has: the image reader
// would reserve the announced size (gigabytes) before it finds the data missing.
bool PngChunksFit(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return true;  // not a PNG
    std::size_t at = 8;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so it takes 12
    // bytes more than its stated length.
    while (at + 8 <= bytes.size()) {
        // The big-endian length is widened to 64 bits so that adding 12 cannot wrap, even for
        // 0xFFFFFFFF.
        const std::uint64_t length = std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
                                     std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
        // The loop condition keeps `at` within the data, so the subtraction cannot underflow. With
        // 17 bytes left, a length of 5 just fits and a length of 6 is rejected.
        if (length + 12 > bytes.size() - at) return false;
        if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "IEND"))
            return true;
        // Moves on by at least 12 bytes, so the loop ends, and the check above keeps the new
        // position from passing the end.
        at += static_cast<std::size_t>(length) + 12;
    }
    return false;  // no end chunk
}

}  // namespace

// The cheap checks come first so that oversized input is refused before stb allocates pixel
// memory. `out` is written only on success and `error` only on failure. The byte count is limited
// because stb takes it as an int.
bool Texture2D::Decode(const std::vector<std::uint8_t>& bytes, DecodedImage& out, std::string* error) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        if (error) *error = bytes.empty() ? "no image bytes" : "image too large";
        return false;
    }
    if (!PngChunksFit(bytes)) {
        if (error) *error = "not a readable image: a PNG chunk runs past the end of the data";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // Reads just the header. If that fails, the size test is skipped and the full load below
    // reports the reason.
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) &&
        (w > kMaxImageSide || h > kMaxImageSide)) {
        if (error)
            *error = "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is larger than " +
                     std::to_string(kMaxImageSide) + "x" + std::to_string(kMaxImageSide);
        return false;
    }
    // The final 4 makes stb deliver RGBA whatever the file holds, so the buffer is w * h * 4
    // bytes. `channels` receives the file's own count and must not be used to size the copy.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = std::string("not a readable image: ") + stbi_failure_reason();
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgbaTopDown.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return true;
}

// Expects rgbaTopDown to hold exactly width * height * 4 bytes, as Decode leaves it; the copy does
// not check this. For a height of 3, stored row 0 comes from image row 2.
void Texture2D::SetDecoded(DecodedImage&& image) {
    _width = image.width;
    _height = image.height;
    // Stored bottom row first.
    const std::size_t row = static_cast<std::size_t>(_width) * 4;
    _pixels.resize(row * static_cast<std::size_t>(_height));
    for (int y = 0; y < _height; ++y)
        std::memcpy(_pixels.data() + static_cast<std::size_t>(y) * row,
                    image.rgbaTopDown.data() + static_cast<std::size_t>(_height - 1 - y) * row, row);
}

std::shared_ptr<Texture2D> Texture2D::FromImage(std::string name, const std::vector<std::uint8_t>& bytes,
                                                std::string* error) {
    DecodedImage image;
    if (!Decode(bytes, image, error)) return nullptr;
    auto tex = std::make_shared<Texture2D>(0, 0);
    tex->SetName(std::move(name));
    tex->SetDecoded(std::move(image));
    return tex;
}

bool Texture2D::LoadImage(const std::vector<std::uint8_t>& bytes, std::string* error) {
    // Decoding into a local first is what leaves the current size and pixels untouched on failure.
    DecodedImage image;
    if (!Decode(bytes, image, error)) return false;
    SetDecoded(std::move(image));
    return true;
}

// An empty texture gives an empty vector. Otherwise stb starts at the last stored row and walks
// backwards with a negative stride: for 2x3 pixels a row is 8 bytes, and rows are read at offsets
// 16, 8 and 0.
std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    if (_width <= 0 || _height <= 0) return out;
    const int row = _width * 4;
    // The image's first row is the texture's top row.
    const std::uint8_t* top =
        _pixels.data() + static_cast<std::size_t>(_height - 1) * static_cast<std::size_t>(row);
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            // stb takes a plain function pointer, so the lambda cannot capture and the output
            // vector arrives through the context argument.
            auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
            auto* p = static_cast<std::uint8_t*>(data);
            v->insert(v->end(), p, p + size);
        },
        &out, _width, _height, 4, top, -row);
    return out;
}

Color Texture2D::GetPixel(int x, int y) const {
    // Must come before the clamps: with a side of 0 the upper bound would be -1, and std::clamp is
    // undefined when the upper bound is below the lower one.
    if (_width <= 0 || _height <= 0) return Color::Clear();
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    const std::uint8_t* p = _pixels.data() + (static_cast<std::size_t>(y) * _width + x) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // Unlike GetPixel, a position outside the texture is ignored, not moved to the edge.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    std::uint8_t* p = _pixels.data() + (static_cast<std::size_t>(y) * _width + x) * 4;
    auto byte = [](float v) {
        // Clamping first keeps the value in byte range, and rounding picks the nearest step: 0.5
        // becomes 127.5 and is stored as 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    p[0] = byte(c.r);
    p[1] = byte(c.g);
    p[2] = byte(c.b);
    p[3] = byte(c.a);
}

// ---------------------------------------------------------------- Sprite, atlas

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
               float pixelsPerUnit)
    : _texture(std::move(texture)),
      _rect(rect),
      _pivot(pivot),
      _pixelsPerUnit(pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f) {
    // The initialiser list has already replaced a zero or negative pixelsPerUnit with 100, because
    // Bounds() divides by it.
    SetName(std::move(name));
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    // The name is copied out before the next statement moves the texture pointer away. A null
    // texture is accepted and gives an unnamed sprite.
    std::string name = texture ? texture->Name() : std::string();
    return std::make_shared<Sprite>(std::move(name), std::move(texture), rect, pivot, pixelsPerUnit);
}

SpriteAtlas::SpriteAtlas(std::string tag) : _tag(std::move(tag)) {
    // Uses the member, since the parameter has already been moved from.
    SetName(_tag);
}

// Strips one suffix at most, and only when something precedes it: "gold(Clone)" looks for "gold",
// while "(Clone)" alone is searched as it stands. With duplicate names the sprite added first is
// returned.
std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    constexpr std::string_view clone = "(Clone)";
    if (name.size() > clone.size() && name.substr(name.size() - clone.size()) == clone)
        name = name.substr(0, name.size() - clone.size());
    for (const auto& s : _sprites)
        if (s->Name() == name) return s;
    return nullptr;
}

// Compares addresses, so another sprite object with the same name and rectangle does not count.
bool SpriteAtlas::CanBindTo(const Sprite& sprite) const {
    for (const auto& s : _sprites)
        if (s.get() == &sprite) return true;
    return false;
}

// Null is ignored. The tag is written to the shared sprite itself, replacing an earlier one for
// every holder. Duplicates are not filtered.
void SpriteAtlas::Add(std::shared_ptr<Sprite> sprite) {
    if (!sprite) return;
    sprite->SetAtlasTag(_tag);
    _sprites.push_back(std::move(sprite));
}

// ---------------------------------------------------------------- AudioClip

namespace {

// Tests for the text at offset `at`, not just at the beginning; the length check comes first so
// that short input is not read past its end.
bool StartsWith(const std::vector<std::uint8_t>& b, std::size_t at, const char* text) {
    std::size_t n = std::strlen(text);
    return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

// Labels the clip only; Decode does not consult the result. "WAVE" sits at offset 8 because a
// 4-byte size follows "RIFF". The frame sync is 11 set bits, hence the mask: a second byte of 0xFB
// passes and 0x1F does not.
AudioClip::Format Sniff(const std::vector<std::uint8_t>& b) {
    if (StartsWith(b, 0, "RIFF") && StartsWith(b, 8, "WAVE")) return AudioClip::Format::Wav;
    if (StartsWith(b, 0, "OggS")) return AudioClip::Format::Ogg;
    if (StartsWith(b, 0, "ID3")) return AudioClip::Format::Mp3;
    // An MPEG audio frame sync without a tag.
    if (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) return AudioClip::Format::Mp3;
    return AudioClip::Format::Unknown;
}

// libsndfile reads from memory through these callbacks.
struct MemoryReader {
    // Borrowed: the byte vector must outlive the open sound file.
    const std::vector<std::uint8_t>* bytes;
    // Read position, kept between 0 and the byte count by both MemSeek and MemRead.
    sf_count_t at = 0;
};
sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes->size());
}
// Out-of-range targets are clamped, not refused. In 100 bytes, -10 from the end gives 90 and -200
// from the end gives 0.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    sf_count_t size = static_cast<sf_count_t>(r->bytes->size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? r->at + offset : size + offset;
    r->at = std::clamp<sf_count_t>(to, 0, size);
    return r->at;
}
// Gives a short count near the end and 0 at the end: at position 90 of 100, a request for 64 bytes
// copies 10.
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    sf_count_t size = static_cast<sf_count_t>(r->bytes->size());
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - r->at));
    if (n > 0) std::memcpy(ptr, r->bytes->data() + r->at, static_cast<std::size_t>(n));
    r->at += n;
    return n;
}
// Fills the write slot of the callback table; files are opened for reading only, and it reports
// that nothing was written.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemTell(void* user) {
    return static_cast<MemoryReader*>(user)->at;
}

}  // namespace

// Check the return value before using `out`: once the file has opened, a failing call may already
// have set its channels and frequency and cleared its data.
bool AudioClip::Decode(const std::vector<std::uint8_t>& bytes, Samples& out, std::string* error) {
    if (bytes.empty()) {
        if (error) *error = "no bytes";
        return false;
    }
    // The reader and the callback table must stay alive until sf_close, which every path after a
    // successful open calls.
    MemoryReader reader{&bytes};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) {
        // There is no handle after a failed open, so the library's error text is asked for with
        // null.
        if (error) *error = sf_strerror(nullptr);
        return false;
    }
    out.channels = info.channels;
    out.frequency = info.samplerate;
    out.data.clear();
    // Both values are used as sizes or divisors later: channels for the block below, the sample
    // rate for the length in SetSamples.
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file);
        if (error) *error = "no channels or no sample rate";
        return false;
    }
    // Frame counts of compressed formats may be unknown up front: read in blocks.
    constexpr sf_count_t kBlock = 4096;
    std::vector<float> block(static_cast<std::size_t>(kBlock * info.channels));
    for (;;) {
        // The result counts frames, not floats: 100 stereo frames append 200 values. The last
        // block is usually short, so only the filled part is copied.
        sf_count_t got = sf_readf_float(file, block.data(), kBlock);
        if (got <= 0) break;
        out.data.insert(out.data.end(), block.begin(), block.begin() + got * info.channels);
    }
    sf_close(file);
    if (out.data.empty()) {
        if (error) *error = "no samples";
        return false;
    }
    return true;
}

// Bytes that cannot be decoded still give a clip, with its bytes and format kept, the reason in
// _decodeError and no samples.
AudioClip::AudioClip(std::string name, std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {
    SetName(std::move(name));
    _format = Sniff(_bytes);
    auto samples = std::make_shared<Samples>();
    if (Decode(_bytes, *samples, &_decodeError)) SetSamples(std::move(samples));
}

// Takes the result of an earlier decode, so none runs here. The samples are checked again because
// SetSamples divides by the frequency. Accepted samples clear any error passed in; rejected ones
// without a reason get "no samples".
AudioClip::AudioClip(std::string name, std::vector<std::uint8_t> bytes,
                     std::shared_ptr<const Samples> decoded, std::string decodeError)
    : _bytes(std::move(bytes)), _decodeError(std::move(decodeError)) {
    SetName(std::move(name));
    _format = Sniff(_bytes);
    if (decoded && !decoded->data.empty() && decoded->channels > 0 && decoded->frequency > 0) {
        _decodeError.clear();
        SetSamples(std::move(decoded));
    } else if (_decodeError.empty()) {
        _decodeError = "no samples";
    }
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> interleaved) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->SetName(std::move(name));
    clip->_format = Format::Pcm;
    // Bad parameters give a clip that carries an error, not a null pointer.
    if (channels <= 0 || frequency <= 0) {
        clip->_decodeError = "no channels or no sample rate";
        return clip;
    }
    auto samples = std::make_shared<Samples>();
    samples->channels = channels;
    samples->frequency = frequency;
    samples->data = std::move(interleaved);
    // Trims the data to whole frames, so its length becomes a multiple of the channel count.
    // Channels and data must both be set before this.
    samples->data.resize(samples->Frames() * static_cast<std::size_t>(channels));
    clip->SetSamples(std::move(samples));
    return clip;
}

// Needs non-null samples with a non-zero frequency. The fields are read before the pointer is
// moved. The division is done in double to stay precise for long clips; 22050 frames at 44100 Hz
// give 0.5 seconds.
void AudioClip::SetSamples(std::shared_ptr<const Samples> samples) {
    _channels = samples->channels;
    _frequency = samples->frequency;
    _length = static_cast<float>(static_cast<double>(samples->Frames()) / samples->frequency);
    _samples = std::move(samples);
}

// ---------------------------------------------------------------- Material

Material::Material(std::string shader) : _shader(std::move(shader)) {}

// The three maps are independent, so one name can exist as a float, a colour and a texture at
// once.
bool Material::HasProperty(std::string_view name) const {
    return _floats.count(name) || _colors.count(name) || _textures.count(name);
}
float Material::GetFloat(std::string_view name) const {
    auto it = _floats.find(name);
    return it == _floats.end() ? 0.0f : it->second;
}
void Material::SetFloat(std::string name, float value) {
    _floats[std::move(name)] = value;
}
Color Material::GetColor(std::string_view name) const {
    auto it = _colors.find(name);
    return it == _colors.end() ? Color::White() : it->second;
}
void Material::SetColor(std::string name, Color value) {
    _colors[std::move(name)] = value;
}
std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
    auto it = _textures.find(name);
    return it == _textures.end() ? nullptr : it->second;
}
void Material::SetTexture(std::string name, std::shared_ptr<Texture2D> texture) {
    // A null texture still creates an entry: HasProperty then answers true while GetTexture
    // returns null.
    _textures[std::move(name)] = std::move(texture);
}
// The maps are copied, so later sets on either material do not reach the other, but the textures
// themselves are shared: changing their pixels shows in both.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(_shader);
    m->SetName(Name());
    m->_floats = _floats;
    m->_colors = _colors;
    m->_textures = _textures;
    return m;
}

// ---------------------------------------------------------------- RecordAsset

std::shared_ptr<RecordAsset> RecordAsset::FromJson(std::string name, std::string_view json) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(json.data(), json.size());
    // HasMember below requires an object, so this check has to come first.
    if (doc.HasParseError() || !doc.IsObject()) throw std::invalid_argument("a record must be a JSON object");
    // The constructor is private, which rules out make_shared. If a later check throws, the
    // half-filled record is released with this pointer.
    std::shared_ptr<RecordAsset> r(new RecordAsset());
    r->SetName(std::move(name));
    if (doc.HasMember("type")) {
        if (!doc["type"].IsString()) throw std::invalid_argument("a record's \"type\" must be a string");
        r->_type = doc["type"].GetString();
    }
    if (doc.HasMember("fields")) {
        const auto& fields = doc["fields"];
        if (!fields.IsObject()) throw std::invalid_argument("a record's \"fields\" must be an object");
        // The fields are written out again in compact form, so FieldsJson() carries none of the
        // comments, trailing commas or spacing of the source.
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        fields.Accept(w);
        r->_fieldsJson.assign(buf.GetString(), buf.GetSize());
        for (auto it = fields.MemberBegin(); it != fields.MemberEnd(); ++it) {
            Value v;
            const auto& f = it->value;
            if (f.IsNull()) {
                v.kind = Kind::Null;
            } else if (f.IsBool()) {
                v.kind = Kind::Bool;
                v.b = f.GetBool();
            } else if (f.IsInt64()) {
                v.kind = Kind::Integer;
                // Integers are tested before general numbers because they satisfy both tests. 5
                // becomes an Integer; 5.0 and 9223372036854775808, which exceeds int64, become
                // Numbers.
                v.integer = f.GetInt64();
                // Filled as well so that GetNumber can answer for integers; beyond 2^53 this copy
                // may be rounded, while `integer` stays exact.
                v.number = static_cast<double>(v.integer);
            } else if (f.IsNumber()) {
                v.kind = Kind::Number;
                v.number = f.GetDouble();
            } else if (f.IsString()) {
                v.kind = Kind::String;
                v.text.assign(f.GetString(), f.GetStringLength());
            } else {
                // Arrays and objects keep their JSON text, but GetString does not return it
                // because the kind is not String.
                v.kind = Kind::Other;
                rapidjson::StringBuffer b2;
                rapidjson::Writer<rapidjson::StringBuffer> w2(b2);
                f.Accept(w2);
                v.text.assign(b2.GetString(), b2.GetSize());
            }
            // When a field name is repeated, the last value wins here.
            r->_fields[std::string(it->name.GetString(), it->name.GetStringLength())] = std::move(v);
        }
    } else {
        // Keeps FieldsJson() a valid JSON object even when the record has no fields.
        r->_fieldsJson = "{}";
    }
    return r;
}

// True for a field set to null as well, although every typed getter returns nullopt for it.
bool RecordAsset::Has(std::string_view field) const {
    return _fields.count(field) != 0;
}
std::vector<std::string> RecordAsset::FieldNames() const {
    std::vector<std::string> out;
    // The map is ordered, so names come out sorted, not in file order.
    for (const auto& [k, v] : _fields)
        out.push_back(k);
    return out;
}
std::optional<std::string> RecordAsset::GetString(std::string_view field) const {
    auto it = _fields.find(field);
    if (it == _fields.end() || it->second.kind != Kind::String) return std::nullopt;
    return it->second.text;
}
std::optional<double> RecordAsset::GetNumber(std::string_view field) const {
    auto it = _fields.find(field);
    if (it == _fields.end() || (it->second.kind != Kind::Number && it->second.kind != Kind::Integer))
        return std::nullopt;
    return it->second.number;
}
// Does not convert: a field written as 5.0 gives nullopt here but 5 from GetNumber.
std::optional<std::int64_t> RecordAsset::GetInt(std::string_view field) const {
    auto it = _fields.find(field);
    if (it == _fields.end() || it->second.kind != Kind::Integer) return std::nullopt;
    return it->second.integer;
}
std::optional<bool> RecordAsset::GetBool(std::string_view field) const {
    auto it = _fields.find(field);
    if (it == _fields.end() || it->second.kind != Kind::Bool) return std::nullopt;
    return it->second.b;
}

// ---------------------------------------------------------------- Hash128

Hash128 Hash128::Parse(std::string_view text) {
    // The zero hash doubles as the failure result, so IsValid() cannot tell bad text from 32
    // zeros.
    if (text.size() != 32) return {};
    Hash128 h;
    for (std::size_t i = 0; i < 32; ++i) {
        char c = text[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return {};
        // The first 16 digits fill `high` and the rest `low`, most significant first. For "1f" the
        // part goes from 1 to 1 * 16 + 15 = 31.
        std::uint64_t& part = i < 16 ? h.high : h.low;
        part = (part << 4) | static_cast<std::uint64_t>(v);
    }
    return h;
}

std::string Hash128::ToString() const {
    static const char* digits = "0123456789abcdef";
    std::string s(32, '0');
    // Works from the lowest digit backwards: i = 0 writes positions 15 and 31. Leading zeros are
    // kept, so Parse restores the same hash.
    for (int i = 0; i < 16; ++i) {
        s[static_cast<std::size_t>(15 - i)] = digits[(high >> (4 * i)) & 0xF];
        s[static_cast<std::size_t>(31 - i)] = digits[(low >> (4 * i)) & 0xF];
    }
    return s;
}

}  // namespace Engine
