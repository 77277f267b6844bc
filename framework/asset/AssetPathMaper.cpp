/*
 * Answers which bundle holds an asset path and which bundles a bundle depends on. Both
 * constructors hand accepted entries to Add, which moves each into _allABLocations and then
 * indexes it in _assetNameToBundle and _allDependencies. The dependency index points into the
 * stored entries, so these must not be changed or removed while it is in use.
 */
#include "framework/asset/AssetPathMaper.h"

#include <stdexcept>

#include "framework/asset/BundleNames.h"

namespace Framework::Asset {

// The caller keeps its list: each accepted entry is copied and the copy moved into Add. Entries
// for which CheckEntry returns false are skipped.
AssetPathMaper::AssetPathMaper(const std::vector<ABFileInfo>& infos) {
    _allABLocations.reserve(infos.size());
    for (const auto& info : infos) {
        if (BundleNames::CheckEntry(info)) Add(ABFileInfo(info));
    }
}

AssetPathMaper::AssetPathMaper(std::vector<ABFileInfo>&& infos) {
    _allABLocations.reserve(infos.size());
    for (auto& info : infos) {
        if (BundleNames::CheckEntry(info)) Add(std::move(info));
    }
    // Leaves the caller an empty list instead of moved-from entries; when Add throws, this is not
    // reached.
    infos.clear();
}

void AssetPathMaper::Add(ABFileInfo&& info) {
    // Copied first, since moving info into the map takes its ABName along.
    std::string name = info.ABName;
    auto [it, inserted] = _allABLocations.try_emplace(std::move(name), std::move(info));
    if (!inserted) {
        throw std::invalid_argument("file list names bundle \"" + BundleNames::Printable(it->first) +
                                    "\" twice");
    }
    const ABFileInfo& stored = it->second;
    const std::string_view bundle = it->first;
    for (const auto& path : stored.LoadInfo.AssetPaths) {
        auto [at, added] = _assetNameToBundle.try_emplace(std::string_view(path), bundle);
        if (!added) {
            throw std::invalid_argument("file list names asset path \"" + BundleNames::Printable(path) +
                                        "\" twice (bundles \"" + BundleNames::Printable(at->second) +
                                        "\" and \"" + BundleNames::Printable(bundle) + "\")");
        }
    }
    // A bundle without dependencies gets no entry, so TryGetAllDependencies returns false for it
    // just as for an unknown name.
    if (!stored.LoadInfo.AllDependencies.empty()) {
        _allDependencies.emplace(bundle, &stored.LoadInfo.AllDependencies);
    }
}

bool AssetPathMaper::TryGetBundleName(std::string_view assetPath, std::string& bundleName) const {
    // Lower-case into a stack buffer for the usual short path.
    char buffer[256];
    // Declared outside the branches so that key stays valid for the lookup. A path of 256 bytes
    // still fits the buffer; one of 257 goes here.
    std::string heap;
    std::string_view key;
    if (assetPath.size() <= sizeof(buffer)) {
        for (std::size_t i = 0; i < assetPath.size(); ++i) {
            char c = assetPath[i];
            buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        key = std::string_view(buffer, assetPath.size());
    } else {
        heap = ToLowerAssetPath(assetPath);
        key = heap;
    }
    auto it = _assetNameToBundle.find(key);
    if (it == _assetNameToBundle.end()) return false;
    bundleName.assign(it->second);
    return true;
}

bool AssetPathMaper::TryGetAllDependencies(std::string_view assetBundleName,
                                           std::vector<std::string>& des) const {
    auto it = _allDependencies.find(assetBundleName);
    if (it == _allDependencies.end()) return false;
    des = *it->second;
    return true;
}

const ABFileInfo& AssetPathMaper::GetAssetBundleInfo(std::string_view assetBundleName) const {
    auto it = _allABLocations.find(assetBundleName);
    if (it == _allABLocations.end()) {
        throw std::out_of_range("unknown asset bundle \"" + BundleNames::Printable(assetBundleName) + "\"");
    }
    return it->second;
}

}  // namespace Framework::Asset
