/*
 * Turns a content folder with a manifest into one release: bundles, the list that describes them,
 * a version file and the server's documents. Build settles the target line and version, plans
 * which source file goes into which bundle, and then packs, hashes and writes. Manifest and
 * planning errors are thrown as ContentError before the output is touched; errors inside an asset
 * come up during writing. The plan points into the loaded manifest, which must stay alive and
 * unchanged until the last bundle is written. Bundles and files are handled in sorted order, so
 * the output order does not depend on the file system.
 */
#include "tools/content/ContentBuild.h"

#include "engine/sproto/Compiler.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <zlib.h>

#include "engine/assetbundle/AssetBundleFile.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Crc32.h"
#include "framework/config/AppInfo.h"
#include "framework/config/AppMode.h"
#include "framework/config/UpdaterConst.h"
#include "framework/records/BinaryFileTools.h"
#include "framework/records/BundleNames.h"
#include "framework/records/Version.h"

namespace Tools::Content {

namespace {

namespace fs = std::filesystem;
using Framework::Asset::ABFileInfo;
using Framework::Asset::ABLocationType;
using Framework::Asset::BinaryFileTools;
using Framework::Asset::BundleNames;

std::string PathText(const fs::path& p) {
    auto u8 = p.generic_u8string();
    return std::string(u8.begin(), u8.end());
}

// The reverse of PathText. Going through u8string makes the path read the bytes as UTF-8; a path
// built from a plain string would read them in the platform's narrow encoding, which goes wrong
// for non-ASCII names on Windows.
fs::path FromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

void Say(const BuildOptions& options, const std::string& line) {
    if (options.progress) options.progress(line);
}

// Works in steps of 1024 with one decimal: 1536 gives "1.5 KiB" and 1572864 gives "1.5 MiB". Below
// 1024 the exact count is kept.
std::string HumanBytes(std::uint64_t n) {
    if (n < 1024) return std::to_string(n) + " B";
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    if (n < 1024 * 1024)
        s << static_cast<double>(n) / 1024.0 << " KiB";
    else
        s << static_cast<double>(n) / (1024.0 * 1024.0) << " MiB";
    return s.str();
}

std::string Count(std::uint64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Each value becomes one folder level of UpdateFolder(), so a "/" would shift the levels after it
// and an empty value would lose one. The value is returned so that the check can wrap the
// assignment in Build.
std::string CheckSegment(const char* what, const std::string& value) {
    if (value.empty() || value.find('/') != std::string::npos || !BundleNames::IsSafe(value))
        throw ContentError(std::string("the ") + what + " \"" + BundleNames::Printable(value) +
                           "\" must be one plain folder name");
    return value;
}

// Regular files below `root`, as sorted "/"-separated relative paths. Names that
// start with a dot (editor and version-control leftovers) are skipped.
std::vector<std::string> ListFiles(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) throw ContentError(PathText(root) + ": cannot list the assets folder: " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw ContentError(PathText(root) + ": cannot list the assets folder: " + ec.message());
        const auto name = it->path().filename().string();
        // A dot folder is skipped with everything below it, because recursion into it is switched
        // off. Without that, its files would still be visited and only those with a dot name of
        // their own left out.
        if (!name.empty() && name.front() == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        out.push_back(PathText(fs::relative(it->path(), root)));
    }
    // Directory order depends on the file system. Sorting makes the plan, and the errors that name
    // the first clash, the same on different machines.
    std::sort(out.begin(), out.end());
    return out;
}

struct PlannedAsset {
    std::string source;     // relative to the assets folder
    std::string assetPath;  // lower-case full asset path
    Engine::BundleAssetType type;
    // True when the type stands in the asset entry itself and not in an extension table. Such a
    // type wins over a derived one for the same file.
    bool explicitType = false;
};

struct PlannedBundle {
    const BundleSpec* spec;
    std::vector<PlannedAsset> assets;  // sorted by asset path
    std::vector<std::string> closure;
};

// Dependencies before dependents; ties broken by name, so the order is fixed.
void Visit(const std::string& name, const std::map<std::string, const BundleSpec*>& byName,
           std::map<std::string, int>& state, std::vector<std::string>& chain,
           std::vector<std::string>& out) {
    // A depth-first walk with three states: 0 not seen (also what the map gives for a new name), 1
    // on the current chain, 2 finished. If a needs b and c, and b needs c, the result is c, b, a;
    // c is met again from a in state 2 and skipped. Each reference must exist in byName, or at()
    // throws.
    state[name] = 1;
    chain.push_back(name);
    std::vector<std::string> refs = byName.at(name)->references;
    std::sort(refs.begin(), refs.end());
    for (const auto& r : refs) {
        int s = state[r];
        if (s == 1) {
            std::string cycle;
            // The chain may start outside the cycle. If a needs b, b needs c and c needs b, the
            // chain is a, b, c when b turns up again; cutting at b reports only b, c, b and leaves
            // out a.
            auto from = std::find(chain.begin(), chain.end(), r);
            for (auto it = from; it != chain.end(); ++it)
                cycle += "\"" + *it + "\" -> ";
            throw ContentError("bundle references form a cycle: " + cycle + "\"" + r + "\"");
        }
        if (s == 0) Visit(r, byName, state, chain, out);
    }
    chain.pop_back();
    state[name] = 2;
    out.push_back(name);
}

std::vector<std::string> Closure(const std::string& name,
                                 const std::map<std::string, const BundleSpec*>& byName) {
    std::map<std::string, int> state;
    std::vector<std::string> chain, order;
    Visit(name, byName, state, chain, order);
    order.pop_back();  // the bundle itself comes last
    return order;
}

bool IsJsonType(Engine::BundleAssetType t) {
    using T = Engine::BundleAssetType;
    return t == T::Prefab || t == T::SpriteAtlas || t == T::Material || t == T::Record;
}

}  // namespace

// The result is relative and ends with a slash, as in "game/g/eu/store/android/release/". Build
// joins it to the output folder.
std::string BuildLine::UpdateFolder() const {
    return "game/" + game + "/" + area + "/" + channel + "/" + platform + "/" + mode + "/";
}

BuildLine DefaultBuildLine() {
    using Framework::Core::AppInfo;
    return BuildLine{std::string(AppInfo::GameDefineName), std::string(AppInfo::GameArea),
                     std::string(AppInfo::GameAgencyName), std::string(AppInfo::GamePlatform),
                     std::string(Framework::Core::ToString(AppInfo::GameMode))};
}

// Build uses these names three times: to refuse bundles that would take the same name, to copy the
// documents, and to tell known files from stray ones. A name added here takes part in all three.
// The vector is built on the first call, and the returned reference stays valid afterwards.
const std::vector<std::string>& ServerDocumentNames() {
    static const std::vector<std::string> names = {
        std::string(Framework::Updater::UpdaterConst::NAME_SERVER_LIST),
        std::string(Framework::Updater::UpdaterConst::NAME_LOGIN_NOTICE),
        std::string(Framework::Updater::UpdaterConst::NAME_UPDATE_URL),
        "UserProtocol.txt",
        "UserPrivacyProtocol.txt",
    };
    return names;
}

// Writes two lower-case hex digits for each byte, high half first: 0xA7 becomes "a7". An MD5 has
// 16 bytes, so the text has 32 characters. EVP_Digest can fail where the OpenSSL setup does not
// offer MD5, hence the check.
std::string Md5Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw ContentError("MD5 is not available");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
    return Engine::Crc32(std::span<const std::uint8_t>(bytes));
}

// An empty file gives an empty vector and is no error. The buffer iterators take raw bytes,
// whitespace included, and a failure during reading shows only afterwards in bad().
std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(PathText(path) + ": cannot read");
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ContentError(PathText(path) + ": cannot read");
    return out;
}

void WriteFileAtomic(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    auto written = Engine::WriteFileAtomically(path, bytes, {.tempSuffix = ".writing", .permissions = 0666});
    if (written.failedAt == Engine::AtomicWriteStep::Folder)
        throw ContentError(PathText(path.parent_path()) + ": cannot create folder: " + written.reason);
    if (!written) throw ContentError(PathText(path) + ": cannot write: " + written.reason);
}

// The schema is read and compiled completely before the output is written, so a syntax error
// leaves an existing output file as it was. The compiler's message gets the schema path in front,
// and the size of the compiled form is returned.
std::size_t CompileSprotoFile(const fs::path& schema, const fs::path& output) {
    std::vector<std::uint8_t> text = ReadFileBytes(schema);
    std::string bin;
    try {
        bin = Engine::Sproto::CompileSchema(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    } catch (const Engine::Sproto::CompileError& e) {
        throw ContentError(PathText(schema) + ": " + e.what());
    }
    WriteFileAtomic(output, std::vector<std::uint8_t>(bin.begin(), bin.end()));
    return bin.size();
}

BuildResult Build(const BuildOptions& options) {
    const fs::path manifestPath = options.source / std::string(MANIFEST_NAME);
    const Manifest manifest = LoadManifest(manifestPath);
    const std::string where = PathText(manifestPath);

    BuildResult result;
    const BuildLine defaults = DefaultBuildLine();
    // A value that is present wins even when it is empty: an empty game option hides the
    // manifest's value and is then refused by CheckSegment, instead of falling back to the
    // default.
    auto pick = [](const std::optional<std::string>& option, const std::optional<std::string>& fromManifest,
                   const std::string& fallback) {
        return option ? *option : fromManifest ? *fromManifest : fallback;
    };
    result.line.game = CheckSegment("game", pick(options.game, manifest.line.game, defaults.game));
    result.line.area = CheckSegment("area", pick(options.area, manifest.line.area, defaults.area));
    result.line.channel =
        CheckSegment("channel", pick(options.channel, manifest.line.channel, defaults.channel));
    result.line.platform =
        CheckSegment("platform", pick(options.platform, manifest.line.platform, defaults.platform));
    result.line.mode = CheckSegment("mode", pick(options.mode, manifest.line.mode, defaults.mode));
    {
        using Framework::Core::AppMode;
        bool known = false;
        // The mode is a folder name as well, so a misspelt one would pass CheckSegment and build
        // into a folder of its own. It has to equal the text of one of these enum values.
        for (auto m : {AppMode::release, AppMode::debug, AppMode::develop, AppMode::releasenoproto})
            known = known || Framework::Core::ToString(m) == result.line.mode;
        if (!known)
            throw ContentError("the mode \"" + result.line.mode +
                               "\" is not one of release, debug, develop, releasenoproto");
    }

    const fs::path documents = options.source / FromUtf8(manifest.documentsFolder);
    const fs::path versionDocument = documents / std::string(Framework::Updater::UpdaterConst::NAME_VERSION);
    // The option goes before the manifest, and the manifest before the version document. Whichever
    // is used, the text is then replaced by the parsed version's own form, so the written file and
    // the messages agree.
    if (options.version) {
        result.version = *options.version;
    } else if (manifest.version) {
        result.version = *manifest.version;
    } else if (fs::is_regular_file(versionDocument)) {
        auto bytes = ReadFileBytes(versionDocument);
        result.version.assign(bytes.begin(), bytes.end());
    } else {
        throw ContentError(where + ": no \"version\" and no " + PathText(versionDocument));
    }
    if (auto parsed = Framework::Core::Version::TryParse(result.version)) {
        result.version = parsed->ToString();
    } else {
        throw ContentError("the version \"" + BundleNames::Printable(result.version) +
                           "\" is not two to four dot-separated numbers");
    }

    // ---- plan: which file goes into which bundle, as which asset ----
    std::map<std::string, const BundleSpec*> byName;
    // The map sorts the bundles by name, which sets the order of planning, writing and the file
    // list, whatever their order in the manifest.
    for (const auto& b : manifest.bundles)
        byName[b.name] = &b;
    std::set<std::string> reserved = {"fileinfos.bytes", "version.txt"};
    // Bundles and documents share the update folder, so a bundle with one of these names would end
    // up in the same place as the document.
    for (const auto& d : ServerDocumentNames())
        reserved.insert(Engine::ToLowerBundlePath(d));
    for (const auto& [name, spec] : byName) {
        if (reserved.count(name))
            throw ContentError(where + ": bundle \"" + name + "\" would overwrite a server document");
        auto next = byName.upper_bound(name);
        if (next != byName.end() && next->first.compare(0, name.size() + 1, name + "/") == 0)
            throw ContentError(where + ": bundle \"" + name + "\" is both a file and the folder of \"" +
                               next->first + "\"");
        // Unknown references have to be caught here, before Closure runs: Visit looks names up
        // with at(), which would throw std::out_of_range instead of a ContentError that names the
        // bundle.
        for (const auto& r : spec->references) {
            if (!byName.count(r))
                throw ContentError(where + ": bundle \"" + name + "\" references unknown bundle \"" +
                                   BundleNames::Printable(r) + "\"");
            if (r == name) throw ContentError(where + ": bundle \"" + name + "\" references itself");
        }
    }

    const fs::path assetsRoot = options.source / FromUtf8(manifest.assetsFolder);
    std::vector<std::string> files;
    // A manifest without bundles needs no assets folder. Such a build still writes the list, the
    // version and the documents.
    if (!manifest.bundles.empty()) {
        std::error_code ec;
        if (fs::exists(assetsRoot, ec) && !fs::is_directory(assetsRoot, ec))
            throw ContentError(where + ": the assets folder " + PathText(assetsRoot) +
                               " is a file, not a folder");
        if (!fs::is_directory(assetsRoot))
            throw ContentError(where + ": the assets folder " + PathText(assetsRoot) + " does not exist");
        files = ListFiles(assetsRoot);
    }

    std::map<std::string, std::string> fileOwner;   // source file -> bundle
    std::map<std::string, std::string> assetOwner;  // asset path -> source file
    std::vector<PlannedBundle> plan;
    const std::string root = Engine::ToLowerBundlePath(manifest.assetRoot);
    for (const auto& [name, spec] : byName) {
        std::vector<std::string> closure;
        try {
            closure = Closure(name, byName);
        } catch (const ContentError& e) {
            throw ContentError(where + ": " + e.what());  // a cycle, named like every manifest error
        }
        PlannedBundle pb{spec, {}, std::move(closure)};
        // With the source file as key, a file that several patterns of this bundle match is packed
        // once.
        std::map<std::string, PlannedAsset> chosen;  // by source file
        for (const auto& a : spec->assets) {
            bool any = false;
            for (const auto& f : files) {
                if (!MatchAssetPattern(a.pattern, f)) continue;
                any = true;
                const std::string ext = LowerExtension(f);
                PlannedAsset pa;
                pa.source = f;
                std::string added;
                // The bundle's own table goes before the manifest's, here and for the types below.
                // With the root "Assets/Game", the file "ui/Main.lua" and ".bytes" added for
                // ".lua", the asset path becomes "assets/game/ui/main.lua.bytes".
                if (auto it = spec->addExtension.find(ext); it != spec->addExtension.end())
                    added = it->second;
                else if (auto it2 = manifest.addExtension.find(ext); it2 != manifest.addExtension.end())
                    added = it2->second;
                pa.assetPath = Engine::ToLowerBundlePath(root + "/" + f + added);
                if (a.type) {
                    pa.type = *a.type;
                    pa.explicitType = true;
                } else if (auto t = spec->types.find(ext); t != spec->types.end()) {
                    pa.type = t->second;
                } else if (auto t2 = manifest.types.find(ext); t2 != manifest.types.end()) {
                    pa.type = t2->second;
                } else {
                    pa.type = DefaultAssetType(f);
                }
                auto [it, inserted] = chosen.emplace(f, pa);
                // An explicit type replaces a derived one whichever pattern came first, and a
                // derived one leaves the earlier entry in place. Only two different explicit types
                // are a conflict.
                if (!inserted && pa.explicitType) {
                    if (it->second.explicitType && it->second.type != pa.type)
                        throw ContentError(where + ": bundle \"" + name + "\" gives \"" + f + "\" two types");
                    it->second = pa;
                }
            }
            // A file already chosen by an earlier pattern counts as a match too, so this is thrown
            // only for a pattern that fits no file at all.
            if (!any)
                throw ContentError(where + ": asset pattern \"" + a.pattern + "\" of bundle \"" + name +
                                   "\" matches no file in " + PathText(assetsRoot));
        }
        for (auto& [file, pa] : chosen) {
            auto [owner, fresh] = fileOwner.emplace(file, name);
            if (!fresh)
                throw ContentError(where + ": \"" + file + "\" is in two bundles, \"" + owner->second +
                                   "\" and \"" + name + "\"");
            // Paths are compared in lower case, with added extensions, and across all bundles:
            // "A.png" and "a.png" are two source files but one asset path.
            auto [other, freshPath] = assetOwner.emplace(pa.assetPath, file);
            if (!freshPath)
                throw ContentError(where + ": \"" + file + "\" and \"" + other->second +
                                   "\" both become the asset path \"" + pa.assetPath + "\"");
            pb.assets.push_back(pa);
        }
        std::sort(pb.assets.begin(), pb.assets.end(),
                  [](const PlannedAsset& x, const PlannedAsset& y) { return x.assetPath < y.assetPath; });
        plan.push_back(std::move(pb));
    }

    // ---- write ----
    result.updateFolder = options.output / result.line.UpdateFolder();
    const fs::path streaming = options.streamingAssets ? (options.streamingAssets->is_absolute()
                                                              ? *options.streamingAssets
                                                              : options.output / *options.streamingAssets)
                                                       : options.output / FromUtf8(manifest.streamingAssets);
    result.builtInFolder = streaming / std::string(Framework::Updater::UpdaterConst::NAME_BUNDLE_FOLDER);
    // Cleaning waits until the whole plan has been checked, so a manifest error costs no earlier
    // output. Only this line's update folder and the built-in bundle folder are removed, and a
    // folder that does not exist is no error for remove_all.
    if (options.clean) {
        std::error_code ec;
        fs::remove_all(result.updateFolder, ec);
        if (!ec) fs::remove_all(result.builtInFolder, ec);
        if (ec) throw ContentError("cannot clean the output: " + ec.message());
    }

    Say(options, "building " + std::to_string(plan.size()) + " bundles for " + result.line.UpdateFolder());
    std::size_t index = 0;
    for (const auto& pb : plan) {
        const BundleSpec& spec = *pb.spec;
        Engine::AssetBundleFileWriter writer(spec.name);
        for (const auto& a : pb.assets) {
            const fs::path file = assetsRoot / FromUtf8(a.source);
            std::vector<std::uint8_t> payload = ReadFileBytes(file);
            if (manifest.compileSproto && LowerExtension(a.source) == ".sproto") {
                try {
                    std::string bin = Engine::Sproto::CompileSchema(
                        std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
                    payload.assign(bin.begin(), bin.end());
                } catch (const Engine::Sproto::CompileError& e) {
                    throw ContentError(PathText(file) + ": " + e.what());
                }
            }
            // Parsing only makes a broken file stop the build here, with its path and byte offset.
            // The document is thrown away, and the bundle gets the payload bytes unchanged.
            if (IsJsonType(a.type)) {
                rapidjson::Document doc;
                doc.Parse(reinterpret_cast<const char*>(payload.data()), payload.size());
                if (doc.HasParseError())
                    throw ContentError(PathText(file) + ": a " + Engine::BundleAssetTypeName(a.type) +
                                       " must be JSON; error at byte " +
                                       std::to_string(doc.GetErrorOffset()) + ": " +
                                       rapidjson::GetParseError_En(doc.GetParseError()));
            }
            writer.Add(a.assetPath, a.type, std::move(payload));
        }
        const std::vector<std::uint8_t> bytes = writer.ToBytes();

        BuiltBundle built;
        ABFileInfo& info = built.info;
        info.ABName = spec.name;
        info.VariantName = spec.variant;
        info.UserData = spec.userData;
        info.Location = spec.location;
        info.DownloadInfo.Priority = spec.priority;
        // Both checksums cover the finished bundle bytes that are written below, not the single
        // payloads, so they can be compared with the file as a whole.
        info.DownloadInfo.Crc = Crc32(bytes);
        info.DownloadInfo.HashCode = Md5Hex(bytes);
        for (const auto& a : pb.assets)
            info.LoadInfo.AssetPaths.push_back(a.assetPath);
        info.LoadInfo.AllDependencies = pb.closure;
        built.size = bytes.size();
        // A built-in bundle is written only to the built-in folder, yet it stands in the file list
        // like the others.
        built.file = (spec.location == ABLocationType::BuiltIn ? result.builtInFolder : result.updateFolder) /
                     FromUtf8(spec.name);
        WriteFileAtomic(built.file, bytes);

        ++index;
        Say(options, "[" + std::to_string(index) + "/" + std::to_string(plan.size()) + "] " + spec.name +
                         "  " + Framework::Asset::ToString(spec.location) + ", " +
                         Count(pb.assets.size(), "asset") + ", " + HumanBytes(bytes.size()) + ", md5 " +
                         info.DownloadInfo.HashCode +
                         (pb.closure.empty() ? "" : ", needs " + std::to_string(pb.closure.size())));
        result.assetCount += pb.assets.size();
        result.bundleBytes += bytes.size();
        result.bundles.push_back(std::move(built));
    }

    // The file list, checked by reading it back before it is published.
    std::vector<ABFileInfo> infos;
    for (const auto& b : result.bundles)
        infos.push_back(b.info);
    std::vector<std::uint8_t> list;
    BinaryFileTools::ToBytes(list, infos);
    {
        // Comparing with infos also catches a field that reads back differently, which parsing
        // alone would accept. A failure here leaves the bundles written but no new list.
        std::vector<ABFileInfo> check;
        std::string error;
        if (!BinaryFileTools::TryGetABFileInfos(list, check, &error) || check != infos)
            throw ContentError("the file list does not read back: " + error);
    }
    // The list comes after all the bundles it names, and the version after the list. A build that
    // fails earlier has therefore not written its version number to the update folder.
    WriteFileAtomic(result.updateFolder / std::string(Framework::Updater::UpdaterConst::NAME_UPDATE_INFO),
                    list);
    result.documents.emplace_back(Framework::Updater::UpdaterConst::NAME_UPDATE_INFO);
    WriteFileAtomic(result.updateFolder / std::string(Framework::Updater::UpdaterConst::NAME_VERSION),
                    std::vector<std::uint8_t>(result.version.begin(), result.version.end()));
    result.documents.emplace_back(Framework::Updater::UpdaterConst::NAME_VERSION);

    for (const auto& name : ServerDocumentNames()) {
        const fs::path from = documents / name;
        // Each document is optional: one that is missing is left out without a message. Those that
        // exist are copied byte for byte.
        if (!fs::is_regular_file(from)) continue;
        WriteFileAtomic(result.updateFolder / name, ReadFileBytes(from));
        result.documents.push_back(name);
    }
    if (fs::is_directory(documents)) {
        std::vector<std::string> ignored;
        for (const auto& entry : fs::directory_iterator(documents)) {
            const std::string name = entry.path().filename().string();
            const auto& known = ServerDocumentNames();
            // The version document is not reported as stray: it may have been the source of the
            // version, and the version file was already written above from the parsed form.
            if (name == Framework::Updater::UpdaterConst::NAME_VERSION ||
                std::find(known.begin(), known.end(), name) != known.end() || name.front() == '.')
                continue;
            ignored.push_back(name);
        }
        std::sort(ignored.begin(), ignored.end());
        for (const auto& name : ignored)
            Say(options,
                "note: " + PathText(documents / name) + " is not a server document and was not copied");
    }

    std::size_t builtIn = 0;
    for (const auto& b : result.bundles)
        builtIn += b.info.Location == ABLocationType::BuiltIn;
    std::string docs;
    for (const auto& d : result.documents)
        docs += (docs.empty() ? "" : ", ") + d;
    Say(options, "built " + std::to_string(result.bundles.size()) + " bundles (" +
                     Count(result.assetCount, "asset") + ", " + HumanBytes(result.bundleBytes) +
                     "), version " + result.version);
    Say(options, "  update folder: " + PathText(result.updateFolder) + " (" + docs + ")");
    // Without a built-in bundle this run has written nothing to that folder, so it is not
    // mentioned.
    if (builtIn > 0)
        Say(options,
            "  built-in bundles: " + std::to_string(builtIn) + " in " + PathText(result.builtInFolder));
    return result;
}

}  // namespace Tools::Content
