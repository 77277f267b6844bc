// `build`: the manifest, the layout of the output, the fields of the file list
// read back with the records reader, byte-identical rebuilds, and the refusal of
// sources that cannot make a consistent file list.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/assetbundle/AssetBundleFile.h"
#include "engine/core/Application.h"
#include "engine/sproto/Compiler.h"
#include "engine/sproto/Schema.h"
#include "framework/records/AssetPathMaper.h"
#include "framework/records/BinaryFileTools.h"
#include "tests/content/Process.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentBuild.h"
#include "tools/content/Manifest.h"

namespace fs = std::filesystem;
using Framework::Asset::ABFileInfo;
using Framework::Asset::ABLocationType;
using Framework::Asset::BinaryFileTools;
using TestSupport::ReadFileBytes;
using TestSupport::TempDir;
using Tools::Content::Build;
using Tools::Content::BuildOptions;
using Tools::Content::ContentError;

namespace {

// Builds small source trees into bundles, a file list and server documents, then reads the results
// back and compares them with the sources. WriteSource lays out the shared fixture files with a
// manifest, Options points a build at them, and Tree captures a whole output folder for
// comparison. Hashes and checksums are computed here again from the written files, apart from the
// builder. Other tests feed in manifests, options or schemas that must be refused, and check the
// message and that no output is left. The command-line tool is run as a separate process and
// judged by its exit status and output.
std::string Md5Of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    // Room for two hex digits and the terminator; an MD5 digest of 16 bytes gives 32 characters.
    char hex[3];
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

std::uint32_t CrcOf(const std::string& bytes) {
    // Starts from 0 and covers the whole buffer in one call, the standard CRC-32 of the file.
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The bundles are deliberately not in name order, and lang.ab names scripts/game.ab before
// common.ab, so the expected results show that the builder sorts by itself. Between them they use
// a folder, wildcards, a single file with its own type, a negative priority, a variant and
// indirect references.
const char* kManifest = R"({
  // comments are allowed
  "version": " 2.3.4 ",
  "addExtension": { ".lua": ".bytes" },
  "bundles": [
    { "name": "common.ab", "location": "Must", "priority": 5, "assets": ["common/"] },
    { "name": "ui/login.ab", "location": "Must", "priority": -3, "references": ["common.ab"],
      "assets": ["ui/Login/*.prefab", { "path": "ui/Login/Icon.PNG", "type": "Sprite" }] },
    { "name": "scripts/game.ab", "references": ["ui/login.ab"], "assets": ["scripts/**/*.lua"] },
    { "name": "data.ab", "variant": "hd", "userData": "u1", "assets": ["data/Table.txt"] },
    { "name": "lang.ab", "location": "BuiltIn", "references": ["scripts/game.ab", "common.ab"],
      "assets": ["built/"] }
  ]
})";

// The source files of the fixture, relative to the source folder.
const std::map<std::string, std::string> kFiles = {
    {"assets/common/a.mat", R"({"shader": "UI/Default"})"},
    {"assets/common/B.png", std::string("\x89PNG\r\n\x1a\n-b-", 11)},
    {"assets/ui/Login/Login.prefab", R"({"name": "Login"})"},
    {"assets/ui/Login/Icon.PNG", std::string("\x89PNG\r\n\x1a\n-icon-", 14)},
    {"assets/ui/Login/notes.txt", "not in any bundle"},
    {"assets/scripts/game/main.lua", "print('main')"},
    {"assets/scripts/game/ui/Login.lua", "return {}"},
    {"assets/data/Table.txt", "id\tname\n1\t关羽\n"},
    {"assets/built/zh-cn.txt", "login.title=烽火征途\n"},
    {"assets/.git/config", "hidden"},
    {"server/server_list.lua", "return {}"},
    {"server/UserProtocol.txt", "用户协议"},
    {"server/notes.md", "not a server document"},
};

// Everything goes below src/, with the manifest written last. With reversed set, the files are
// created in the opposite order, which can change the order in which a folder listing returns
// them.
void WriteSource(const TempDir& dir, const std::string& manifest, bool reversed = false) {
    std::vector<std::pair<std::string, std::string>> files(kFiles.begin(), kFiles.end());
    if (reversed) std::reverse(files.begin(), files.end());
    for (const auto& [name, bytes] : files)
        dir.Write("src/" + name, bytes);
    dir.Write("src/manifest.json", manifest);
}

// Every file below `root` with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // Keys are paths relative to the root with forward slashes, so trees built in different
    // folders can be compared directly. The map sorts them, which removes the listing order from
    // the comparison. Folders themselves are not recorded.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = ReadFileBytes(e.path());
    return out;
}

// Sets only the two folders; the remaining options keep their defaults, and kUpdate is the path
// that follows from those defaults.
BuildOptions Options(const TempDir& dir, const std::string& out = "out") {
    BuildOptions o;
    o.source = dir / "src";
    o.output = dir / out;
    return o;
}

// The fourth part is the channel and the last is the mode, so overriding them as quillmerepc and
// debug ends the path in quillmerepc/android/debug/.
constexpr const char* kUpdate = "game/emberstride/zh_cn/quillmere/android/release/";

}  // namespace

TEST(ContentBuild, FileListFieldsReadBackThroughTheRecordsReader) {
    TempDir dir;
    WriteSource(dir, kManifest);
    std::vector<std::string> progress;
    BuildOptions o = Options(dir);
    o.progress = [&](const std::string& line) { progress.push_back(line); };
    Build(o);

    const fs::path update = dir / (std::string("out/") + kUpdate);
    const std::string list = ReadFileBytes(update / "fileInfos.bytes");
    std::vector<ABFileInfo> infos;
    std::string error;
    // Fatal on failure, because the checks below index into the decoded list.
    ASSERT_TRUE(BinaryFileTools::TryGetABFileInfos(
        std::span(reinterpret_cast<const std::uint8_t*>(list.data()), list.size()), infos, &error))
        << error;

    struct Expected {
        std::string name;
        ABLocationType location;
        int priority;
        std::vector<std::string> sources;  // relative to assets/, in asset-path order
        std::vector<std::string> assetPaths;
        std::vector<std::string> dependencies;
        Engine::BundleAssetType firstType;
    };
    const std::string r = "assets/assetspackages/";
    // Sorted by bundle name, not in manifest order. Asset paths get the prefix, are lower-cased,
    // and have the added extension appended, so main.lua becomes main.lua.bytes. Dependencies
    // include indirect ones, each after those it needs: scripts/game.ab references only
    // ui/login.ab, yet lists common.ab first because ui/login.ab needs it.
    const std::vector<Expected> expected = {
        {"common.ab",
         ABLocationType::Must,
         5,
         {"common/a.mat", "common/B.png"},
         {r + "common/a.mat", r + "common/b.png"},
         {},
         Engine::BundleAssetType::Material},
        {"data.ab",
         ABLocationType::Default,
         0,
         {"data/Table.txt"},
         {r + "data/table.txt"},
         {},
         Engine::BundleAssetType::TextAsset},
        {"lang.ab",
         ABLocationType::BuiltIn,
         0,
         {"built/zh-cn.txt"},
         {r + "built/zh-cn.txt"},
         {"common.ab", "ui/login.ab", "scripts/game.ab"},
         Engine::BundleAssetType::TextAsset},
        {"scripts/game.ab",
         ABLocationType::Default,
         0,
         {"scripts/game/main.lua", "scripts/game/ui/Login.lua"},
         {r + "scripts/game/main.lua.bytes", r + "scripts/game/ui/login.lua.bytes"},
         {"common.ab", "ui/login.ab"},
         Engine::BundleAssetType::TextAsset},
        {"ui/login.ab",
         ABLocationType::Must,
         -3,
         {"ui/Login/Icon.PNG", "ui/Login/Login.prefab"},
         {r + "ui/login/icon.png", r + "ui/login/login.prefab"},
         {"common.ab"},
         Engine::BundleAssetType::Sprite},
    };
    // The loop uses one index for both lists, so their sizes must agree before it starts.
    ASSERT_EQ(infos.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const ABFileInfo& info = infos[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(info.ABName, e.name);
        EXPECT_EQ(info.Location, e.location);
        EXPECT_EQ(info.DownloadInfo.Priority, e.priority);
        EXPECT_EQ(info.LoadInfo.AssetPaths, e.assetPaths);
        EXPECT_EQ(info.LoadInfo.AllDependencies, e.dependencies);

        const bool builtIn = e.location == ABLocationType::BuiltIn;
        // Built-in bundles go to StreamingAssets and the others to the update folder. The check
        // after this one looks in the opposite place, so a bundle written to both would fail.
        const fs::path file =
            builtIn ? dir / ("out/StreamingAssets/AssetBundles/" + e.name) : update / e.name;
        ASSERT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(
            fs::exists(builtIn ? update / e.name : dir / ("out/StreamingAssets/AssetBundles/" + e.name)),
            false);
        const std::string bytes = ReadFileBytes(file);
        // Hash and checksum cover the complete bundle file as it lies on disk, not the payloads
        // inside it.
        EXPECT_EQ(info.DownloadInfo.HashCode, Md5Of(bytes));
        EXPECT_EQ(info.DownloadInfo.Crc, CrcOf(bytes));

        auto bundle = Engine::AssetBundleFile::Open(file, &error);
        ASSERT_TRUE(bundle) << error;
        EXPECT_EQ(bundle->Name(), e.name);
        ASSERT_EQ(bundle->Entries().size(), e.sources.size());
        // For ui/login.ab the first entry is Icon.PNG, whose type in the manifest, Sprite, wins
        // over the Texture2D that its extension would give.
        EXPECT_EQ(bundle->Entries()[0].type, e.firstType);
        // Entries are ordered by the lower-cased asset path: a.mat comes before b.png, although
        // "B.png" would sort first by its original bytes. The payload must equal the source file
        // unchanged.
        for (std::size_t k = 0; k < e.sources.size(); ++k) {
            EXPECT_EQ(bundle->Entries()[k].path, e.assetPaths[k]);
            auto payload = bundle->ReadPayload(bundle->Entries()[k], &error);
            ASSERT_TRUE(payload) << error;
            EXPECT_EQ(std::string(payload->begin(), payload->end()), kFiles.at("assets/" + e.sources[k]));
        }
    }
    // Index 1 is data.ab in the sorted list, the one bundle with a variant and user data.
    EXPECT_EQ(infos[1].VariantName, "hd");
    EXPECT_EQ(infos[1].UserData, (std::vector<std::uint8_t>{'u', '1'}));

    // The list makes a valid path map.
    Framework::Asset::AssetPathMaper map(infos);
    std::string bundleName;
    // The lookup ignores case: this path has capitals while the list stores it in lower case.
    EXPECT_TRUE(map.TryGetBundleName("Assets/AssetsPackages/UI/Login/Login.prefab", bundleName));
    EXPECT_EQ(bundleName, "ui/login.ab");
    // notes.txt lies in the Login folder, but neither the *.prefab pattern nor the Icon.PNG entry
    // covers it, so it belongs to no bundle.
    EXPECT_FALSE(map.TryGetBundleName("Assets/AssetsPackages/ui/Login/notes.txt", bundleName));

    // Documents: the version normalised, known documents copied, others left out.
    EXPECT_EQ(ReadFileBytes(update / "Version.txt"), "2.3.4");
    EXPECT_EQ(ReadFileBytes(update / "server_list.lua"), kFiles.at("server/server_list.lua"));
    EXPECT_EQ(ReadFileBytes(update / "UserProtocol.txt"), kFiles.at("server/UserProtocol.txt"));
    EXPECT_FALSE(fs::exists(update / "notes.md"));
    EXPECT_FALSE(fs::exists(update / "login_notice.lua"));
    EXPECT_FALSE(fs::exists(update / ".git"));

    // Progress: one line per bundle and a summary.
    const auto mentions = [&](const std::string& text) {
        // Counts lines that contain the text, not the occurrences within a line.
        return std::count_if(progress.begin(), progress.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(mentions("/5] "), 5);
    // The eight assets are two each in common.ab, ui/login.ab and scripts/game.ab, and one each in
    // data.ab and lang.ab.
    EXPECT_EQ(mentions("built 5 bundles (8 assets"), 1);
    // The server file that was not copied is still reported, in exactly one line.
    EXPECT_EQ(mentions("notes.md"), 1);
}

TEST(ContentBuild, RebuildsAreByteIdentical) {
    TempDir a, b;
    WriteSource(a, kManifest);
    // Same content, files created in the opposite order and the bundles listed
    // in the opposite order.
    std::string reversed = kManifest;
    {
        // The reversed manifest below is a handwritten mirror of kManifest. A bundle added to one
        // must be added to the other, and this count is a reminder when kManifest grows.
        auto m = Tools::Content::ParseManifest(kManifest, "x");
        ASSERT_EQ(m.bundles.size(), 5u);
    }
    // The version stands here without the padding of kManifest, and both must come out as the same
    // Version.txt.
    const std::string head = R"({ "version": "2.3.4", "addExtension": { ".lua": ".bytes" }, "bundles": [)";
    reversed = head +
               R"({ "name": "lang.ab", "location": "BuiltIn", "references": ["common.ab", "scripts/game.ab"],
                    "assets": ["built/"] },
                  { "name": "data.ab", "variant": "hd", "userData": "u1", "assets": ["data/Table.txt"] },
                  { "name": "scripts/game.ab", "references": ["ui/login.ab"], "assets": ["scripts/**/*.lua"] },
                  { "name": "ui/login.ab", "location": "Must", "priority": -3, "references": ["common.ab"],
                    "assets": [{ "path": "ui/Login/Icon.PNG", "type": "Sprite" }, "ui/Login/*.prefab"] },
                  { "name": "common.ab", "location": "Must", "priority": 5, "assets": ["common/"] } ] })";
    // Besides the bundles, the references of lang.ab and the assets of ui/login.ab are also
    // swapped, so none of these orders may reach the output.
    WriteSource(b, reversed, true);
    // Makes one source file two days older, so a modification time written into a bundle would
    // make the trees differ.
    fs::last_write_time(b / "src/assets/common/a.mat",
                        fs::file_time_type::clock::now() - std::chrono::hours(48));

    // The first two builds share one source and differ only in the output folder, which shows that
    // the output path does not leak into the files. The third uses the reordered source.
    Build(Options(a, "out1"));
    Build(Options(a, "out2"));
    Build(Options(b, "out"));
    const auto first = Tree(a / "out1");
    EXPECT_EQ(first.size(), 9u);  // 4 bundles, 1 built-in, list, version, 2 documents
    EXPECT_EQ(Tree(a / "out2"), first);
    EXPECT_EQ(Tree(b / "out"), first);
}

TEST(ContentBuild, OptionsOverrideTheLineAndCleanRemovesStaleFiles) {
    TempDir dir;
    WriteSource(dir, kManifest);
    BuildOptions o = Options(dir);
    o.channel = "quillmerepc";
    o.mode = "debug";
    o.version = "3.0";
    o.streamingAssets = dir / "shipped";
    auto result = Build(o);
    const fs::path update = dir / "out/game/emberstride/zh_cn/quillmerepc/android/debug";
    // Appending an empty part adds a trailing separator. Path comparison treats that as an extra
    // element, so the result is required to end in one.
    EXPECT_EQ(result.updateFolder, update / "");
    EXPECT_EQ(ReadFileBytes(update / "Version.txt"), "3.0");
    // The given folder takes the place of out/StreamingAssets, with AssetBundles still added below
    // it.
    EXPECT_TRUE(fs::is_regular_file(dir / "shipped/AssetBundles/lang.ab"));

    // Plants one leftover in each of the two output places, since cleaning has to cover both.
    dir.Write("out/game/emberstride/zh_cn/quillmerepc/android/debug/old.ab", "stale");
    dir.Write("shipped/AssetBundles/old.ab", "stale");
    Build(o);
    // Without clean, a rebuild leaves files it does not know in place.
    EXPECT_TRUE(fs::exists(update / "old.ab"));
    o.clean = true;
    Build(o);
    EXPECT_FALSE(fs::exists(update / "old.ab"));
    EXPECT_FALSE(fs::exists(dir / "shipped/AssetBundles/old.ab"));
    // Cleaning happens within the same build, so the current bundles must be there again
    // afterwards.
    EXPECT_TRUE(fs::is_regular_file(update / "ui/login.ab"));
}

TEST(ContentBuild, InconsistentSourcesAreRefused) {
    struct Case {
        const char* name;
        std::string bundles;  // the "bundles" array
        std::function<void(const TempDir&)> extra;
        const char* message;
    };
    // Each row breaks one rule and names a fragment of the expected message. The cycle row wants
    // the full loop spelled out, from a.ab through b.ab and c.ab back to a.ab. Rows with an extra
    // step need a change to the files as well as the manifest.
    const std::vector<Case> cases = {
        {"reference cycle",
         R"([{"name": "a.ab", "assets": ["data/"], "references": ["b.ab"]},
             {"name": "b.ab", "assets": ["common/"], "references": ["c.ab"]},
             {"name": "c.ab", "assets": ["built/"], "references": ["a.ab"]}])",
         nullptr, "cycle: \"a.ab\" -> \"b.ab\" -> \"c.ab\" -> \"a.ab\""},
        {"self reference", R"([{"name": "a.ab", "assets": ["data/"], "references": ["a.ab"]}])", nullptr,
         "references itself"},
        {"unknown reference", R"([{"name": "a.ab", "assets": ["data/"], "references": ["nope.ab"]}])",
         nullptr, "unknown bundle \"nope.ab\""},
        {"file in two bundles",
         R"([{"name": "a.ab", "assets": ["data/"]}, {"name": "b.ab", "assets": ["data/Table.txt"]}])",
         nullptr, "\"data/Table.txt\" is in two bundles"},
        {"pattern matching nothing", R"([{"name": "a.ab", "assets": ["data/*.csv"]}])", nullptr,
         "matches no file"},
        {"two files, one asset path", R"([{"name": "a.ab", "assets": ["data/"]}])",
         [](const TempDir& d) { d.Write("src/assets/data/table.TXT", "x"); }, "both become the asset path"},
        {"prefab that is not JSON", R"([{"name": "a.ab", "assets": ["ui/Login/Login.prefab"]}])",
         [](const TempDir& d) { d.Write("src/assets/ui/Login/Login.prefab", "{oops"); }, "must be JSON"},
        {"bundle is also a folder",
         R"([{"name": "a", "assets": ["data/"]}, {"name": "a/b.ab", "assets": ["common/"]}])", nullptr,
         "both a file and the folder"},
        {"bundle over a document", R"([{"name": "server_list.lua", "assets": ["data/"]}])", nullptr,
         "overwrite a server document"},
        {"unsafe bundle name", R"([{"name": "../x.ab", "assets": ["data/"]}])", nullptr,
         "unsafe bundle name"},
        {"upper-case bundle name", R"([{"name": "UI.ab", "assets": ["data/"]}])", nullptr, "lower case"},
        {"pattern leaving the assets folder", R"([{"name": "a.ab", "assets": ["../server/"]}])", nullptr,
         "inside the assets folder"},
        {"unknown location", R"([{"name": "a.ab", "location": "Sometimes", "assets": ["data/"]}])", nullptr,
         "\"location\""},
        {"unknown type", R"([{"name": "a.ab", "assets": [{"path": "data/", "type": "Mesh"}]}])", nullptr,
         "unknown asset type \"Mesh\""},
        {"misspelt key", R"([{"name": "a.ab", "assets": ["data/"], "refrences": []}])", nullptr,
         "unknown key \"refrences\""},
        {"bundle listed twice",
         R"([{"name": "a.ab", "assets": ["data/"]}, {"name": "a.ab", "assets": ["common/"]}])", nullptr,
         "listed twice"},
        {"no assets", R"([{"name": "a.ab", "assets": []}])", nullptr, "non-empty \"assets\""},
        {"assets folder that is a file", R"([{"name": "a.ab", "assets": ["data/"]}])",
         [](const TempDir& d) {
             // The folder must go first, because a file cannot be written under a name that a
             // folder still holds.
             fs::remove_all(d / "src/assets");
             d.Write("src/assets", "not a folder");
         },
         "is a file, not a folder"},
        {"extension with two dots",
         R"([{"name": "a.ab", "assets": ["data/"], "types": {".lua.bytes": "Record"}}])", nullptr,
         "must look like \".png\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The row supplies just the bundles array; the version and closing brace are added here,
        // so a refusal comes from the array or from the changed files.
        WriteSource(dir, std::string(R"({"version": "1.0", "bundles": )") + c.bundles + "}");
        // Runs after the fixture is written, so it can overwrite or remove files of it.
        if (c.extra) c.extra(dir);
        try {
            Build(Options(dir));
            // Records the failure without leaving the test, so the remaining rows still run. FAIL
            // would return at once.
            ADD_FAILURE() << "built";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // Every refusal starts with the file it is about: the manifest, or the asset.
            EXPECT_EQ(std::string(e.what()).rfind((dir / "src").string() + "/", 0), 0u) << e.what();
            // The prefab row is about the asset file itself, so its message begins with that
            // file's path and not with the manifest's.
            if (std::string(c.name) != "prefab that is not JSON") {
                EXPECT_EQ(std::string(e.what()).rfind((dir / "src/manifest.json").string() + ": ", 0), 0u)
                    << e.what();
            }
        }
        // A refused source must not leave a file list behind.
        EXPECT_FALSE(
            fs::exists(dir / "out/game/emberstride/zh_cn/quillmere/android/release/fileInfos.bytes"));
    }
}

TEST(ContentBuild, BadLineValuesAndVersionsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(BuildOptions&)> set;
        const char* message;
    };
    // Game, area and channel each become one folder of the output path, so an empty value, a slash
    // or ".." is refused. The mode must come from a fixed list, and a version needs two to four
    // numbers.
    const Case cases[] = {
        {"mode not a build mode", [](BuildOptions& o) { o.mode = "fast"; }, "not one of release"},
        {"channel with a slash", [](BuildOptions& o) { o.channel = "a/b"; }, "one plain folder name"},
        {"area going up", [](BuildOptions& o) { o.area = ".."; }, "one plain folder name"},
        {"empty game", [](BuildOptions& o) { o.game = ""; }, "one plain folder name"},
        {"version with letters", [](BuildOptions& o) { o.version = "1.0-beta"; }, "not two to four"},
        {"version of one number", [](BuildOptions& o) { o.version = "1"; }, "not two to four"},
    };
    TempDir dir;
    WriteSource(dir, kManifest);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildOptions o = Options(dir);
        // Spoils one field of otherwise valid options, so the message can only be about that
        // field.
        c.set(o);
        try {
            Build(o);
            ADD_FAILURE() << "built";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Checked once after the loop because all rows share this output folder. The values must be
    // refused before anything is created, even the folder itself.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(ContentManifest, AssetPatterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    const Case cases[] = {
        {"ui/Login", "ui/Login/a.png", true},
        {"ui/Login", "ui/LoginX/a.png", false},
        {"ui/Login/", "ui/Login/sub/a.png", true},
        {"ui/Login/a.png", "ui/Login/a.png", true},
        {"ui/Login/a.png", "ui/Login/a.pngx", false},
        {"ui/*.png", "ui/a.png", true},
        {"ui/*.png", "ui/sub/a.png", false},
        {"ui/**/*.png", "ui/a.png", true},
        {"ui/**/*.png", "ui/x/y/a.png", true},
        {"ui/**/*.png", "uix/a.png", false},
        {"**", "anything/at/all.txt", true},
        {"ui/?.png", "ui/a.png", true},
        {"ui/?.png", "ui/ab.png", false},
        {"ui/*/", "ui/x/deep/a.png", true},
        {"ui/*", "ui/x/a.png", false},
        {"UI/a.png", "ui/a.png", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXcYb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tools::Content::MatchAssetPattern(c.pattern, c.path), c.match)
            << c.pattern << " ~ " << c.path;
}

TEST(ContentManifest, DefaultTypesByExtension) {
    using T = Engine::BundleAssetType;
    // The extension is compared without regard to case, and only the last one counts. Names
    // without a known extension fall back to TextAsset; ".png" is among them, because a leading
    // dot alone does not begin an extension.
    const std::pair<const char*, T> cases[] = {
        {"a/b.prefab", T::Prefab},     {"x.PNG", T::Texture2D},
        {"x.jpeg", T::Texture2D},      {"s.mp3", T::AudioClip},
        {"s.wav", T::AudioClip},       {"m.mat", T::Material},
        {"r.asset", T::Record},        {"a.spriteatlas", T::SpriteAtlas},
        {"x.lua.bytes", T::TextAsset}, {"README", T::TextAsset},
        {".png", T::TextAsset},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(Tools::Content::DefaultAssetType(name), type) << name;
}

TEST(ContentBuild, DemoContentBuildsWithTheInstalledAppVersion) {
    const char* source = std::getenv("EMBER_SOURCE_DIR");
    // Fatal, because a path cannot be built from a null pointer. The variable has to be set by
    // whoever runs the tests.
    ASSERT_NE(source, nullptr);
    TempDir dir;
    BuildOptions o;
    o.source = fs::path(source) / "demo/content";
    o.output = dir / "out";
    auto result = Build(o);
    // The client compares the server version with the installed one.
    EXPECT_EQ(ReadFileBytes(result.updateFolder / "Version.txt"), Engine::Application::Version());
    // Reading a location that never occurred inserts a count of 0, so a missing kind fails the
    // comparison below instead of throwing.
    std::map<ABLocationType, int> byLocation;
    for (const auto& b : result.bundles)
        ++byLocation[b.info.Location];
    EXPECT_GT(byLocation[ABLocationType::Must], 0);
    EXPECT_GT(byLocation[ABLocationType::Default], 0);
    EXPECT_GT(byLocation[ABLocationType::BuiltIn], 0);
    // The demo has to supply every known server document, whereas the fixture above may lack some.
    for (const auto& name : Tools::Content::ServerDocumentNames())
        EXPECT_TRUE(fs::is_regular_file(result.updateFolder / name)) << name;
}

TEST(ContentTool, BuildCommandPrintsProgressAndFailsWithOneLine) {
    TempDir dir;
    WriteSource(dir, kManifest);
    // The exit statuses told apart in this test are 0 for a finished build, 1 for refused content
    // and 2 for a wrong command line.
    auto ok = ContentTest::Run({"build", (dir / "src").string(), (dir / "out").string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("[5/5] "), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("built 5 bundles"), std::string::npos) << ok.out;
    EXPECT_TRUE(fs::is_regular_file(dir / (std::string("out/") + kUpdate + "fileInfos.bytes")));

    // Replaces the valid manifest in the same source folder with one whose pattern has no matching
    // file.
    dir.Write("src/manifest.json",
              R"({"version": "1.0", "bundles": [{"name": "a.ab", "assets": ["nothing/"]}]})");
    auto bad = ContentTest::Run({"build", (dir / "src").string(), (dir / "out2").string()});
    EXPECT_EQ(bad.status, 1);
    // Exactly one newline means that the whole error fits on a single line.
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_NE(bad.err.find("matches no file"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(dir / "out2"));

    // The output folder is left out, which is a usage error and not a content error.
    auto usage = ContentTest::Run({"build", (dir / "src").string()});
    EXPECT_EQ(usage.status, 2);
}

TEST(ContentBuild, SprotoSchemasGoInCompiledWhenTheManifestAsks) {
    const std::string schema =
        "# messages\n.Hero { id 0 : integer  name 1 : string }\nlist 1 { response { heroes 0 : *Hero(id) } "
        "}\n";
    // Builds the same schema with the switch on and off. Path and asset type stay the same in
    // both, so only the payload tells whether it was compiled.
    for (bool compile : {true, false}) {
        TempDir dir;
        dir.Write("src/assets/proto/game.sproto", schema);
        dir.Write("src/manifest.json", std::string(R"({"version": "1.0", "compileSproto": )") +
                                           (compile ? "true" : "false") +
                                           R"(, "bundles": [{"name": "proto.ab", "assets": ["proto/"]}]})");
        auto result = Build(Options(dir));
        std::string error;
        auto bundle = Engine::AssetBundleFile::Open(result.updateFolder / "proto.ab", &error);
        ASSERT_TRUE(bundle) << error;
        ASSERT_EQ(bundle->Entries().size(), 1u);
        EXPECT_EQ(bundle->Entries()[0].path, "assets/assetspackages/proto/game.sproto");
        EXPECT_EQ(bundle->Entries()[0].type, Engine::BundleAssetType::TextAsset);
        auto payload = bundle->ReadPayload(bundle->Entries()[0], &error);
        ASSERT_TRUE(payload) << error;
        std::string bytes(payload->begin(), payload->end());
        // With the switch on, the payload must equal the compiler's own result byte for byte;
        // otherwise it is the schema text, comment line included.
        EXPECT_EQ(bytes, compile ? Engine::Sproto::CompileSchema(schema) : schema);
        if (compile) {
            EXPECT_TRUE(Engine::Sproto::Schema::Load(bytes));
        }
    }

    // A schema error stops the build and names the file and the line.
    TempDir dir;
    // The undefined type stands on the third line of the text, which is the line number the
    // message must give.
    dir.Write("src/assets/proto/bad.sproto", ".A {\n  a 0 : integer\n  b 1 : Missing\n}\n");
    dir.Write(
        "src/manifest.json",
        R"({"version": "1.0", "compileSproto": true, "bundles": [{"name": "proto.ab", "assets": ["proto/"]}]})");
    try {
        Build(Options(dir));
        FAIL() << "built";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.sproto"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("line 3: unknown type Missing in A"), std::string::npos)
            << e.what();
    }
}

TEST(ContentTool, SprotoCommandWritesTheSchemaBinary) {
    TempDir dir;
    const std::string schema =
        ".Person { name 0 : string  age 1 : integer }\nping 1 { request Person  response nil }\n";
    dir.Write("game.sproto", schema);
    auto ok = ContentTest::Run({"sproto", (dir / "game.sproto").string(), (dir / "game.spb").string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // The command must write the same bytes as a direct call to the compiler, the result that
    // bundles get too.
    EXPECT_EQ(ReadFileBytes(dir / "game.spb"), Engine::Sproto::CompileSchema(schema));

    // The map key on the third line names a field that A does not have, as A has only the field a.
    dir.Write("bad.sproto", ".A { a 0 : integer }\n.B {\n  x 0 : *A(nokey)\n}\n");
    auto bad = ContentTest::Run({"sproto", (dir / "bad.sproto").string(), (dir / "bad.spb").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("line 3: bad map key nokey"), std::string::npos) << bad.err;
    // A failed compile must not leave a partial or empty output file.
    EXPECT_FALSE(fs::exists(dir / "bad.spb"));

    auto usage = ContentTest::Run({"sproto", (dir / "game.sproto").string()});
    EXPECT_EQ(usage.status, 2);
}
