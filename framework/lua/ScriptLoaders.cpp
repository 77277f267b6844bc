/*
 * Fills one shared dictionary of script bytes from the script bundles and answers lookups by
 * lower-case key, with loose files on disk tried before the bundled copy. Constructing a loader
 * runs the preload if none has run yet, through the bundle source set beforehand or else the
 * default one, which asks the bundle manager and then the bundle files. A lookup turns a module
 * name into candidate paths with the loader's GetPath and takes the first that yields bytes. Loose
 * scripts are found only after their folder has been set and then scanned, in that order.
 */
#include "framework/lua/ScriptLoaders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "api/asset/IAssetBundleManager.h"
#include "api/core/Format.h"
#include "engine/assetbundle/AssetBundle.h"
#include "engine/assetbundle/AssetBundleFile.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "framework/config/AppConst.h"
#include "framework/core/Global.h"

namespace Framework::Lua {

namespace {

// State shared by all loaders. Both maps use the lower-case path below the scripts folder as key,
// such as "game/main.lua.bytes", so one key can be looked up in either.
struct ScriptStore {
    std::unordered_map<std::string, ScriptBytes> scripts;
    // Says that a preload was started, not that it read every bundle.
    bool preloaded = false;
    std::shared_ptr<IScriptBundleSource> source;
    // Loose scripts: the folder (canonical) and key -> file below it.
    std::filesystem::path looseRoot;
    // Ordered, which is why LooseScriptKeys returns its keys sorted.
    std::map<std::string, std::filesystem::path> loose;
};

ScriptStore& Store() {
    // Built at first use, so a call from another static initializer still finds a constructed
    // store.
    static ScriptStore store;
    return store;
}

std::string Lower(std::string s) {
    return Engine::ToLowerBundlePath(s);
}

namespace fs = std::filesystem;

// Whether `path` (canonical) lies below `root` (canonical).
bool Below(const fs::path& root, const fs::path& path) {
    // The comparison is purely textual, hence the need for canonical paths. With root /a/b, the
    // path /a/b/c.lua gives "c.lua" and passes, /a/x.lua gives "../x.lua" and fails, and the root
    // itself gives "." and fails.
    fs::path rel = path.lexically_relative(root);
    return !rel.empty() && rel.is_relative() && *rel.begin() != ".." && *rel.begin() != ".";
}

bool EndsWith(const std::string& s, std::string_view tail) {
    // The length test comes first because the unsigned subtraction would wrap for a name shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The bytes of a loose script, or none when it cannot be read or its real
// path has left the folder since the scan (a link changed under us).
ScriptBytes ReadLoose(const fs::path& root, const fs::path& file) {
    std::error_code ec;
    fs::path real = fs::canonical(file, ec);
    if (ec) {
        Engine::Console::LogWarning("loose script " + file.string() + " cannot be read: " + ec.message());
        return nullptr;
    }
    if (!Below(root, real)) {
        Engine::Console::LogWarning("loose script " + file.string() + " refused: it resolves outside " +
                                    root.string());
        return nullptr;
    }
    std::ifstream in(real, std::ios::binary);
    if (!in) {
        Engine::Console::LogWarning("loose script " + file.string() + " cannot be read");
        return nullptr;
    }
    // Nothing is cached: the file is read at each lookup, so an edit shows at the next load
    // without a rescan, while a new file needs one.
    std::stringstream ss;
    ss << in.rdbuf();
    return std::make_shared<const std::string>(ss.str());
}

}  // namespace

// ---- bundle files ----------------------------------------------------------------

bool BundleFileScriptSource::ReadBundle(const std::string& bundleName, std::vector<Asset>& assets,
                                        std::string& error) {
    namespace fs = std::filesystem;
    // Bundle names come from our own constant list, never from outside input;
    // still refuse anything that would leave the bundle folders.
    if (bundleName.empty() || bundleName.find("..") != std::string::npos || bundleName.front() == '/') {
        error = "refused bundle name \"" + bundleName + "\"";
        return false;
    }
    // The order is the priority: a copy below DataPath hides the one below StreamingAssetsPath.
    const fs::path candidates[] = {
        fs::path(Engine::Application::DataPath()) / "AssetBundles" / bundleName,
        fs::path(Engine::Application::StreamingAssetsPath()) / "AssetBundles" / bundleName,
    };
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) continue;
        std::string why;
        auto file = Engine::AssetBundleFile::Open(path, &why);
        // Only a missing file moves on to the next folder. One that exists but does not open ends
        // the search with an error, without trying the other copy.
        if (!file) {
            error = path.string() + ": " + why;
            return false;
        }
        assets.clear();
        for (const auto& entry : file->Entries()) {
            if (entry.type != Engine::BundleAssetType::TextAsset) continue;
            auto bytes = file->ReadPayload(entry, &why);
            if (!bytes) {
                // The assets read so far stay in the list on this path, so callers may use it only
                // after a true result.
                error = path.string() + ": " + entry.path + ": " + why;
                return false;
            }
            assets.push_back({entry.path, std::string(bytes->begin(), bytes->end())});
        }
        return true;
    }
    error = "no downloaded or built-in copy of " + bundleName;
    return false;
}

// ---- the bundle manager -------------------------------------------------------------

bool BundleManagerScriptSource::ReadBundle(const std::string& bundleName, std::vector<Asset>& assets,
                                           std::string& error) {
    // Filled in by LoadAssetBundle and decides the cleanup: when true the bundle is left loaded
    // and its text assets are forgotten one by one, when false the whole bundle is unloaded at the
    // end.
    bool isCache = false;
    Framework::Asset::AssetBundlePtr bundle;
    try {
        bundle = _manager.LoadAssetBundle(bundleName, isCache);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!bundle) {
        error = "the bundle manager has no copy of " + bundleName;
        return false;
    }
    assets.clear();
    for (const std::string& name : bundle->GetAllAssetNames()) {
        auto text = bundle->LoadAsset<Engine::TextAsset>(name);
        if (!text) continue;
        const auto& bytes = text->Bytes();
        // The bytes are copied before the asset is forgotten or the bundle unloaded, so the result
        // depends on neither.
        assets.push_back({name, std::string(bytes.begin(), bytes.end())});
        if (isCache) bundle->Forget(text.get());
    }
    if (!isCache) bundle->Unload(true);
    return true;
}

bool DefaultScriptSource::ReadBundle(const std::string& bundleName, std::vector<Asset>& assets,
                                     std::string& error) {
    // Kept apart so that a failure of both sources reports both: "a" from the manager and "b" from
    // the files become "a; b". Without a manager only the file error is given.
    std::string managerError;
    if (Framework::Asset::IAssetBundleManager* manager = Core::Global::BundleManager()) {
        if (BundleManagerScriptSource(*manager).ReadBundle(bundleName, assets, managerError)) return true;
    }
    BundleFileScriptSource files;
    if (files.ReadBundle(bundleName, assets, error)) return true;
    if (!managerError.empty()) error = managerError + "; " + error;
    return false;
}

// ---- the dictionary ------------------------------------------------------------------

const std::unordered_map<std::string, ScriptBytes>& ScriptLoaderBase::LuaScripts() {
    return Store().scripts;
}

std::string ScriptLoaderBase::ScriptsPrefix() {
    // Lower-cased because Preload compares it with lower-cased asset names; the closing slash
    // keeps a sibling folder such as "scripts2" from matching.
    return Lower(std::string(Core::AppConst::AssetRoot)) + "/scripts/";
}

void ScriptLoaderBase::SetBundleSource(std::shared_ptr<IScriptBundleSource> source) {
    // Takes effect at the next preload; scripts already loaded stay as they are. Null brings back
    // DefaultScriptSource.
    Store().source = std::move(source);
}

bool ScriptLoaderBase::IsPreloaded() {
    return Store().preloaded;
}

void ScriptLoaderBase::ForgetScripts() {
    // The bundle source and the loose scripts are kept. Bytes already handed out stay valid
    // through their shared pointers, and the next loader constructed preloads again.
    Store().scripts.clear();
    Store().preloaded = false;
}

ScriptLoaderBase::ScriptLoaderBase() {
    if (!Store().preloaded) Preload();
}

void ScriptLoaderBase::Preload() {
    ScriptStore& store = Store();
    // Set before any reading, so a preload that fails or stops early is not repeated by each
    // loader constructed after it.
    store.preloaded = true;
    std::shared_ptr<IScriptBundleSource> source = store.source;
    if (!source) source = std::make_shared<DefaultScriptSource>();
    const std::string prefix = ScriptsPrefix();
    for (std::string_view bundle : SCRIPT_BUNDLES) {
        std::vector<IScriptBundleSource::Asset> assets;
        std::string error;
        if (!source->ReadBundle(std::string(bundle), assets, error)) {
            Engine::Console::LogWarning("script bundle " + std::string(bundle) + " not read: " + error);
            // An unreadable bundle costs only its own scripts; the remaining bundles are still
            // read.
            continue;
        }
        for (auto& asset : assets) {
            std::string name = Lower(asset.name);
            // Only names under the scripts folder make keys; anything else is
            // reported rather than cut into a key that means nothing.
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
                Engine::Console::LogWarning("script bundle " + std::string(bundle) + ": skipped \"" +
                                            asset.name + "\", which is not under " + prefix);
                continue;
            }
            // With the prefix "x/scripts/" (10 characters), "x/scripts/game/main.lua.bytes" gives
            // the key "game/main.lua.bytes".
            std::string key = name.substr(prefix.size());
            // The first script keeps a duplicated key. Everything added up to here stays usable,
            // but the rest of this bundle and all later bundles are left out.
            if (store.scripts.count(key)) {
                Engine::Console::LogError("script bundle " + std::string(bundle) + ": the script key \"" +
                                          key + "\" is already present; the script preload stops here");
                return;
            }
            store.scripts.emplace(std::move(key),
                                  std::make_shared<const std::string>(std::move(asset.bytes)));
        }
    }
}

// ---- loose scripts -------------------------------------------------------------------

void ScriptLoaderBase::SetLooseScriptsFolder(const std::string& folder) {
    ScriptStore& store = Store();
    // Cleared before the new folder is checked, so an empty name switches loose scripts off and a
    // folder that throws leaves them off too. The map stays empty until RescanLooseScripts runs.
    store.loose.clear();
    store.looseRoot.clear();
    if (folder.empty()) return;
    std::error_code ec;
    fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec))
        throw std::runtime_error("the loose scripts folder " + folder + " is not a folder");
    store.looseRoot = root;
}

std::string ScriptLoaderBase::LooseScriptsFolder() {
    return Store().looseRoot.string();
}

void ScriptLoaderBase::RescanLooseScripts() {
    ScriptStore& store = Store();
    store.loose.clear();
    if (store.looseRoot.empty()) return;
    const fs::path& root = store.looseRoot;
    std::vector<fs::path> files;
    std::error_code ec;
    // Links to folders are not followed; a link to a file is checked below.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = Lower(it->path().filename().string());
        if (!EndsWith(name, ".lua") && !EndsWith(name, ".lua.bytes")) continue;
        // Separate from ec, which is the loop's own condition: an error on one file skips that
        // file instead of ending the walk.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        files.push_back(it->path());
    }
    if (ec) Engine::Console::LogWarning("loose scripts folder " + root.string() + ": " + ec.message());
    // Directory order is unspecified. Sorting makes the same file win a duplicated key on every
    // scan, since emplace below keeps the first.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::error_code realEc;
        fs::path real = fs::canonical(file, realEc);
        if (realEc || !Below(root, real)) {
            Engine::Console::LogWarning("loose script " + file.string() + " refused: it resolves outside " +
                                        root.string());
            continue;
        }
        // The key comes from the name inside the folder, not from a link's target. "Game/Main.lua"
        // becomes "game/main.lua.bytes", the form bundle keys have, so Main.lua and main.lua.bytes
        // in one folder share a key.
        std::string key = Lower(file.lexically_relative(root).generic_string());
        if (EndsWith(key, ".lua")) key += ".bytes";
        auto [at, added] = store.loose.emplace(key, file);
        if (!added)
            Engine::Console::LogWarning("loose scripts " + at->second.string() + " and " + file.string() +
                                        " have one key \"" + key + "\"; the first is used");
    }
    // A folder one level off (the content's assets folder, say) would otherwise
    // be used quietly for nothing.
    const bool gives = std::any_of(store.loose.begin(), store.loose.end(), [](const auto& entry) {
        for (std::string_view top : {"3rd/", "base/", "core/", "game/"})
            if (entry.first.compare(0, top.size(), top) == 0) return true;
        return false;
    });
    // Only a warning: the scripts found stay in the map under the keys they got.
    if (!gives) {
        std::string hint;
        for (const char* below : {"scripts", "assets/scripts"}) {
            std::error_code subEc;
            if (hint.empty() && fs::is_directory(root / below / "game", subEc))
                hint = "; did you mean " + (root / below).string() + "?";
        }
        Engine::Console::LogWarning("loose scripts folder " + root.string() +
                                    " gives no module: none of its " + std::to_string(files.size()) +
                                    " script files is below 3rd/, base/, core/ or game/ as in the content's "
                                    "scripts folder" +
                                    hint);
    }
}

std::vector<std::string> ScriptLoaderBase::LooseScriptKeys() {
    std::vector<std::string> keys;
    for (const auto& [key, file] : Store().loose)
        keys.push_back(key);
    return keys;
}

// ---- lookup --------------------------------------------------------------------------

std::string ScriptLoaderBase::ModulePath(const std::string& name) {
    // "game.ui.main" becomes "game/ui/main". Every dot is replaced, so the name must come without
    // an extension: "main.lua" would turn into "main/lua".
    std::string out = name;
    for (char& c : out)
        if (c == '.') c = '/';
    return out;
}

ScriptBytes ScriptLoaderBase::DoLoad(const std::string& path) const {
    const std::string key = Lower(path);
    // Keys come from the folder's own listing, never from the name asked for,
    // so no module name can reach a file the scan did not find.
    const ScriptStore& store = Store();
    // A loose script that can no longer be read falls through to the bundled copy with the same
    // key; null comes back only when neither gives bytes.
    if (auto loose = store.loose.find(key); loose != store.loose.end())
        if (ScriptBytes bytes = ReadLoose(store.looseRoot, loose->second)) return bytes;
    auto& scripts = store.scripts;
    auto it = scripts.find(key);
    return it == scripts.end() ? nullptr : it->second;
}

bool ScriptLoaderBase::DoLoadAtPath(const std::string& path, ScriptBytes& data) const {
    // Reset first, so a failed lookup never leaves the bytes of an earlier one in data.
    data = nullptr;
    if (path.empty()) return false;
    data = DoLoad(Lower(path));
    return data != nullptr;
}

bool ScriptLoaderBase::Load(std::string& fileName, ScriptBytes& data) {
    for (const std::string& path : GetPath(fileName)) {
        if (DoLoadAtPath(path, data)) {
            // The name is rewritten only on a hit; after a miss the caller still has the one it
            // asked for. The 6 is the length of ".bytes", so GetPath must return paths with that
            // ending: "game/main.lua.bytes" becomes "game/main.lua".
            fileName = path.substr(0, path.size() - 6);  // without ".bytes"
            return true;
        }
    }
    data = nullptr;
    return false;
}

std::vector<std::string> ThirdRDScriptLoader::GetPath(const std::string& fileName) const {
    const std::string name = ModulePath(fileName);
    std::vector<std::string> out;
    // The order is the priority: a module present in more than one of these folders comes from the
    // first, PERF before SPROTO before TDR.
    for (const char* folder : {PERF, SPROTO, TDR})
        out.push_back(Core::Format(ROOT_DIR, {folder, name}));
    return out;
}

std::vector<std::string> BaseScriptLoader::GetPath(const std::string& fileName) const {
    // A single candidate, built from this class's own RootDir; a miss makes Load return false, so
    // that the next loader can be asked.
    return {Core::Format(RootDir, {ModulePath(fileName)})};
}

std::vector<std::string> CoreScriptLoader::GetPath(const std::string& fileName) const {
    return {Core::Format(RootDir, {ModulePath(fileName)})};
}

std::vector<std::string> GameScriptLoader::GetPath(const std::string& fileName) const {
    return {Core::Format(RootDir, {ModulePath(fileName)})};
}

}  // namespace Framework::Lua
