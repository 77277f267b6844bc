#pragma once
// Script loaders: turn a module name into the bytes of a script held in memory.
//
// Every script of the process comes from the four script bundles, read once (at
// the first use of the loader classes) into `LuaScripts`, keyed by the script's
// path below the scripts folder, lower case, whole file name included
// ("game/ui/login.lua.bytes"). Restarts of the Lua state reuse the dictionary.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Framework::Asset {
class IAssetBundleManager;
}

namespace Framework::Lua {

using ScriptBytes = std::shared_ptr<const std::string>;

class ILuaScriptLoader {
public:
    virtual ~ILuaScriptLoader() = default;
    // On success sets `data` to the script and rewrites `fileName` to the matched
    // candidate without its trailing ".bytes" (game/ui/login.lua). Otherwise sets
    // `data` to none, leaves `fileName` alone and returns false.
    virtual bool Load(std::string& fileName, ScriptBytes& data) = 0;
};

// Where the preload reads a script bundle from: every asset of the bundle with
// its name (the lower-case full asset path) and its bytes.
class IScriptBundleSource {
public:
    struct Asset {
        std::string name;
        std::string bytes;
    };
    virtual ~IScriptBundleSource() = default;
    // False with a reason when the bundle cannot be read. The source leaves no
    // bundle loaded that nobody owns.
    virtual bool ReadBundle(const std::string& bundleName, std::vector<Asset>& assets,
                            std::string& error) = 0;
};

// Reads bundle files from their places: the downloaded copy
// (<data folder>/AssetBundles/<name>), else the built-in copy
// (<streaming-assets folder>/AssetBundles/<name>).
class BundleFileScriptSource : public IScriptBundleSource {
public:
    bool ReadBundle(const std::string& bundleName, std::vector<Asset>& assets, std::string& error) override;
};

// Reads the script bundles through the asset bundle manager. A bundle the manager
// keeps in its cache stays loaded there (unloading it would leave a dead bundle
// in the cache); only the text objects read from it are let go. A bundle it
// does not keep is unloaded with its objects.
class BundleManagerScriptSource : public IScriptBundleSource {
public:
    explicit BundleManagerScriptSource(::Framework::Asset::IAssetBundleManager& manager)
        : _manager(manager) {}
    bool ReadBundle(const std::string& bundleName, std::vector<Asset>& assets, std::string& error) override;

private:
    ::Framework::Asset::IAssetBundleManager& _manager;
};

// What the preload uses unless told otherwise: the registered bundle manager,
// and the bundle files themselves when there is no manager or it cannot give
// the bundle (no file list in this build, say).
class DefaultScriptSource : public IScriptBundleSource {
public:
    bool ReadBundle(const std::string& bundleName, std::vector<Asset>& assets, std::string& error) override;
};

class ScriptLoaderBase : public ILuaScriptLoader {
public:
    // The script bundles, in the order they are read.
    static constexpr std::array<std::string_view, 4> SCRIPT_BUNDLES = {"scripts/3rd.ab", "scripts/base.ab",
                                                                       "scripts/core.ab", "scripts/game.ab"};

    // The process-wide dictionary; filled by the first loader made.
    static const std::unordered_map<std::string, ScriptBytes>& LuaScripts();
    // The scripts prefix that asset names carry ("assets/assetspackages/scripts/").
    static std::string ScriptsPrefix();

    // The candidates for a module name, in the order they are tried.
    virtual std::vector<std::string> GetPath(const std::string& fileName) const = 0;
    // The entry for the lower-cased path, or none.
    virtual ScriptBytes DoLoad(const std::string& path) const;
    // Sets data to none; false for an empty path; else data = DoLoad(lower-cased path).
    bool DoLoadAtPath(const std::string& path, ScriptBytes& data) const;
    bool Load(std::string& fileName, ScriptBytes& data) override;

    // Where the preload reads from; null means DefaultScriptSource.
    // Takes effect for a preload that has not run yet.
    static void SetBundleSource(std::shared_ptr<IScriptBundleSource> source);
    static bool IsPreloaded();
    // Forgets every script so that the next loader reads the bundles again. Only
    // for hosts that boot more than once in one process (tests); a running game
    // never calls it.
    static void ForgetScripts();

    // Loose scripts for development: a folder of script files laid out as the
    // scripts folder of the content (game/ui/Login.lua, or .lua.bytes) whose
    // files come before the bundles' scripts of the same key. Off unless set.
    // Throws std::runtime_error when `folder` is not a folder. An empty path
    // turns it off. The folder is listed at the next Startup of the Lua host.
    static void SetLooseScriptsFolder(const std::string& folder);
    // The folder's canonical path, "" when off.
    static std::string LooseScriptsFolder();
    // Indexes the folder again (each Startup of the Lua host does, so files
    // added since are found). Files whose real path is outside the folder
    // (symbolic links that lead out) are refused with a warning.
    static void RescanLooseScripts();
    // The keys the folder gives, sorted.
    static std::vector<std::string> LooseScriptKeys();

protected:
    ScriptLoaderBase();
    // "a.b.c" -> "a/b/c".
    static std::string ModulePath(const std::string& name);

private:
    static void Preload();
};

class ThirdRDScriptLoader : public ScriptLoaderBase {
public:
    static constexpr const char* ROOT_DIR = "3rd/{0}/{1}.lua.bytes";
    static constexpr const char* PERF = "perf";
    static constexpr const char* SPROTO = "sproto";
    static constexpr const char* TDR = "tdr";
    std::vector<std::string> GetPath(const std::string& fileName) const override;
};

class BaseScriptLoader : public ScriptLoaderBase {
public:
    static constexpr const char* RootDir = "base/{0}.lua.bytes";
    std::vector<std::string> GetPath(const std::string& fileName) const override;
};

class CoreScriptLoader : public ScriptLoaderBase {
public:
    static constexpr const char* RootDir = "core/{0}.lua.bytes";
    std::vector<std::string> GetPath(const std::string& fileName) const override;
};

class GameScriptLoader : public ScriptLoaderBase {
public:
    static constexpr const char* RootDir = "game/{0}.lua.bytes";
    std::vector<std::string> GetPath(const std::string& fileName) const override;
};

}  // namespace Framework::Lua
