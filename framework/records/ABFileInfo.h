#pragma once
// Records of the update file list: one entry per bundle, with what the updater
// needs to fetch it and what the bundle manager needs to load it. The bytes are
// written and read by Framework::Asset::BinaryFileTools.
//
#include <cstdint>
#include <string>
#include <vector>

namespace Framework::Asset {

// Where a bundle lives. Stored as a 32-bit value in the records.
enum class ABLocationType : std::int32_t {
    Default = 0,  // downloaded in the background after start, or on demand
    Must = 1,     // downloaded before the game phase starts
    BuiltIn = 2,  // shipped inside the app; never downloaded
};

struct ABFileDownloadInfo {
    std::int32_t Priority = 0;  // copied into the download job's priority
    std::uint32_t Crc = 0;      // bundle checksum, checked by the remote fetch
    std::string HashCode;       // content hash as text; empty: never downloaded

    bool operator==(const ABFileDownloadInfo&) const = default;
};

struct ABFileLoadInfo {
    std::vector<std::string> AssetPaths;       // lower-case asset paths held by the bundle
    std::vector<std::string> AllDependencies;  // every bundle to load first (the closure)

    bool operator==(const ABFileLoadInfo&) const = default;
};

struct ABFileInfo {
    std::string ABName;  // relative path with "/" separators; the key of the bundle everywhere
    std::string VariantName;
    std::vector<std::uint8_t> UserData;
    ABLocationType Location = ABLocationType::Default;
    ABFileDownloadInfo DownloadInfo;
    ABFileLoadInfo LoadInfo;

    bool operator==(const ABFileInfo&) const = default;
};

// The current list as the updater exposes it.
struct ABFileInfos {
    std::vector<ABFileInfo> AllFileInfo;

    bool operator==(const ABFileInfos&) const = default;
};

// The one empty list, for interfaces that hold none.
const ABFileInfos& EmptyFileInfos();

inline const char* ToString(ABLocationType type) {
    switch (type) {
        case ABLocationType::Default:
            return "Default";
        case ABLocationType::Must:
            return "Must";
        case ABLocationType::BuiltIn:
            return "BuiltIn";
    }
    return "Unknown";
}

}  // namespace Framework::Asset
