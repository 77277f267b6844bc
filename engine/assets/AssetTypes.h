#pragma once
// The asset objects that come out of asset bundles (text, textures, sprites,
// sprite atlases, audio clips, materials, data records; templates are
// Engine::Prefab) and the runtime type tag that asks a bundle for one kind.
//
// Assets are shared objects (std::shared_ptr). Nothing in the engine keeps an
// asset alive on its own: a bundle remembers what it handed out only weakly, so
// an asset lives exactly as long as someone holds it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Prefab;

// A kind of asset as a runtime value: what LoadAsset is asked for. One instance
// per C++ type; compare by identity.
class AssetType {
public:
    template <typename T>
    static const AssetType& Of();
    // Any asset (Engine::Object): the entry's own kind.
    static const AssetType& Any();
    // The registered kind of a C++ type (the known asset classes and any type
    // that asked for Of<T>() before), or nullptr.
    static const AssetType* Find(std::type_index type);
    static const AssetType* FindByName(std::string_view name);

    const std::string& Name() const { return _name; }
    std::type_index Type() const { return _type; }
    bool IsAny() const { return this == &Any(); }
    // Whether the object is of this kind (or derived from it).
    bool Accepts(const Object* object) const { return object && _accepts(object); }

    bool operator==(const AssetType& o) const { return this == &o; }
    bool operator!=(const AssetType& o) const { return this != &o; }

    AssetType(const AssetType&) = delete;
    AssetType& operator=(const AssetType&) = delete;

private:
    using AcceptFn = bool (*)(const Object*);
    AssetType(std::string name, std::type_index type, AcceptFn accepts);
    static std::string NameOf(const std::type_info& type);
    static void Register(const AssetType* type);

    std::string _name;
    std::type_index _type;
    AcceptFn _accepts;
};

// Raw bytes of a text or binary file (scripts, tables, plain text).
class TextAsset : public Object {
public:
    static constexpr const char* kAssetTypeName = "TextAsset";
    TextAsset(std::string name, std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Bytes() const { return _bytes; }
    // The bytes as UTF-8 text; a UTF-8 byte-order mark is left out.
    std::string Text() const;
    std::size_t Size() const { return _bytes.size(); }

private:
    std::vector<std::uint8_t> _bytes;
};

// An RGBA8 image with pixel access. Decodes PNG (and JPEG, TGA, BMP) with stb
// and encodes PNG. Row 0 is the bottom row, as texture coordinates count.
class Texture2D : public Object {
public:
    static constexpr const char* kAssetTypeName = "Texture2D";
    Texture2D(int width, int height);
    ~Texture2D() override;

    // A texture from encoded image bytes, or nullptr with a reason.
    static std::shared_ptr<Texture2D> FromImage(std::string name, const std::vector<std::uint8_t>& bytes,
                                                std::string* error = nullptr);
    // Replaces size and pixels with the decoded image; false (unchanged) when the
    // bytes are not an image.
    bool LoadImage(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
    std::vector<std::uint8_t> EncodeToPNG() const;

    int Width() const { return _width; }
    int Height() const { return _height; }
    // Out-of-range coordinates are clamped to the edge.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    // Four bytes per pixel, bottom row first.
    const std::vector<std::uint8_t>& RawPixels() const { return _pixels; }
    std::vector<std::uint8_t>& MutableRawPixels() { return _pixels; }
    void Resize(int width, int height);
    // Copies the screen rectangle `source` of the frame buffer (ScreenBuffer())
    // to this texture at (destX, destY); what falls outside either is skipped.
    void ReadPixels(Rect source, int destX, int destY);
    // The frame the headless renderer draws into and screen reads copy from:
    // the screen's size (followed on each call), opaque black until drawn.
    static Texture2D& ScreenBuffer();
    // Counts calls, for callers that track uploads; pixels are always current.
    void Apply() { ++_applyCount; }
    int ApplyCount() const { return _applyCount; }

    // Decoded pixels of encoded image bytes (any thread): top row first as
    // images store them. False with a reason when they are not an image.
    struct DecodedImage {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgbaTopDown;
    };
    static bool Decode(const std::vector<std::uint8_t>& bytes, DecodedImage& out,
                       std::string* error = nullptr);
    void SetDecoded(DecodedImage&& image);

private:
    int _width = 0, _height = 0;
    std::vector<std::uint8_t> _pixels;
    int _applyCount = 0;
};

// A rectangle of a texture used as one picture.
class Sprite : public Object {
public:
    static constexpr const char* kAssetTypeName = "Sprite";
    // rect in pixels of the texture; pivot relative to the rect (0..1).
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
           float pixelsPerUnit = 100.0f);
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);

    const std::shared_ptr<Texture2D>& Texture() const { return _texture; }
    Rect GetRect() const { return _rect; }
    Vector2 Pivot() const { return _pivot; }
    float PixelsPerUnit() const { return _pixelsPerUnit; }
    // Size in world units.
    Vector2 Bounds() const { return {_rect.width / _pixelsPerUnit, _rect.height / _pixelsPerUnit}; }
    // Nine-slice border in pixels: left, bottom, right, top (zero: none).
    Vector4 Border() const { return _border; }
    void SetBorder(Vector4 border) { _border = border; }
    // The atlas tag it was packed into, or empty.
    const std::string& AtlasTag() const { return _atlasTag; }
    void SetAtlasTag(std::string tag) { _atlasTag = std::move(tag); }

private:
    std::shared_ptr<Texture2D> _texture;
    Rect _rect;
    Vector2 _pivot;
    float _pixelsPerUnit;
    Vector4 _border;
    std::string _atlasTag;
};

// Sprites packed into one texture, found by name. Atlases are also known to
// SpriteAtlasManager by their tag.
//
// Payload (JSON):
//   { "tag": "common",                      // default: the asset's file name
//     "texture": "atlas/common/common.png",  // an asset reference, resolved like template references
//     "pixelsPerUnit": 100,
//     "sprites": [ { "name": "gold", "rect": [x, y, w, h], "pivot": [0.5, 0.5] } ] }
// Rects are in pixels with y counted from the bottom row.
class SpriteAtlas : public Object {
public:
    static constexpr const char* kAssetTypeName = "SpriteAtlas";
    explicit SpriteAtlas(std::string tag);

    const std::string& Tag() const { return _tag; }
    int SpriteCount() const { return static_cast<int>(_sprites.size()); }
    // The sprite of that name (exact; a "(Clone)" suffix is ignored), or nullptr.
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
    const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return _sprites; }
    bool CanBindTo(const Sprite& sprite) const;
    const std::shared_ptr<Texture2D>& Texture() const { return _texture; }

    void SetTexture(std::shared_ptr<Texture2D> texture) { _texture = std::move(texture); }
    void Add(std::shared_ptr<Sprite> sprite);

private:
    std::string _tag;
    std::shared_ptr<Texture2D> _texture;
    std::vector<std::shared_ptr<Sprite>> _sprites;
};

// Encoded audio. The format is told from the bytes; length is known for WAV
// (from its header) and estimated for MP3 (from the first frame's bit rate).
class AudioClip : public Object {
public:
    static constexpr const char* kAssetTypeName = "AudioClip";
    enum class Format { Unknown, Wav, Mp3, Ogg };
    AudioClip(std::string name, std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Bytes() const { return _bytes; }
    Format GetFormat() const { return _format; }
    int Channels() const { return _channels; }
    int Frequency() const { return _frequency; }
    // Seconds; 0 when it cannot be told.
    float Length() const { return _length; }

private:
    std::vector<std::uint8_t> _bytes;
    Format _format = Format::Unknown;
    int _channels = 0;
    int _frequency = 0;
    float _length = 0;
};

// A shader name with named float, colour and texture properties.
//
// Payload (JSON):
//   { "name": "UIDefault", "shader": "UI/Default",
//     "colors": { "_Color": [1, 1, 1, 1] }, "floats": { "_Stencil": 0 },
//     "textures": { "_MainTex": "common/white.png" } }   // asset references
class Material : public Object {
public:
    static constexpr const char* kAssetTypeName = "Material";
    explicit Material(std::string shader = "Default");

    const std::string& Shader() const { return _shader; }
    void SetShader(std::string shader) { _shader = std::move(shader); }
    bool HasProperty(std::string_view name) const;
    float GetFloat(std::string_view name) const;  // 0 when absent
    void SetFloat(std::string name, float value);
    Color GetColor(std::string_view name) const;  // white when absent
    void SetColor(std::string name, Color value);
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
    void SetTexture(std::string name, std::shared_ptr<Texture2D> texture);
    // A copy with the same properties (an instance for one renderer).
    std::shared_ptr<Material> Clone() const;

    const std::map<std::string, float, std::less<>>& Floats() const { return _floats; }
    const std::map<std::string, Color, std::less<>>& Colors() const { return _colors; }
    const std::map<std::string, std::shared_ptr<Texture2D>, std::less<>>& Textures() const {
        return _textures;
    }

private:
    std::string _shader;
    std::map<std::string, float, std::less<>> _floats;
    std::map<std::string, Color, std::less<>> _colors;
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> _textures;
};

// A designer-made data record: a type name and named fields.
//
// Payload (JSON): { "type": "GameSettings", "fields": { "maxHeroes": 5, ... } }
class RecordAsset : public Object {
public:
    static constexpr const char* kAssetTypeName = "RecordAsset";
    // Throws std::invalid_argument when the JSON is not such a record.
    static std::shared_ptr<RecordAsset> FromJson(std::string name, std::string_view json);

    const std::string& TypeName() const { return _type; }
    // The fields as a JSON object text.
    const std::string& FieldsJson() const { return _fieldsJson; }
    bool Has(std::string_view field) const;
    std::vector<std::string> FieldNames() const;
    std::optional<std::string> GetString(std::string_view field) const;
    std::optional<double> GetNumber(std::string_view field) const;
    std::optional<std::int64_t> GetInt(std::string_view field) const;
    std::optional<bool> GetBool(std::string_view field) const;

private:
    enum class Kind { Null, Bool, Number, Integer, String, Other };
    struct Value {
        Kind kind = Kind::Null;
        bool b = false;
        double number = 0;
        std::int64_t integer = 0;
        std::string text;  // strings; the JSON text of arrays and objects
    };
    RecordAsset() = default;
    std::string _type;
    std::string _fieldsJson;
    std::map<std::string, Value, std::less<>> _fields;
};

// A 128-bit content hash, written as 32 hex digits.
struct Hash128 {
    std::uint64_t high = 0, low = 0;

    // 32 hex digits (either case) give the hash; anything else gives the zero hash.
    static Hash128 Parse(std::string_view text);
    std::string ToString() const;  // 32 lower-case hex digits
    bool IsValid() const { return high != 0 || low != 0; }
    bool operator==(const Hash128&) const = default;
};

// ---------------------------------------------------------------- templates

namespace detail {
template <typename T, typename = void>
struct HasAssetTypeName : std::false_type {};
template <typename T>
struct HasAssetTypeName<T, std::void_t<decltype(T::kAssetTypeName)>> : std::true_type {};
}  // namespace detail

template <typename T>
const AssetType& AssetType::Of() {
    static_assert(std::is_base_of_v<Object, T>, "asset types derive from Engine::Object");
    static const AssetType* type = [] {
        std::string name;
        if constexpr (detail::HasAssetTypeName<T>::value)
            name = T::kAssetTypeName;
        else
            name = NameOf(typeid(T));
        auto* t = new AssetType(std::move(name), std::type_index(typeid(T)),
                                [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; });
        Register(t);
        return t;
    }();
    return *type;
}

}  // namespace Engine
