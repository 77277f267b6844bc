#pragma once
// The manifest of a content source folder ("manifest.json"): which bundles to
// build, where each lives, and which asset files go into each.
//
//   {
//     "version": "1.0.0",                      // the server's Version.txt
//     "line": { "game": "emberstride", "area": "zh_cn", "channel": "quillmere",
//               "platform": "android", "mode": "release" },   // each optional
//     "assetRoot": "Assets/AssetsPackages",    // prefix of every asset path
//     "assets": "assets",                      // source folder mirroring the asset root
//     "documents": "server",                   // source folder of the server documents
//     "streamingAssets": "StreamingAssets",    // output folder of the built-in bundles
//     "types": { ".png": "Sprite" },           // extension -> asset type, for all bundles
//     "addExtension": { ".lua": ".bytes" },    // appended to matching asset paths
//     "compileSproto": true,                   // .sproto schema texts go in as schema binaries
//     "bundles": [
//       { "name": "ui/login.ab", "location": "Must", "priority": 10,
//         "variant": "", "userData": "text",
//         "assets": [ "ui/Login/", "ui/common/*.png", { "path": "ui/x.png", "type": "Texture2D" } ],
//         "references": [ "ui/common.ab" ],
//         "types": { ... }, "addExtension": { ... } }
//     ]
//   }
//
// Asset patterns are relative to the assets folder with "/" separators: a folder
// (with or without a trailing "/") means every file below it; "*" and "?" match
// inside one segment and a "**" segment matches any number of folders. Every
// pattern must match at least one file. Unknown keys are errors, so a misspelt
// key never silently does nothing.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assetbundle/AssetBundleFile.h"
#include "framework/records/ABFileInfo.h"

namespace Tools::Content {

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AssetSpec {
    std::string pattern;
    std::optional<Engine::BundleAssetType> type;
};

struct BundleSpec {
    std::string name;
    std::string variant;
    std::vector<std::uint8_t> userData;
    Framework::Asset::ABLocationType location = Framework::Asset::ABLocationType::Default;
    std::int32_t priority = 0;
    std::vector<AssetSpec> assets;
    std::vector<std::string> references;
    std::map<std::string, Engine::BundleAssetType> types;  // lower-case extension with its dot
    std::map<std::string, std::string> addExtension;
};

struct BuildLineSpec {
    std::optional<std::string> game, area, channel, platform, mode;
};

struct Manifest {
    std::optional<std::string> version;
    BuildLineSpec line;
    std::string assetRoot = "Assets/AssetsPackages";
    std::string assetsFolder = "assets";
    std::string documentsFolder = "server";
    std::string streamingAssets = "StreamingAssets";
    std::map<std::string, Engine::BundleAssetType> types;
    std::map<std::string, std::string> addExtension;
    bool compileSproto = false;
    std::vector<BundleSpec> bundles;
};

inline constexpr std::string_view MANIFEST_NAME = "manifest.json";

// Throws ContentError with "<where>: <what>" for anything it cannot accept.
Manifest ParseManifest(std::string_view json, std::string_view where);
Manifest LoadManifest(const std::filesystem::path& file);

// Glob match of a relative file path against a pattern (see above).
bool MatchAssetPattern(std::string_view pattern, std::string_view path);

// The type a file gets from its extension with no override: ".prefab" Prefab,
// ".png" ".jpg" ".jpeg" ".tga" Texture2D, ".spriteatlas" SpriteAtlas, ".mp3"
// ".wav" ".ogg" AudioClip, ".mat" Material, ".asset" Record, anything else
// TextAsset.
Engine::BundleAssetType DefaultAssetType(std::string_view fileName);

// The lower-case last extension of a file name with its dot ("" when none).
std::string LowerExtension(std::string_view fileName);

}  // namespace Tools::Content
