#pragma once
// `build SRC OUT`: turns a content source folder into the content server's
// folder of one build line and the built-in bundles.
//
// Output, under OUT:
//   game/{game}/{area}/{channel}/{platform}/{mode}/   the update folder
//       <bundle name>            every Default and Must bundle
//       fileInfos.bytes          the file list of all bundles, built-in ones too
//       Version.txt              the content version
//       server_list.lua, login_notice.lua, update_url.txt,
//       UserProtocol.txt, UserPrivacyProtocol.txt    copied when the source has them
//   {streamingAssets}/AssetBundles/<bundle name>      every BuiltIn bundle
//
// The same source gives byte-identical output: bundles, assets and dependency
// lists are ordered by name, and nothing depends on time or file order on disk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/records/ABFileInfo.h"
#include "tools/content/Manifest.h"

namespace Tools::Content {

// The five values naming a build line's update folder.
struct BuildLine {
    std::string game, area, channel, platform, mode;

    // "game/{game}/{area}/{channel}/{platform}/{mode}/"
    std::string UpdateFolder() const;
};

// The client's compiled line: emberstride / zh_cn / quillmere / android / release.
BuildLine DefaultBuildLine();

struct BuildOptions {
    std::filesystem::path source;  // folder holding manifest.json
    std::filesystem::path output;
    // Override the manifest (which overrides DefaultBuildLine()).
    std::optional<std::string> game, area, channel, platform, mode, version;
    // Where the built-in bundles go; relative paths are below `output`.
    std::optional<std::filesystem::path> streamingAssets;
    // Remove the update folder and the built-in AssetBundles folder first, so no
    // file of an earlier build stays behind.
    bool clean = false;
    // Receives progress lines; may be empty.
    std::function<void(const std::string&)> progress;
};

struct BuiltBundle {
    Framework::Asset::ABFileInfo info;
    std::filesystem::path file;
    std::uint64_t size = 0;
};

struct BuildResult {
    BuildLine line;
    std::string version;
    std::filesystem::path updateFolder;
    std::filesystem::path builtInFolder;  // .../AssetBundles
    std::vector<BuiltBundle> bundles;     // ordered by name
    std::vector<std::string> documents;   // names copied, Version.txt and fileInfos.bytes included
    std::uint64_t assetCount = 0;
    std::uint64_t bundleBytes = 0;
};

// Throws ContentError with one clear line on any problem in the source.
BuildResult Build(const BuildOptions& options);

// The server documents copied when present, in this order.
const std::vector<std::string>& ServerDocumentNames();

// Lower-case hex MD5 and zlib CRC-32 of a byte string.
std::string Md5Hex(const std::vector<std::uint8_t>& bytes);
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes);

// Writes a file through a temporary file and a rename; throws ContentError.
void WriteFileAtomic(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);  // throws ContentError

// Compiles a sproto schema text into the schema binary. Errors name the file
// and line ("login.sproto: line 4: unknown type Role in User"). Returns the binary's size.
std::size_t CompileSprotoFile(const std::filesystem::path& schema, const std::filesystem::path& output);

}  // namespace Tools::Content
