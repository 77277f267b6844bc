#include "framework/records/AssetPathMaper.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "framework/records/BundleNames.h"

namespace Framework::Asset {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
// Entry numbers take the low bits of a slot's high half, a hash tag the rest.
constexpr unsigned kEntryBits = 27;
constexpr std::uint32_t kEntryMask = (1u << kEntryBits) - 1;

std::uint64_t Load(const char* s) {
    std::uint64_t w;
    std::memcpy(&w, s, sizeof w);
    return w;
}

std::uint64_t Step(std::uint64_t h, std::uint64_t w) {
    return std::rotl((h ^ w) * kMul, 29);
}

std::uint64_t Finish(std::uint64_t h, std::size_t n) {
    h ^= n;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// Eight bytes at a time; the last word overlaps the one before it when the
// length is not a multiple of eight.
std::uint64_t Hash(std::string_view key) {
    const char* s = key.data();
    const std::size_t n = key.size();
    std::uint64_t h = kMul;
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            h = Step(h, Load(s + i));
        if (i < n) h = Step(h, Load(s + n - 8));
    } else if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, s, n);
        h = Step(h, w);
    }
    return Finish(h, n);
}

// ASCII capitals of eight bytes that are all below 0x80 to small letters.
std::uint64_t LowerAscii(std::uint64_t w) {
    const std::uint64_t atLeastA = w + 0x3F3F3F3F3F3F3F3Full;  // high bit set from 'A' up
    const std::uint64_t pastZ = w + 0x2525252525252525ull;     // high bit set past 'Z'
    return w | (((atLeastA & ~pastZ) & kHighBits) >> 2);
}

// Lower-cases s into out and hashes the result in the same pass, as Hash would
// hash out. False when s is not all ASCII (out and hash are then of no use).
bool HashLowered(const char* s, std::size_t n, char* out, std::uint64_t& hash) {
    std::uint64_t h = kMul, seen = 0;
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const std::uint64_t w = Load(s + i);
            seen |= w;
            const std::uint64_t lower = LowerAscii(w);
            std::memcpy(out + i, &lower, sizeof lower);
            h = Step(h, lower);
        }
        if (i < n) {
            const std::uint64_t w = Load(s + n - 8);
            seen |= w;
            const std::uint64_t lower = LowerAscii(w);
            std::memcpy(out + n - 8, &lower, sizeof lower);
            h = Step(h, lower);
        }
    } else if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, s, n);
        seen = w;
        w = LowerAscii(w);
        std::memcpy(out, &w, n);
        h = Step(h, w);
    }
    if (seen & kHighBits) return false;
    hash = Finish(h, n);
    return true;
}

std::size_t CapacityFor(std::size_t keys) {
    // Keep the load at or below one half: short probe runs.
    std::size_t capacity = 16;
    while (capacity / 2 < keys)
        capacity *= 2;
    return capacity;
}

std::uint32_t TagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> (64 - (32 - kEntryBits))) << kEntryBits;
}

std::uint64_t MakeSlot(FileListRef ref, std::uint64_t hash, std::size_t entry) {
    return (static_cast<std::uint64_t>(TagOf(hash) | static_cast<std::uint32_t>(entry)) << 32) | ref;
}

FileListRef RefOf(std::uint64_t slot) {
    return static_cast<FileListRef>(slot);
}

std::size_t EntryIn(std::uint64_t slot) {
    return static_cast<std::size_t>(slot >> 32) & kEntryMask;
}

bool TagMatches(std::uint64_t slot, std::uint64_t hash) {
    return (static_cast<std::uint32_t>(slot >> 32) & ~kEntryMask) == TagOf(hash);
}

// Probes for key; the index of its slot, or of the empty slot where it would go.
template <typename KeyAt>
std::size_t Probe(const std::vector<std::uint64_t>& slots, std::string_view key, std::uint64_t hash,
                  const KeyAt& keyAt) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots[i];
        if (slot == 0 || (TagMatches(slot, hash) && keyAt(RefOf(slot)) == key)) return i;
    }
}

}  // namespace

AssetPathMaper::AssetPathMaper(FileList list) : _list(std::move(list)) {
    Build();
}

AssetPathMaper::AssetPathMaper(const std::vector<ABFileInfo>& infos) : _list(FileList::FromInfos(infos)) {
    Build();
}

AssetPathMaper::AssetPathMaper(std::vector<ABFileInfo>&& infos) : _list(FileList::FromInfos(infos)) {
    infos.clear();
    Build();
}

void AssetPathMaper::Build() {
    const std::size_t entries = _list.Size();
    if (entries > kEntryMask) throw std::length_error("the file list holds too many entries to map");
    _assetSlots.assign(CapacityFor(_list.AssetPathCount()), 0);
    _bundleSlots.assign(CapacityFor(entries), 0);
    const std::size_t assetMask = _assetSlots.size() - 1, bundleMask = _bundleSlots.size() - 1;
    auto keyAt = [this](FileListRef ref) { return _list.StringAt(ref); };

    // In groups of entries: check the names, hash every key of the group and
    // prefetch its slot while the group's bytes are at hand, then insert the
    // keys in list order, by when their slots have arrived.
    struct Key {
        std::uint64_t hash;
        FileListRef ref;
    };
    constexpr std::size_t kGroup = 64;  // one bit each in a word
    std::vector<Key> keys;
    for (std::size_t first = 0; first < entries; first += kGroup) {
        const std::size_t last = std::min(entries, first + kGroup);
        keys.clear();
        // The next group's bytes, from memory while this group is worked on.
        if (last < entries) {
            const FileListRef from = _list.NameRef(last);
            _list.PrefetchBytes(from, last + kGroup < entries ? _list.NameRef(last + kGroup) : from + 4096);
        }
        std::uint64_t unsafe = 0;  // bit per entry of the group
        for (std::size_t e = first; e < last; ++e) {
            bool safe = BundleNames::IsSafe(_list.ABName(e));
            for (std::string_view dep : _list.AllDependencies(e))
                safe = safe && BundleNames::IsSafe(dep);
            if (!safe) unsafe |= 1ull << (e - first);
            const std::uint64_t h = Hash(_list.ABName(e));
            __builtin_prefetch(&_bundleSlots[h & bundleMask], 1);
            keys.push_back({h, _list.NameRef(e)});
            const FileListStrings paths = _list.AssetPaths(e);
            for (auto it = paths.begin(); it != paths.end(); ++it) {
                const std::uint64_t ph = Hash(*it);
                __builtin_prefetch(&_assetSlots[ph & assetMask], 1);
                keys.push_back({ph, it.Ref()});
            }
        }
        const Key* key = keys.data();
        for (std::size_t e = first; e < last; ++e) {
            const std::size_t pathCount = _list.AssetPaths(e).size();
            // Refused entries are logged here, in list order with the errors below.
            if ((unsafe >> (e - first) & 1) && !BundleNames::CheckEntry(_list, e)) {
                _refused.push_back(e);
                key += 1 + pathCount;
                continue;
            }
            const std::string_view bundle = _list.ABName(e);
            const std::size_t b = Probe(_bundleSlots, bundle, key->hash, keyAt);
            if (_bundleSlots[b] != 0)
                throw std::invalid_argument("file list names bundle \"" + BundleNames::Printable(bundle) +
                                            "\" twice");
            _bundleSlots[b] = MakeSlot(key->ref, key->hash, e);
            ++_bundleCount;
            ++key;
            for (std::size_t p = 0; p < pathCount; ++p, ++key) {
                const std::string_view path = _list.StringAt(key->ref);
                const std::size_t i = Probe(_assetSlots, path, key->hash, keyAt);
                if (_assetSlots[i] != 0) {
                    throw std::invalid_argument(
                        "file list names asset path \"" + BundleNames::Printable(path) +
                        "\" twice (bundles \"" +
                        BundleNames::Printable(_list.ABName(EntryIn(_assetSlots[i]))) + "\" and \"" +
                        BundleNames::Printable(bundle) + "\")");
                }
                _assetSlots[i] = MakeSlot(key->ref, key->hash, e);
                ++_assetCount;
            }
        }
    }
}

std::int64_t AssetPathMaper::FindBundle(std::string_view name) const {
    if (_bundleSlots.empty()) return -1;
    const std::size_t i =
        Probe(_bundleSlots, name, Hash(name), [this](FileListRef ref) { return _list.StringAt(ref); });
    const std::uint64_t slot = _bundleSlots[i];
    return slot == 0 ? -1 : static_cast<std::int64_t>(EntryIn(slot));
}

std::int64_t AssetPathMaper::FindAsset(std::string_view lowered, std::uint64_t hash) const {
    if (_assetSlots.empty()) return -1;
    const std::size_t i =
        Probe(_assetSlots, lowered, hash, [this](FileListRef ref) { return _list.StringAt(ref); });
    const std::uint64_t slot = _assetSlots[i];
    return slot == 0 ? -1 : static_cast<std::int64_t>(EntryIn(slot));
}

bool AssetPathMaper::TryGetBundleName(std::string_view assetPath, std::string_view& bundleName) const {
    // Lower-case into a stack buffer for the usual short ASCII path.
    char buffer[256];
    std::uint64_t hash = 0;
    std::int64_t entry;
    if (assetPath.size() <= sizeof buffer && HashLowered(assetPath.data(), assetPath.size(), buffer, hash)) {
        entry = FindAsset(std::string_view(buffer, assetPath.size()), hash);
    } else {  // long, or beyond ASCII
        const std::string lowered = ToLowerAssetPath(assetPath);
        entry = FindAsset(lowered, Hash(lowered));
    }
    if (entry < 0) return false;
    bundleName = _list.ABName(static_cast<std::size_t>(entry));
    return true;
}

bool AssetPathMaper::TryGetBundleName(std::string_view assetPath, std::string& bundleName) const {
    std::string_view name;
    if (!TryGetBundleName(assetPath, name)) return false;
    bundleName.assign(name);
    return true;
}

bool AssetPathMaper::TryGetAllDependencies(std::string_view assetBundleName,
                                           std::vector<std::string>& des) const {
    const std::int64_t entry = FindBundle(assetBundleName);
    if (entry < 0) return false;
    const FileListStrings deps = _list.AllDependencies(static_cast<std::size_t>(entry));
    if (deps.empty()) return false;
    des = deps.ToVector();
    return true;
}

std::size_t AssetPathMaper::EntryOf(std::string_view assetBundleName) const {
    const std::int64_t entry = FindBundle(assetBundleName);
    if (entry < 0)
        throw std::out_of_range("unknown asset bundle \"" + BundleNames::Printable(assetBundleName) + "\"");
    return static_cast<std::size_t>(entry);
}

ABFileInfo AssetPathMaper::GetAssetBundleInfo(std::string_view assetBundleName) const {
    return _list.Info(EntryOf(assetBundleName));
}

ABLocationType AssetPathMaper::GetAssetBundleLocation(std::string_view assetBundleName) const {
    return _list.Location(EntryOf(assetBundleName));
}

}  // namespace Framework::Asset
