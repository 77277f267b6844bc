#pragma once
// Lookup tables built from the bundle file list: which bundle holds an asset
// path, which bundles a bundle needs loaded first, and each bundle's record.
// The bundle manager builds a new map for every file list that arrives.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/records/ABFileInfo.h"
#include "framework/records/PathTable.h"

namespace Framework::Asset {

class AssetPathMaper {
public:
    // Builds the tables in list order. Entries whose bundle name or a dependency
    // name is unsafe are skipped with a logged error (BundleNames). A bundle name
    // or asset path that appears twice throws std::invalid_argument.
    explicit AssetPathMaper(const std::vector<ABFileInfo>& infos);
    explicit AssetPathMaper(std::vector<ABFileInfo>&& infos);

    // The tables point into the stored records: copying would leave them
    // pointing at the original, so the map moves but does not copy.
    AssetPathMaper(const AssetPathMaper&) = delete;
    AssetPathMaper& operator=(const AssetPathMaper&) = delete;
    AssetPathMaper(AssetPathMaper&&) noexcept = default;
    AssetPathMaper& operator=(AssetPathMaper&&) noexcept = default;

    // The query is lower-cased (ASCII) first; stored paths are taken as they are.
    bool TryGetBundleName(std::string_view assetPath, std::string& bundleName) const;
    // False for an unknown bundle and for one without dependencies.
    bool TryGetAllDependencies(std::string_view assetBundleName, std::vector<std::string>& des) const;
    // Throws std::out_of_range for a bundle the list does not hold.
    const ABFileInfo& GetAssetBundleInfo(std::string_view assetBundleName) const;

    std::size_t AssetCount() const { return _assetNameToBundle.Size(); }
    std::size_t BundleCount() const { return _allABLocations.size(); }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    void Add(ABFileInfo&& info);
    std::string_view BundleNameAt(std::uint32_t offset) const;

    // Asset path -> bundle name. The table keeps its own copy of the paths and
    // maps each to the offset of its bundle's name in _bundleNames (u32 length,
    // then the bytes): both stay compact, which is what large lists need.
    PathTable _assetNameToBundle;
    std::vector<char> _bundleNames;
    // Bundle name -> its dependency array; only bundles with dependencies.
    std::unordered_map<std::string_view, const std::vector<std::string>*> _allDependencies;
    // Bundle name -> the whole record. Node-based, so the views above stay valid.
    std::unordered_map<std::string, ABFileInfo, NameHash, std::equal_to<>> _allABLocations;
};

}  // namespace Framework::Asset
