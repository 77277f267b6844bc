/*
 * Loads asset bundles and turns their entries into engine objects, at once or through requests.
 * KindFor picks the kind to build, Prepare reads and decodes bytes without touching the bundle,
 * and Finish and Build create the object and record it under its path. The asynchronous calls run
 * the reading part on the thread pool and hand the result to the main thread in a later frame.
 * Prefabs, materials and atlases reach other assets through ResolveReference, which leads back
 * into LoadAsset. Both the bundle registry and the per-path object lists hold weak references, so
 * neither keeps anything alive.
 */
#include "engine/assetbundle/AssetBundle.h"

#include <algorithm>
#include <fstream>

#include <rapidjson/document.h>

#include "engine/assets/SpriteAtlasManager.h"
#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "engine/core/Serialization.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {

// Loaded bundles in load order (main thread).
std::vector<std::weak_ptr<AssetBundle>>& Registry() {
    static std::vector<std::weak_ptr<AssetBundle>> r;
    return r;
}

// Also sweeps out entries whose bundle is gone. The destructor depends on that: by then the last
// shared owner has left, lock() gives null, and the dying bundle is dropped as expired rather than
// found by its address.
void RemoveFromRegistry(const AssetBundle* bundle) {
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(),
                           [&](const std::weak_ptr<AssetBundle>& w) {
                               auto b = w.lock();
                               return !b || b.get() == bundle;
                           }),
            r.end());
}

// "assets/x/hero.txt" -> "hero"
std::string StemOf(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = file.rfind('.');
    // A leading dot does not count as an extension, so ".config" stays whole, while "hero.tar.gz"
    // becomes "hero.tar".
    if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
    return std::string(file);
}

bool IsImageKind(const AssetType& kind) {
    return kind == AssetType::Of<Texture2D>() || kind == AssetType::Of<Sprite>();
}

// Runs on a pool thread for LoadAssetAsync, so it uses only its arguments and reports failure
// through the result instead of logging. The result counts as good only when ok is set at the very
// end; an early return leaves the reason in error.
AssetBundle::Prepared Prepare(const AssetBundleFile& file, const BundleAssetEntry& entry,
                              const AssetType& kind) {
    AssetBundle::Prepared p;
    auto bytes = file.ReadPayload(entry, &p.error);
    if (!bytes) return p;
    p.bytes = std::move(*bytes);
    if (IsImageKind(kind)) {
        if (!Texture2D::Decode(p.bytes, p.image, &p.error)) return p;
        p.hasImage = true;
    }
    if (kind == AssetType::Of<AudioClip>()) {
        p.audio = std::make_shared<AudioClip::Samples>();
        // Samples that do not decode do not fail the load: the clip is still built from its bytes
        // and carries audioError along.
        if (!AudioClip::Decode(p.bytes, *p.audio, &p.audioError)) p.audio.reset();
    }
    p.ok = true;
    return p;
}

std::optional<AssetBundleFile> ReadBundleFile(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read \"" + path.string() + "\": " + ec.message();
        return std::nullopt;
    }
    // Files above the limit go to AssetBundleFile::Open instead of being copied into memory here;
    // a file of exactly the limit is still read whole.
    if (size > AssetBundle::READ_WHOLE_LIMIT) return AssetBundleFile::Open(path, &error);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Covers a file that cannot be opened as well as one that became shorter after its size was
    // taken.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = "cannot read \"" + path.string() + "\"";
        return std::nullopt;
    }
    return AssetBundleFile::FromBytes(std::move(bytes), &error);
}

// An array of `min`..`max` numbers into out (the rest keep their values).
bool ReadNumbers(const rapidjson::Value& v, float* out, rapidjson::SizeType min, rapidjson::SizeType max) {
    if (!v.IsArray() || v.Size() < min || v.Size() > max) return false;
    // Every element is checked before the first one is written, so a rejected array leaves the
    // caller's defaults untouched. Build relies on this for the pivot.
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        if (!v[i].IsNumber()) return false;
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        out[i] = static_cast<float>(v[i].GetDouble());
    return true;
}

bool ReadColor(const rapidjson::Value& v, Color& out) {
    // Alpha starts at 1, so [1, 0.5, 0] gives an opaque color and only a fourth number changes
    // that.
    float c[4] = {0, 0, 0, 1};
    if (!ReadNumbers(v, c, 3, 4)) return false;
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

}  // namespace

// Runs fn from the main thread's queue once the frame counter has passed requestFrame. For a
// request made in frame 10, a drain still in frame 10 posts the step again, and the drain in frame
// 11 runs it.
void PostToLaterFrame(int requestFrame, std::function<void()> fn) {
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    // A drain runs only what was posted before it began, so posting again from
    // inside the drain waits for the next frame.
    std::shared_ptr<std::function<void()>> step = std::make_shared<std::function<void()>>();
    // The step refers to itself weakly, since a strong capture would form a cycle that is never
    // freed. The posted closure holds the strong reference, so the step lives exactly as long as
    // it is queued or running.
    std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [shared, requestFrame, weakStep]() {
        if (Time::FrameCount() <= requestFrame) {
            if (auto again = weakStep.lock()) MainThread::Post([again] { (*again)(); });
            return;
        }
        (*shared)();
    };
    MainThread::Post([step] { (*step)(); });
}

// ---------------------------------------------------------------- requests

void AssetBundleCreateRequest::Finish(std::shared_ptr<AssetBundle> bundle, std::string error) {
    // The first result wins and later calls change nothing. The fields are filled before Complete,
    // so a request that reports itself done already has its bundle or error.
    if (IsDone()) return;
    _bundle = std::move(bundle);
    _error = std::move(error);
    Complete();
}

// Same order as for bundles: result first, then Complete, and a finished request ignores further
// calls.
void AssetBundleRequest::Finish(std::shared_ptr<Object> asset, std::string error) {
    if (IsDone()) return;
    _asset = std::move(asset);
    _error = std::move(error);
    Complete();
}

// ---------------------------------------------------------------- loading bundles

AssetBundle::AssetBundle(std::shared_ptr<const AssetBundleFile> file, std::filesystem::path source)
    : _file(std::move(file)), _source(std::move(source)) {
    SetName(_file->Name());
}

AssetBundle::~AssetBundle() {
    // Unload has already taken an unloaded bundle out of the registry.
    if (!_unloaded) RemoveFromRegistry(this);
}

// Both the direct and the asynchronous loads end here, on the main thread because the registry has
// no lock. The bundle must be owned by a shared_ptr, as Build and LoadAssetAsync call
// weak_from_this.
std::shared_ptr<AssetBundle> AssetBundle::Adopt(std::shared_ptr<const AssetBundleFile> file,
                                                std::filesystem::path source) {
    std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(file), std::move(source)));
    Registry().push_back(bundle);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path) {
    std::string error;
    auto file = ReadBundleFile(path, error);
    if (!file) {
        Console::LogError("AssetBundle: cannot load \"" + path.string() + "\": " + error);
        return nullptr;
    }
    return Adopt(std::make_shared<const AssetBundleFile>(std::move(*file)), path);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    std::string error;
    auto file = AssetBundleFile::FromBytes(std::move(bytes), &error);
    if (!file) {
        Console::LogError("AssetBundle: cannot load bundle bytes: " + error);
        return nullptr;
    }
    return Adopt(std::make_shared<const AssetBundleFile>(std::move(*file)), {});
}

// Common part of the asynchronous bundle loads. Only `read` runs on the pool; logging, registering
// and finishing wait for the main thread.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadAsyncWith(
    std::function<std::optional<AssetBundleFile>(std::string&)> read, std::filesystem::path source) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // Taken before the job is submitted, so even a read that ends at once cannot complete the
    // request in the frame that made it.
    int frame = Time::FrameCount();
    ThreadPool::Shared().Submit([request, frame, read = std::move(read), source = std::move(source)] {
        auto error = std::make_shared<std::string>();
        std::shared_ptr<const AssetBundleFile> file;
        if (auto parsed = read(*error)) file = std::make_shared<const AssetBundleFile>(std::move(*parsed));
        PostToLaterFrame(frame, [request, file, error, source] {
            if (!file) {
                Console::LogError("AssetBundle: cannot load \"" +
                                  (source.empty() ? std::string("bundle bytes") : source.string()) +
                                  "\": " + *error);
                request->Finish(nullptr, *error);
                return;
            }
            // The bundle is registered only now, so GetAllLoadedAssetBundles does not list one
            // that is still being read, and asynchronous loads appear in the order they finish.
            request->Finish(Adopt(file, source), {});
        });
    });
    return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::filesystem::path& path) {
    return LoadAsyncWith([path](std::string& error) { return ReadBundleFile(path, error); }, path);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
    // Kept behind a pointer because the reader is stored in a std::function, which must be
    // copyable, and copies then share one buffer. The reader moves the bytes out, so it can run
    // only once.
    auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    return LoadAsyncWith(
        [shared](std::string& error) { return AssetBundleFile::FromBytes(std::move(*shared), &error); }, {});
}

// Returns strong references in a separate list, so callers can load or unload bundles while
// looping without disturbing the registry they came from.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (const auto& w : Registry())
        if (auto b = w.lock(); b && !b->_unloaded) out.push_back(std::move(b));
    return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Unload erases from the registry, which is why the loop goes over the copied list.
    for (auto& b : GetAllLoadedAssetBundles())
        b->Unload(unloadAllObjects);
}

// ---------------------------------------------------------------- names

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    // Name queries on an unloaded bundle answer as if it were empty, without logging; LoadAsset
    // does log an error.
    if (_unloaded) return out;
    out.reserve(_file->Entries().size());
    for (const auto& e : _file->Entries())
        out.push_back(e.path);
    return out;
}

bool AssetBundle::Contains(std::string_view name) const {
    return !_unloaded && _file->Find(name) != nullptr;
}

std::optional<BundleAssetType> AssetBundle::EntryType(std::string_view name) const {
    if (_unloaded) return std::nullopt;
    const BundleAssetEntry* e = _file->Find(name);
    if (!e) return std::nullopt;
    return e->type;
}

// ---------------------------------------------------------------- loading assets

const AssetType* AssetBundle::KindFor(BundleAssetType entryType, const AssetType& requested) {
    // Decides what an entry becomes for a requested type, or null when it cannot become that. A
    // Texture2D entry gives a Texture2D for "any", a Sprite when a Sprite is asked for, and null
    // for an AudioClip. The two image types are the only ones with an alternate.
    const AssetType* primary = nullptr;
    const AssetType* alternate = nullptr;
    switch (entryType) {
        case BundleAssetType::TextAsset:
            primary = &AssetType::Of<TextAsset>();
            break;
        case BundleAssetType::Prefab:
            primary = &AssetType::Of<Prefab>();
            break;
        case BundleAssetType::Texture2D:
            primary = &AssetType::Of<Texture2D>();
            alternate = &AssetType::Of<Sprite>();
            break;
        case BundleAssetType::Sprite:
            primary = &AssetType::Of<Sprite>();
            alternate = &AssetType::Of<Texture2D>();
            break;
        case BundleAssetType::SpriteAtlas:
            primary = &AssetType::Of<SpriteAtlas>();
            break;
        case BundleAssetType::AudioClip:
            primary = &AssetType::Of<AudioClip>();
            break;
        case BundleAssetType::Material:
            primary = &AssetType::Of<Material>();
            break;
        case BundleAssetType::Record:
            primary = &AssetType::Of<RecordAsset>();
            break;
    }
    if (!primary) return nullptr;
    if (requested.IsAny() || requested == *primary) return primary;
    if (alternate && requested == *alternate) return alternate;
    return nullptr;
}

std::shared_ptr<Object> AssetBundle::FindLoaded(const std::string& path, const AssetType& kind) const {
    auto it = _loaded.find(path);
    if (it == _loaded.end()) return nullptr;
    // One path can hold several objects, such as an image's texture and the sprite made from it,
    // so the kind has to match too. A destroyed object is passed over even while someone still
    // holds it, and the asset is then built anew.
    for (const auto& w : it->second) {
        auto obj = w.lock();
        if (obj && !obj->IsDestroyed() && kind.Accepts(obj.get())) return obj;
    }
    return nullptr;
}

void AssetBundle::Remember(const std::string& path, const std::shared_ptr<Object>& object) {
    auto& list = _loaded[path];
    // Dead entries are cleared on each insertion, so loading and dropping the same asset
    // repeatedly does not make its list grow.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::weak_ptr<Object>& w) {
                                  auto o = w.lock();
                                  return !o || o->IsDestroyed();
                              }),
               list.end());
    list.push_back(object);
}

// Loads on the calling thread in the order lookup, kind, cache, Prepare, Finish. An unknown name
// or an unsuitable type returns null silently; use after unloading and failed decoding are logged.
std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view name, const AssetType& type) {
    if (_unloaded) {
        Console::LogError("AssetBundle \"" + Name() + "\": LoadAsset(\"" + std::string(name) +
                          "\") after the bundle was unloaded");
        return nullptr;
    }
    const BundleAssetEntry* entry = _file->Find(name);
    if (!entry) return nullptr;
    const AssetType* kind = KindFor(entry->type, type);
    if (!kind) return nullptr;
    if (auto existing = FindLoaded(entry->path, *kind)) return existing;
    // A sprite of an image entry whose texture is loaded needs no decoding.
    Prepared prepared;
    if (*kind == AssetType::Of<Sprite>() && FindLoaded(entry->path, AssetType::Of<Texture2D>())) {
        // Prepared holds no image here; Build looks the texture up by the same path and uses that
        // one.
        prepared.ok = true;
    } else {
        prepared = Prepare(*_file, *entry, *kind);
    }
    return Finish(*entry, *kind, std::move(prepared));
}

// Second half of a load, used by LoadAsset and by the main-thread step of LoadAssetAsync.
std::shared_ptr<Object> AssetBundle::Finish(const BundleAssetEntry& entry, const AssetType& kind,
                                            Prepared&& prepared) {
    if (_unloaded) return nullptr;
    // Another call may have loaded the asset while this one was being prepared. Returning that
    // object and dropping the prepared data gives both callers the same one, and it comes before
    // the error check so a failed read does not hide an asset that is already there.
    if (auto existing = FindLoaded(entry.path, kind)) return existing;
    if (!prepared.ok) {
        Console::LogError("AssetBundle \"" + Name() + "\": cannot load \"" + entry.path +
                          "\": " + prepared.error);
        return nullptr;
    }
    // Building can load further assets, which enter Finish again before the outer call returns. If
    // prefab A refers to B and B back to A, the inner request for A finds its path listed here and
    // gets null instead of recursing forever.
    if (std::find(_building.begin(), _building.end(), entry.path) != _building.end()) {
        Console::LogWarning("AssetBundle \"" + Name() + "\": \"" + entry.path +
                            "\" refers to itself; left empty");
        return nullptr;
    }
    _building.push_back(entry.path);
    std::shared_ptr<Object> object;
    // The exception is caught here so the path leaves _building on failure as well; left behind,
    // it would make each later load of this asset look like a self-reference.
    try {
        object = Build(entry, kind, std::move(prepared));
    } catch (const std::exception& e) {
        Console::LogError("AssetBundle \"" + Name() + "\": cannot load \"" + entry.path + "\": " + e.what());
        object = nullptr;
    }
    _building.erase(std::find(_building.begin(), _building.end(), entry.path));
    // A failed build is not recorded, so the next request tries again.
    if (object) Remember(entry.path, object);
    return object;
}

// Turns prepared data into the object of the chosen kind. Unusable JSON or a missing atlas texture
// is reported by throwing, which Finish turns into a log line and a null result.
std::shared_ptr<Object> AssetBundle::Build(const BundleAssetEntry& entry, const AssetType& kind,
                                           Prepared&& p) {
    const std::string name = StemOf(entry.path);
    // A view into p.bytes, to be used only in branches that have not moved the bytes away.
    auto text = [&] {
        return std::string_view(reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size());
    };
    // The resolver holds the bundle weakly, so an object that keeps it does not keep the bundle
    // alive; once the bundle is gone, references resolve to null.
    std::weak_ptr<AssetBundle> weakSelf = weak_from_this();
    auto resolve = [weakSelf](std::string_view path, std::string_view hint,
                              const AssetType& type) -> std::shared_ptr<Object> {
        auto self = weakSelf.lock();
        return self ? self->ResolveReference(path, hint, type) : nullptr;
    };

    if (kind == AssetType::Of<TextAsset>()) return std::make_shared<TextAsset>(name, std::move(p.bytes));
    if (kind == AssetType::Of<AudioClip>()) {
        return std::make_shared<AudioClip>(name, std::move(p.bytes), std::move(p.audio),
                                           std::move(p.audioError));
    }
    if (kind == AssetType::Of<RecordAsset>()) return RecordAsset::FromJson(name, text());
    if (kind == AssetType::Of<Texture2D>()) {
        auto tex = std::make_shared<Texture2D>(0, 0);
        tex->SetName(name);
        tex->SetDecoded(std::move(p.image));
        return tex;
    }
    if (kind == AssetType::Of<Sprite>()) {
        // The sprite and the texture of one image entry share a single Texture2D. A texture
        // created here is recorded under the entry's path too, so a later request for the texture
        // returns it instead of decoding again.
        auto tex = std::dynamic_pointer_cast<Texture2D>(FindLoaded(entry.path, AssetType::Of<Texture2D>()));
        if (!tex) {
            tex = std::make_shared<Texture2D>(0, 0);
            tex->SetName(name);
            tex->SetDecoded(std::move(p.image));
            Remember(entry.path, tex);
        }
        // A sprite from a plain image entry covers the whole texture; only atlas sprites get their
        // own rect.
        Rect rect(0, 0, static_cast<float>(tex->Width()), static_cast<float>(tex->Height()));
        return std::make_shared<Sprite>(name, tex, rect);
    }
    if (kind == AssetType::Of<Prefab>()) {
        Prefab::LoadOptions options;
        options.name = name;
        options.resolver = [resolve](const AssetRequest& request) -> std::shared_ptr<Object> {
            // A request without a type, or with one AssetType::Find does not know, resolves as
            // "any" and so receives the entry's primary kind.
            const AssetType* type = request.type ? AssetType::Find(std::type_index(*request.type)) : nullptr;
            return resolve(request.path, request.typeHint, type ? *type : AssetType::Any());
        };
        return Prefab::FromJson(text(), options);
    }

    // Only materials and atlases get this far. Their JSON may contain comments and trailing
    // commas, but the top level must be an object.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text().data(),
                                                                                   text().size());
    if (doc.HasParseError() || !doc.IsObject())
        throw std::invalid_argument("the payload is not a JSON object");
    auto str = [&](const char* key) -> std::string {
        return doc.HasMember(key) && doc[key].IsString() ? doc[key].GetString() : std::string();
    };

    if (kind == AssetType::Of<Material>()) {
        auto m = std::make_shared<Material>(doc.HasMember("shader") ? str("shader") : std::string("Default"));
        m->SetName(doc.HasMember("name") ? str("name") : name);
        // Values of the wrong JSON type are skipped one by one here and in the colors below, so
        // one bad property does not lose the rest of the material.
        if (doc.HasMember("floats") && doc["floats"].IsObject())
            for (auto it = doc["floats"].MemberBegin(); it != doc["floats"].MemberEnd(); ++it)
                if (it->value.IsNumber())
                    m->SetFloat(it->name.GetString(), static_cast<float>(it->value.GetDouble()));
        if (doc.HasMember("colors") && doc["colors"].IsObject())
            for (auto it = doc["colors"].MemberBegin(); it != doc["colors"].MemberEnd(); ++it) {
                Color c;
                if (ReadColor(it->value, c)) m->SetColor(it->name.GetString(), c);
            }
        if (doc.HasMember("textures") && doc["textures"].IsObject())
            for (auto it = doc["textures"].MemberBegin(); it != doc["textures"].MemberEnd(); ++it) {
                if (!it->value.IsString()) continue;
                auto tex = std::dynamic_pointer_cast<Texture2D>(
                    resolve(it->value.GetString(), "", AssetType::Of<Texture2D>()));
                // A missing texture only produces a warning: the property is set to null and the
                // material still loads. An atlas, in contrast, fails without its texture.
                if (!tex)
                    Console::LogWarning("Material \"" + m->Name() + "\": texture \"" +
                                        std::string(it->value.GetString()) + "\" not found");
                m->SetTexture(it->name.GetString(), tex);
            }
        return m;
    }

    if (kind == AssetType::Of<SpriteAtlas>()) {
        auto atlas = std::make_shared<SpriteAtlas>(doc.HasMember("tag") ? str("tag") : name);
        float ppu = doc.HasMember("pixelsPerUnit") && doc["pixelsPerUnit"].IsNumber()
                        ? static_cast<float>(doc["pixelsPerUnit"].GetDouble())
                        : 100.0f;
        std::shared_ptr<Texture2D> tex;
        if (doc.HasMember("texture") && doc["texture"].IsString())
            tex =
                std::dynamic_pointer_cast<Texture2D>(resolve(str("texture"), "", AssetType::Of<Texture2D>()));
        // The sprites below need the texture's size for their bounds check, so the atlas cannot
        // continue without it.
        if (!tex) throw std::invalid_argument("the atlas texture \"" + str("texture") + "\" was not found");
        atlas->SetTexture(tex);
        if (doc.HasMember("sprites") && doc["sprites"].IsArray()) {
            for (const auto& s : doc["sprites"].GetArray()) {
                if (!s.IsObject() || !s.HasMember("name") || !s["name"].IsString()) continue;
                std::string spriteName = s["name"].GetString();
                float r[4] = {0, 0, 0, 0};
                if (!s.HasMember("rect") || !ReadNumbers(s["rect"], r, 4, 4)) {
                    Console::LogWarning("SpriteAtlas \"" + atlas->Tag() + "\": sprite \"" + spriteName +
                                        "\" has no rect [x, y, w, h]; skipped");
                    continue;
                }
                // The rect must lie fully inside the texture, touching edges allowed. In a texture
                // 64 wide, x 32 with width 32 ends at 64 and passes, while x 40 with width 32 ends
                // at 72 and is skipped.
                Rect rect(r[0], r[1], r[2], r[3]);
                if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
                    rect.x + rect.width > static_cast<float>(tex->Width()) ||
                    rect.y + rect.height > static_cast<float>(tex->Height())) {
                    Console::LogWarning("SpriteAtlas \"" + atlas->Tag() + "\": sprite \"" + spriteName +
                                        "\" lies outside the texture; skipped");
                    continue;
                }
                // The pivot defaults to the center and stays there when the entry is missing or is
                // not exactly two numbers.
                float pv[2] = {0.5f, 0.5f};
                if (s.HasMember("pivot")) ReadNumbers(s["pivot"], pv, 2, 2);
                Vector2 pivot(pv[0], pv[1]);
                auto sprite = std::make_shared<Sprite>(spriteName, tex, rect, pivot, ppu);
                // Nine-slice border [left, bottom, right, top] in pixels, kept inside the rect.
                float b[4] = {0, 0, 0, 0};
                if (s.HasMember("border") && ReadNumbers(s["border"], b, 4, 4)) {
                    // Negative sides become 0, then left and bottom are limited first and right
                    // and top get what remains. With a rect 10 wide, left 6 and right 8 become 6
                    // and 4, so opposite sides never add up to more than the rect.
                    for (float& v : b)
                        v = std::max(0.0f, v);
                    b[0] = std::min(b[0], rect.width);
                    b[2] = std::min(b[2], rect.width - b[0]);
                    b[1] = std::min(b[1], rect.height);
                    b[3] = std::min(b[3], rect.height - b[1]);
                    sprite->SetBorder({b[0], b[1], b[2], b[3]});
                }
                atlas->Add(std::move(sprite));
            }
        }
        // Makes the atlas known to SpriteAtlasManager, which is where ResolveReference looks for
        // "AtlasSprite" references.
        SpriteAtlasManager::Register(atlas);
        return atlas;
    }
    return nullptr;
}

// Each outcome, including errors and cache hits, is delivered through PostToLaterFrame, so the
// caller gets a request that is still pending. Lookup happens right here; only Prepare runs on the
// pool.
std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name,
                                                                const AssetType& type) {
    auto request = std::make_shared<AssetBundleRequest>();
    const int frame = Time::FrameCount();
    auto finishLater = [request, frame](std::shared_ptr<Object> asset, std::string error) {
        PostToLaterFrame(frame, [request, asset = std::move(asset), error = std::move(error)] {
            request->Finish(asset, error);
        });
    };
    if (_unloaded) {
        std::string error = "LoadAssetAsync(\"" + std::string(name) + "\") after the bundle was unloaded";
        Console::LogError("AssetBundle \"" + Name() + "\": " + error);
        finishLater(nullptr, error);
        return request;
    }
    const BundleAssetEntry* found = _file->Find(name);
    const AssetType* kind = found ? KindFor(found->type, type) : nullptr;
    if (!kind) {
        finishLater(nullptr, found ? "the entry is not a " + type.Name() : "no such asset");
        return request;
    }
    if (auto existing = FindLoaded(found->path, *kind)) {
        // The queued closure owns the asset, so it cannot expire between now and the frame that
        // delivers it.
        finishLater(std::move(existing), {});
        return request;
    }
    // The worker gets its own copy of the entry and a share of the file, because the bundle may be
    // unloaded or destroyed meanwhile. The kind pointer comes from KindFor and does not point at
    // the caller's type argument, which may be gone by then.
    BundleAssetEntry entry = *found;
    std::shared_ptr<const AssetBundleFile> file = _file;
    std::weak_ptr<AssetBundle> weakSelf = weak_from_this();
    ThreadPool::Shared().Submit([request, frame, entry, file, kind, weakSelf] {
        auto prepared = std::make_shared<Prepared>(Prepare(*file, entry, *kind));
        PostToLaterFrame(frame, [request, entry, kind, weakSelf, prepared] {
            auto self = weakSelf.lock();
            // Someone may still hold a bundle that has been unloaded, so a successful lock alone
            // is not enough.
            if (!self || self->_unloaded) {
                request->Finish(nullptr, "the bundle was unloaded");
                return;
            }
            // Copied before the prepared data is given away to Finish. An error from Prepare is
            // passed on word for word; when Build fails, the request only gets the general text
            // and the details are in the log.
            std::string error = prepared->ok ? std::string() : prepared->error;
            auto asset = self->Finish(entry, *kind, std::move(*prepared));
            request->Finish(asset,
                            asset ? std::string() : (error.empty() ? "the asset could not be built" : error));
        });
    });
    return request;
}

// Entries that cannot become the type are skipped, and so are those that fail to load, so the
// result can be shorter than the list of names. Asking for Sprite also includes Texture2D entries,
// each as a sprite.
std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(const AssetType& type) {
    std::vector<std::shared_ptr<Object>> out;
    if (_unloaded) return out;
    for (const auto& e : _file->Entries()) {
        if (!KindFor(e.type, type)) continue;
        if (auto obj = LoadAsset(e.path, type)) out.push_back(std::move(obj));
    }
    return out;
}

// ---------------------------------------------------------------- references

std::shared_ptr<Object> AssetBundle::ResolveReference(std::string_view path, std::string_view typeHint,
                                                      const AssetType& type) {
    if (typeHint == "AtlasSprite") {
        // The last slash separates atlas from sprite: "ui/icons/sword" asks atlas "ui/icons" for
        // "sword". Without a slash there is no atlas to ask.
        auto slash = path.rfind('/');
        if (slash == std::string_view::npos) return nullptr;
        return SpriteAtlasManager::GetSprite(std::string(path.substr(0, slash)), path.substr(slash + 1));
    }
    const std::string lower = ToLowerBundlePath(path);
    // The added slash makes the fallback match whole path parts: "hero.json" finds
    // "assets/data/hero.json" but not "assets/data/superhero.json".
    const std::string suffix = "/" + lower;
    auto lookIn = [&](AssetBundle& b) -> std::shared_ptr<Object> {
        if (b._unloaded) return nullptr;
        // An exact path comes first. Only when there is none does the search by ending run, taking
        // the first entry, in file order, that can become the requested type; an exact match of an
        // unsuitable type ends the search in this bundle.
        const BundleAssetEntry* e = b._file->Find(lower);
        if (!e) {
            for (const auto& candidate : b._file->Entries()) {
                if (candidate.path.size() > suffix.size() &&
                    candidate.path.compare(candidate.path.size() - suffix.size(), suffix.size(), suffix) ==
                        0 &&
                    KindFor(candidate.type, type)) {
                    e = &candidate;
                    break;
                }
            }
        }
        if (!e || !KindFor(e->type, type)) return nullptr;
        return b.LoadAsset(e->path, type);
    };
    // The bundle that contains the reference goes first, then the others in load order, so its own
    // asset wins over one with the same path elsewhere.
    if (auto found = lookIn(*this)) return found;
    for (auto& other : GetAllLoadedAssetBundles())
        if (other.get() != this)
            if (auto found = lookIn(*other)) return found;
    return nullptr;
}

// ---------------------------------------------------------------- unloading

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (_unloaded) return;
    // Set before any object is destroyed, so a load attempted during the destruction is refused. A
    // second Unload does nothing, even if it asks for the objects to go as well.
    _unloaded = true;
    RemoveFromRegistry(this);
    if (unloadAllLoadedObjects) {
        // Strong references are gathered first, so the objects stay valid through the loop below
        // and _loaded is not being walked while they are destroyed.
        std::vector<std::shared_ptr<Object>> alive;
        for (auto& [path, list] : _loaded)
            for (auto& w : list)
                if (auto o = w.lock()) alive.push_back(std::move(o));
        // Prefabs are only forgotten, not destroyed.
        for (auto& o : alive)
            if (!dynamic_cast<Prefab*>(o.get())) Object::DestroyImmediate(o.get());
    }
    // When the objects are kept, they live on with whoever holds them and the bundle merely stops
    // tracking them.
    _loaded.clear();
}

// Counts objects rather than paths, so an image loaded both as texture and as sprite counts twice.
// Expired entries are skipped but left in place.
std::size_t AssetBundle::LoadedObjectCount() const {
    std::size_t n = 0;
    for (const auto& [path, list] : _loaded)
        for (const auto& w : list)
            if (auto o = w.lock(); o && !o->IsDestroyed()) ++n;
    return n;
}

// Ends the tracking without destroying the object: its holders keep it, and the next LoadAsset of
// that path builds a new one. The object must not be null, because an expired entry also locks to
// null and would match; UnloadAsset checks this first.
bool AssetBundle::Forget(const Object* object) {
    for (auto& [path, list] : _loaded) {
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const std::weak_ptr<Object>& w) { return w.lock().get() == object; });
        if (it != list.end()) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

// Returns the number of references dropped, not of paths. Paths whose list becomes empty are
// removed as well, and erase supplies the next iterator so the walk can go on.
std::size_t AssetBundle::PurgeExpired() {
    std::size_t dropped = 0;
    for (auto it = _loaded.begin(); it != _loaded.end();) {
        auto& list = it->second;
        auto before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::weak_ptr<Object>& w) {
                                      auto o = w.lock();
                                      return !o || o->IsDestroyed();
                                  }),
                   list.end());
        dropped += before - list.size();
        it = list.empty() ? _loaded.erase(it) : std::next(it);
    }
    return dropped;
}

// ---------------------------------------------------------------- LoadedAssets

bool LoadedAssets::UnloadAsset(const Object* asset) {
    if (!asset) return false;
    if (dynamic_cast<const Prefab*>(asset) || dynamic_cast<const GameObject*>(asset) ||
        dynamic_cast<const Component*>(asset)) {
        Console::LogError(
            "UnloadAsset(\"" + asset->Name() +
            "\"): only single assets can be unloaded, not templates, scene objects or components");
        return false;
    }
    // Stops at the first bundle that tracks the asset; false means that no loaded bundle knows it.
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles())
        if (b->Forget(asset)) return true;
    return false;
}

std::shared_ptr<AsyncOperation> LoadedAssets::UnloadUnusedAssets() {
    // The purge is done before this call returns, and only the completion waits for a later frame.
    // It destroys nothing: it clears records of objects that have already expired or been
    // destroyed.
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles())
        b->PurgeExpired();
    auto op = std::make_shared<ManualAsyncOperation>();
    PostToLaterFrame(Time::FrameCount(), [op] { op->Complete(); });
    return op;
}

std::size_t LoadedAssets::Count() {
    std::size_t n = 0;
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles())
        n += b->LoadedObjectCount();
    return n;
}

}  // namespace Engine
