// The downloaded file list: reader, then the path map built from it.
#include <stdexcept>

#include "framework/records/AssetPathMaper.h"
#include "framework/records/BinaryFileTools.h"
#include "framework/records/BundleNames.h"
#include "framework/records/FileList.h"
#include "fuzz/FuzzCommon.h"

using Framework::Asset::ABFileInfo;
using Framework::Asset::BinaryFileTools;

// Reads the input twice, with the record reader and with FileList in place, and requires the same
// verdict, the same reason on refusal and equal entries on success. An accepted list is written
// out and read again, then turned into two maps, and lookups in the first are compared with the
// entries it was built from. A failed Check aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::QuietConsole();
    auto bytes = FuzzSupport::Bytes(data, size);
    std::vector<ABFileInfo> list;
    std::string error;
    const bool read = BinaryFileTools::TryGetABFileInfos(bytes, list, &error);
    // The list read in place agrees with the record reader, reasons included.
    Framework::Asset::FileList inPlace;
    std::string inPlaceError;
    FuzzSupport::Check(Framework::Asset::FileList::TryRead(bytes, inPlace, &inPlaceError) == read,
                       "in-place read disagrees");
    if (!read) {
        FuzzSupport::Check(list.empty(), "failed read left entries");
        FuzzSupport::Check(inPlaceError == error, "in-place read gives another reason");
        return 0;
    }
    // This comparison has to come before the maps are built, because inPlace is moved into the
    // second one.
    FuzzSupport::Check(inPlace.Infos() == list, "in-place read differs");
    BinaryFileTools::ByteList again;
    BinaryFileTools::ToBytes(again, list);
    std::vector<ABFileInfo> back;
    FuzzSupport::Check(BinaryFileTools::TryGetABFileInfos(again, back), "rewritten list unreadable");
    // Entries are compared, not bytes, so the rewritten list may be encoded differently from the
    // input.
    FuzzSupport::Check(back == list, "round trip changed the list");

    // Only std::invalid_argument counts as a proper refusal to map a list; another exception type
    // escapes and ends the run.
    try {
        Framework::Asset::AssetPathMaper map(list);
        Framework::Asset::AssetPathMaper inPlaceMap(std::move(inPlace));
        FuzzSupport::Check(
            inPlaceMap.BundleCount() == map.BundleCount() && inPlaceMap.AssetCount() == map.AssetCount(),
            "in-place map differs");
        // Counts the entries that pass CheckEntry, which are the ones the map must hold: of 5
        // entries with 2 rejected, BundleCount() must be 3.
        std::size_t safe = 0;
        for (const auto& entry : list) {
            if (!Framework::Asset::BundleNames::CheckEntry(entry)) continue;
            ++safe;
            FuzzSupport::Check(map.GetAssetBundleInfo(entry.ABName) == entry, "record lookup differs");
            std::vector<std::string> des;
            // An entry without dependencies must give false, not true with an empty result.
            FuzzSupport::Check(
                map.TryGetAllDependencies(entry.ABName, des) == !entry.LoadInfo.AllDependencies.empty(),
                "dependency presence differs");
            for (const auto& path : entry.LoadInfo.AssetPaths) {
                if (path != Framework::Asset::ToLowerAssetPath(path)) continue;  // never found, by design
                std::string bundle;
                FuzzSupport::Check(map.TryGetBundleName(path, bundle) && bundle == entry.ABName,
                                   "asset path lookup differs");
            }
        }
        FuzzSupport::Check(map.BundleCount() == safe, "bundle count differs");
    } catch (const std::invalid_argument&) {
        // A list that names a bundle or an asset path twice cannot be mapped.
    }
    return 0;
}
