#pragma once
// Lookup tables built from the bundle file list: which bundle holds an asset
// path, which bundles a bundle needs loaded first, and each bundle's record.
// The bundle manager builds a new map for every file list that arrives.
//
// The map keeps the list (FileList: its bytes and an index of offsets) and
// builds two flat open-addressing tables over it whose keys are offsets into
// those bytes and whose values are entry numbers: nothing is copied per path,
// and destroying the map is a few frees.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/records/ABFileInfo.h"
#include "framework/records/FileList.h"

namespace Framework::Asset {

class AssetPathMaper {
public:
    // Builds the tables in list order. Entries whose bundle name or a dependency
    // name is unsafe are skipped with a logged error (BundleNames). A bundle name
    // or asset path that appears twice throws std::invalid_argument.
    explicit AssetPathMaper(FileList list);
    explicit AssetPathMaper(const std::vector<ABFileInfo>& infos);
    // Empties infos.
    explicit AssetPathMaper(std::vector<ABFileInfo>&& infos);

    AssetPathMaper(const AssetPathMaper&) = delete;
    AssetPathMaper& operator=(const AssetPathMaper&) = delete;
    AssetPathMaper(AssetPathMaper&&) noexcept = default;
    AssetPathMaper& operator=(AssetPathMaper&&) noexcept = default;

    // The query is lower-cased (ASCII in the same pass as the hash; beyond
    // ASCII with Unicode's mapping) first; stored paths are taken as they are.
    bool TryGetBundleName(std::string_view assetPath, std::string& bundleName) const;
    // The same, with the name as a view into the map (valid while it lives).
    bool TryGetBundleName(std::string_view assetPath, std::string_view& bundleName) const;
    // False for an unknown bundle and for one without dependencies.
    bool TryGetAllDependencies(std::string_view assetBundleName, std::vector<std::string>& des) const;
    // The bundle's record, as a copy. Throws std::out_of_range for a bundle the
    // list does not hold.
    ABFileInfo GetAssetBundleInfo(std::string_view assetBundleName) const;
    // Its location alone; throws std::out_of_range as above.
    ABLocationType GetAssetBundleLocation(std::string_view assetBundleName) const;

    // Whether the list's entry was mapped (false for one refused as unsafe).
    bool Maps(std::size_t entry) const {
        return entry < _list.Size() && !std::binary_search(_refused.begin(), _refused.end(), entry);
    }

    std::size_t AssetCount() const { return _assetCount; }
    std::size_t BundleCount() const { return _bundleCount; }
    const FileList& List() const { return _list; }

private:
    void Build();
    // Entry number of a bundle name, or -1.
    std::int64_t FindBundle(std::string_view name) const;
    std::int64_t FindAsset(std::string_view lowered, std::uint64_t hash) const;
    std::size_t EntryOf(std::string_view assetBundleName) const;

    FileList _list;
    // Slot: low 32 bits the key's reference in _list (0: empty; no string lies
    // at offset 0), high 32 bits a tag from the hash and the entry number.
    std::vector<std::uint64_t> _assetSlots;
    std::vector<std::uint64_t> _bundleSlots;
    std::vector<std::size_t> _refused;  // entries refused, in list order
    std::size_t _assetCount = 0;
    std::size_t _bundleCount = 0;
};

}  // namespace Framework::Asset
