#include "framework/records/AssetPathMaper.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "framework/records/BundleNames.h"

namespace Framework::Asset {

namespace {

// Sizing the tables up front keeps a large list from rehashing them repeatedly.
template <typename Map2, typename Map3>
void ReserveFor(const std::vector<ABFileInfo>& infos, PathTable& assets, std::vector<char>& names, Map2& deps,
                Map3& bundles) {
    std::size_t paths = 0, pathBytes = 0, nameBytes = 0, withDeps = 0;
    for (const auto& info : infos) {
        paths += info.LoadInfo.AssetPaths.size();
        for (const auto& p : info.LoadInfo.AssetPaths)
            pathBytes += p.size();
        nameBytes += sizeof(std::uint32_t) + info.ABName.size();
        withDeps += info.LoadInfo.AllDependencies.empty() ? 0 : 1;
    }
    assets.Reserve(paths, pathBytes);
    names.reserve(nameBytes);
    deps.reserve(withDeps);
    bundles.reserve(infos.size());
}

}  // namespace

AssetPathMaper::AssetPathMaper(const std::vector<ABFileInfo>& infos) {
    ReserveFor(infos, _assetNameToBundle, _bundleNames, _allDependencies, _allABLocations);
    for (const auto& info : infos) {
        if (BundleNames::CheckEntry(info)) Add(ABFileInfo(info));
    }
}

AssetPathMaper::AssetPathMaper(std::vector<ABFileInfo>&& infos) {
    ReserveFor(infos, _assetNameToBundle, _bundleNames, _allDependencies, _allABLocations);
    for (auto& info : infos) {
        if (BundleNames::CheckEntry(info)) Add(std::move(info));
    }
    infos.clear();
}

void AssetPathMaper::Add(ABFileInfo&& info) {
    std::string name = info.ABName;
    auto [it, inserted] = _allABLocations.try_emplace(std::move(name), std::move(info));
    if (!inserted) {
        throw std::invalid_argument("file list names bundle \"" + BundleNames::Printable(it->first) +
                                    "\" twice");
    }
    const ABFileInfo& stored = it->second;
    const std::string_view bundle = it->first;

    const std::size_t nameOffset = _bundleNames.size();
    if (bundle.size() > std::numeric_limits<std::uint32_t>::max() ||
        nameOffset + sizeof(std::uint32_t) + bundle.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("bundle names exceed 4 GB");
    }
    const auto length = static_cast<std::uint32_t>(bundle.size());
    _bundleNames.resize(nameOffset + sizeof length + bundle.size());
    std::memcpy(_bundleNames.data() + nameOffset, &length, sizeof length);
    if (!bundle.empty())
        std::memcpy(_bundleNames.data() + nameOffset + sizeof length, bundle.data(), bundle.size());

    for (const auto& path : stored.LoadInfo.AssetPaths) {
        std::uint32_t other = 0;
        if (!_assetNameToBundle.Insert(path, static_cast<std::uint32_t>(nameOffset), &other)) {
            throw std::invalid_argument("file list names asset path \"" + BundleNames::Printable(path) +
                                        "\" twice (bundles \"" + BundleNames::Printable(BundleNameAt(other)) +
                                        "\" and \"" + BundleNames::Printable(bundle) + "\")");
        }
    }
    if (!stored.LoadInfo.AllDependencies.empty()) {
        _allDependencies.emplace(bundle, &stored.LoadInfo.AllDependencies);
    }
}

std::string_view AssetPathMaper::BundleNameAt(std::uint32_t offset) const {
    std::uint32_t length;
    std::memcpy(&length, _bundleNames.data() + offset, sizeof length);
    return {_bundleNames.data() + offset + sizeof length, length};
}

bool AssetPathMaper::TryGetBundleName(std::string_view assetPath, std::string& bundleName) const {
    // Lower-case into a stack buffer for the usual short ASCII path.
    char buffer[256];
    std::string heap;
    std::string_view key;
    bool ascii = assetPath.size() <= sizeof(buffer);
    for (std::size_t i = 0; ascii && i < assetPath.size(); ++i) {
        char c = assetPath[i];
        ascii = static_cast<unsigned char>(c) < 0x80;
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (ascii) {
        key = std::string_view(buffer, assetPath.size());
    } else {  // long, or beyond ASCII
        heap = ToLowerAssetPath(assetPath);
        key = heap;
    }
    auto offset = _assetNameToBundle.Find(key);
    if (!offset) return false;
    bundleName.assign(BundleNameAt(*offset));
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
