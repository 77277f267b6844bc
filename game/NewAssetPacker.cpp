/*
 * Turns queued textures into sprites cut from shared square sheets. Adding only queues a texture
 * under a name; CreatePack drains the queue, folds names that share a texture into one entry, and
 * lets PackSheets fill sheet after sheet through RectanglePacker. The results go into mSprites for
 * look-up, _sheets for the sheets themselves and _placements, which lets a later run reuse a
 * rectangle instead of packing the same texture again.
 */
#include "game/NewAssetPacker.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "game/RectanglePacker.h"

namespace fs = std::filesystem;

namespace {

// Writes the whole of `bytes` to `path`; "" when it is all on disk, else why not.
std::string WriteWhole(const fs::path& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::strerror(errno);
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Kept before fclose runs, because closing may overwrite errno and hide why the write fell
    // short.
    const int writeError = errno;
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here although
    // fwrite counted everything.
    const bool closed = std::fclose(f) == 0;
    if (!wrote) return std::strerror(writeError);
    if (!closed) return std::strerror(errno);
    return {};
}

}  // namespace

std::string TextureAssets::ToJson() const {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.StartObject();
    w.Key("assets");
    w.StartArray();
    for (const auto& a : assets) {
        w.StartObject();
        w.Key("x");
        w.Int(a.x);
        w.Key("y");
        w.Int(a.y);
        w.Key("width");
        w.Int(a.width);
        w.Key("height");
        w.Int(a.height);
        w.Key("name");
        w.String(a.name.data(), static_cast<rapidjson::SizeType>(a.name.size()));
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return out.GetString();
}

// ------------------------------------------------------------------ adding

void NewAssetPacker::AddTextureToPack(std::shared_ptr<Engine::Texture2D> texture, std::string id) {
    if (!texture) return;
    if (mSprites.count(id)) return;
    // The queue must hold each id once, because CreatePack maps an id back to its texture.
    for (const auto& p : itemsToRaster)
        if (p.id == id) return;
    itemsToRaster.push_back({std::move(texture), std::move(id)});
}

void NewAssetPacker::AddTexturesToPack(const std::vector<std::shared_ptr<Engine::Texture2D>>& textures,
                                       const std::vector<std::string>& names) {
    const std::size_t n = std::min(textures.size(), names.size());
    for (std::size_t i = 0; i < n; ++i)
        AddTextureToPack(textures[i], names[i]);
}

// ----------------------------------------------------------------- packing

std::vector<PackedSheet> NewAssetPacker::PackSheets(const std::vector<PackTexture>& items, int sheetSize,
                                                    const std::string& sheetName) {
    // Tested for the whole list before any sheet is made. The limit here ignores padding: on a
    // 2048 sheet a side of 2048 passes, but only 2046 fits between the one-pixel margins, so 2047
    // and 2048 are caught by the empty-sheet test below.
    for (const auto& item : items)
        if (!item.texture || item.texture->Width() > sheetSize || item.texture->Height() > sheetSize)
            throw std::length_error(kSizeError);

    std::vector<PackedSheet> sheets;
    // Indices into items, which also serve as rectangle ids, so a placed rectangle leads straight
    // back to its texture.
    std::vector<int> pending(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        pending[i] = static_cast<int>(i);
    std::vector<char> placed(items.size(), 0);
    const std::size_t sheetRow = static_cast<std::size_t>(sheetSize) * 4;

    while (!pending.empty()) {
        Game::RectanglePacker packer(sheetSize, sheetSize, padding);
        for (int k : pending) {
            const auto& t = *items[static_cast<std::size_t>(k)].texture;
            packer.InsertRectangle(t.Width(), t.Height(), k);
        }
        // An empty sheet that takes none of what is left never will: stop
        // instead of making sheets forever.
        if (packer.PackRectangles() == 0) throw std::length_error(kSizeError);

        PackedSheet sheet;
        sheet.texture = std::make_shared<Engine::Texture2D>(sheetSize, sheetSize);
        sheet.texture->SetName(sheetName + "_" + std::to_string(sheets.size()));
        auto& dst = sheet.texture->MutableRawPixels();
        for (int r = 0; r < packer.RectangleCount(); ++r) {
            const int id = packer.GetRectangleId(r);
            const Game::IntegerRectangle at = packer.GetRectangle(r);
            const auto& item = items[static_cast<std::size_t>(id)];
            const auto& src = item.texture->RawPixels();
            // Four bytes per pixel and no gap between source rows, so a row's length is also the
            // source stride. On a 2048 sheet a texture at (1, 1) starts at byte 1 * 8192 + 4 =
            // 8196. A width of zero copies nothing.
            const std::size_t row = static_cast<std::size_t>(at.width) * 4;
            for (int y = 0; row > 0 && y < at.height; ++y)
                std::memcpy(dst.data() + static_cast<std::size_t>(at.y + y) * sheetRow +
                                static_cast<std::size_t>(at.x) * 4,
                            src.data() + static_cast<std::size_t>(y) * row, row);
            sheet.layout.assets.push_back({at.x, at.y, at.width, at.height, item.id});
            placed[static_cast<std::size_t>(id)] = 1;
        }
        sheet.texture->Apply();
        // At least one index leaves here, since PackRectangles placed something; that is what ends
        // the loop.
        std::erase_if(pending, [&](int k) { return placed[static_cast<std::size_t>(k)] != 0; });
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

void NewAssetPacker::Process(bool allow4096) {
    allow4096Textures = allow4096;
    CreatePack("");
}

void NewAssetPacker::CreatePack(const std::string& savePath) {
    fs::path target;
    if (!savePath.empty()) {
        // The name is checked only when saving, because only then does it become a folder name. A
        // refusal here or below leaves the queue as it was.
        if (!IsSafeCacheName(cacheName))
            throw std::invalid_argument("NewAssetPacker: refused cache name \"" + cacheName + "\"");
        target = ConfinedSavePath(savePath);
        if (target.empty())
            throw std::invalid_argument("NewAssetPacker: refused save path \"" + savePath + "\" (outside " +
                                        CacheRoot().string() + ")");
    }

    if (!target.empty()) {
        std::error_code ec;
        const fs::path folder = CacheRoot() / cacheName;
        // Clearing comes before create_directories, since target may lie inside this folder and
        // would be deleted again. A linked folder is left alone, so its destination is not
        // emptied.
        if (deletePreviousCacheVersion && fs::is_directory(folder, ec) && !fs::is_symlink(folder, ec)) {
            // Only subfolders and links go; plain files directly in the folder stay. For a link,
            // remove_all deletes the link and not what it points to.
            for (const auto& entry : fs::directory_iterator(folder, ec))
                if (entry.is_directory(ec) || entry.is_symlink(ec)) fs::remove_all(entry.path(), ec);
        }
        // Without its folder nothing can be saved: fail before anything is packed.
        fs::create_directories(target, ec);
        if (ec || !fs::is_directory(target, ec)) {
            const std::string why = "NewAssetPacker: cannot create the save folder " + target.string() +
                                    ": " + (ec ? ec.message() : std::string("not a folder"));
            Engine::Console::LogError(why);
            throw std::runtime_error(why);
        }
    }

    // The queue is emptied before packing, so a texture that makes PackSheets throw is not tried
    // again by the next run.
    std::vector<PackTexture> pending = std::move(itemsToRaster);
    itemsToRaster.clear();

    // One entry per texture to pack; the other names of a texture ride along.
    std::vector<PackTexture> toPack;
    // names[i] lists the names of toPack[i], its own id first. Texture A queued as a and b and
    // texture B as c give toPack {A, B} and names {{a, b}, {c}}.
    std::vector<std::vector<std::string>> names;
    // The pointers stay valid while this run adds placements, because inserting into a std::map
    // moves no existing entry.
    std::vector<std::pair<std::string, const Placement*>> ofPacked;
    for (auto& p : pending) {
        if (mSprites.count(p.id)) continue;
        if (const Placement* at = FindPlacement(p.texture)) {
            ofPacked.emplace_back(p.id, at);
            continue;
        }
        // Sameness means the same texture object; two objects with equal pixels are packed
        // separately.
        auto same = std::find_if(toPack.begin(), toPack.end(),
                                 [&](const PackTexture& q) { return q.texture == p.texture; });
        if (same != toPack.end()) {
            names[static_cast<std::size_t>(same - toPack.begin())].push_back(p.id);
            continue;
        }
        toPack.push_back(p);
        names.push_back({p.id});
    }

    const int size = allow4096Textures ? 4096 : 2048;
    const std::string sheetName = (cacheName.empty() ? std::string("AssetPacker") : cacheName);
    std::vector<PackedSheet> made =
        PackSheets(toPack, size, sheetName + "_" + std::to_string(_sheets.size()));

    std::string saveFailure;  // the first file that could not be written
    std::map<std::string, std::size_t> indexOf;
    for (std::size_t i = 0; i < toPack.size(); ++i)
        indexOf[toPack[i].id] = i;
    for (std::size_t s = 0; s < made.size(); ++s) {
        const auto& sheet = made[s];
        for (const auto& at : sheet.layout.assets) {
            const std::size_t i = indexOf.at(at.name);
            for (const auto& name : names[i])
                CommitSprite(name, sheet.texture, at);
            // The key is a bare address; the weak source stored with it lets FindPlacement tell
            // whether it still means this texture. Assignment also replaces a stale entry left at
            // the same address.
            _placements[toPack[i].texture.get()] = {toPack[i].texture, sheet.texture, at};
        }
        if (!target.empty()) {
            // The number is the index the sheet gets in _sheets from the push_back below, so files
            // keep counting across runs: after two sheets the next is data2.
            const std::string base = (target / ("data" + std::to_string(_sheets.size()))).string();
            const auto bytes = sheet.texture->EncodeToPNG();
            std::string why =
                bytes.empty()
                    ? "the sheet did not encode"
                    : WriteWhole(base + ".png",
                                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            std::string file = base + ".png";
            if (why.empty()) {
                file = base + ".json";
                why = WriteWhole(file, sheet.layout.ToJson());
            }
            if (!why.empty()) {
                const std::string line = "NewAssetPacker: could not write " + file + ": " + why;
                Engine::Console::LogError(line);
                // The loop goes on after a failure so that the remaining sheets still get their
                // sprites; the first failure is the one thrown at the end.
                if (saveFailure.empty()) saveFailure = line;
            }
        }
        _sheets.push_back(sheet);
    }
    for (const auto& [name, at] : ofPacked)
        CommitSprite(name, at->sheet, at->at);

    // The sheets stay usable in memory, but a save that did not happen is no success.
    if (!saveFailure.empty()) throw std::runtime_error(saveFailure);
    // Raised last, when handlers can already find the new sprites. A run with nothing pending
    // reaches this too.
    OnProcessCompleted.Invoke();
}

void NewAssetPacker::CommitSprite(const std::string& name, const std::shared_ptr<Engine::Texture2D>& sheet,
                                  const TextureAsset& at) {
    if (mSprites.count(name)) return;
    auto sprite = std::make_shared<Engine::Sprite>(
        name, sheet,
        Engine::Rect(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.width),
                     static_cast<float>(at.height)),
        Engine::Vector2{0, 0}, pixelsPerUnit);
    mSprites.emplace(name, std::move(sprite));
}

const NewAssetPacker::Placement* NewAssetPacker::FindPlacement(
    const std::shared_ptr<Engine::Texture2D>& texture) const {
    auto it = _placements.find(texture.get());
    // The address of a texture that is gone may be taken by a new one.
    if (it == _placements.end() || it->second.source.lock() != texture) return nullptr;
    return &it->second;
}

// ----------------------------------------------------------------- look-up

std::shared_ptr<Engine::Sprite> NewAssetPacker::GetSprite(const std::string& id) const {
    auto it = mSprites.find(id);
    return it == mSprites.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Engine::Sprite>> NewAssetPacker::GetSprites(const std::string& prefix) const {
    // std::string compares by code unit, so the map is already in ordinal order.
    std::vector<std::shared_ptr<Engine::Sprite>> out;
    // Names with a common prefix lie next to each other in the map, so the walk starts at the
    // first candidate and ends at the first mismatch. The prefix icon_ finds icon_1, icon_10,
    // icon_2 in that order; an empty prefix returns every sprite.
    for (auto it = mSprites.lower_bound(prefix); it != mSprites.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        out.push_back(it->second);
    }
    return out;
}

// The containers must be cleared together: a surviving placement would hand out a rectangle on a
// destroyed sheet. Textures still queued are kept, and a second call finds nothing to do.
void NewAssetPacker::Dispose() {
    for (auto& sheet : _sheets)
        Engine::Object::DestroyImmediate(sheet.texture.get());
    _sheets.clear();
    _placements.clear();
    mSprites.clear();
}

// Padding is not counted as used: one 1024 x 1024 texture on a 2048 sheet gives 1048576 / 4194304
// = 0.25. The sums are 64-bit because 128 sheets of 4096 already reach 2^31 pixels.
SheetOccupancy NewAssetPacker::Occupancy() const {
    SheetOccupancy o;
    for (const auto& sheet : _sheets) {
        const std::int64_t area = static_cast<std::int64_t>(sheet.texture->Width()) * sheet.texture->Height();
        std::int64_t used = 0;
        for (const auto& a : sheet.layout.assets)
            used += static_cast<std::int64_t>(a.width) * a.height;
        ++o.sheets;
        o.textures += static_cast<int>(sheet.layout.assets.size());
        o.usedPixels += used;
        o.sheetPixels += area;
        o.perSheet.push_back(area > 0 ? static_cast<double>(used) / area : 0);
    }
    return o;
}

// ------------------------------------------------------------------- paths

bool NewAssetPacker::IsSafeCacheName(std::string_view name) {
    // A single dot would name the cache root itself, and clearing that would delete the other
    // caches. Two dots are refused anywhere, so a..b fails as well.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
    return true;
}

fs::path NewAssetPacker::CacheRoot() {
    return fs::path(Engine::Application::DataPath()) / "AssetPacker";
}

// Both paths are resolved before they are compared, so links and dot-dot parts are gone by then:
// with root /d/AssetPacker, /d/AssetPacker/v/../../x becomes /d/x and is refused. The target need
// not exist yet.
fs::path NewAssetPacker::ConfinedSavePath(const std::string& savePath) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(CacheRoot(), ec);
    if (ec) return {};
    fs::path target = fs::weakly_canonical(fs::path(savePath), ec);
    if (ec) return {};
    // The empty last component would otherwise count as a level below the root and let the root
    // itself pass.
    if (target.filename().empty()) target = target.parent_path();  // a trailing separator
    // Strictly below the root: component by component, so "AssetPacker2" is not inside.
    auto r = root.begin(), t = target.begin();
    for (; r != root.end(); ++r, ++t)
        if (t == target.end() || *r != *t) return {};
    if (t == target.end()) return {};
    return target;
}
