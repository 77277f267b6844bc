#pragma once
// The asset bundle manager: loads the game's bundles, with their dependencies,
// from where each lives (downloaded copy, built-in copy or content server) and
// keeps every loaded bundle until shutdown. Main thread only.
//
// Names: bundle names are the ABName values of the update file list
// ("scripts/base.ab"); asset paths are full asset paths
// ("Assets/AssetsPackages/ui/Login/Login.prefab", looked up case-insensitively).
// A requested bundle name beginning with "languages/language" means the bundle
// of the current language.
//
// isCache is always set to true on return: the manager owns every bundle it
// hands out, so callers never unload one themselves.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "api/core/IServer.h"
#include "engine/core/Routine.h"

namespace Engine {
class AssetBundle;
}

namespace Framework::Asset {

// The file-list record's location type (framework/records/ABFileInfo.h).
enum class ABLocationType : std::int32_t;

using AssetBundlePtr = std::shared_ptr<Engine::AssetBundle>;

class IAssetBundleManager : public virtual Core::IServer,
                            public virtual Core::IServerUninitHandler,
                            public virtual Core::IServerInitHandler {
public:
    // One bundle, synchronously, without its dependencies; never downloads. A
    // Must or Default bundle without a downloaded copy gives nullptr. Before the
    // file list arrived: nullptr (logged once). A name that the list does not
    // know throws std::out_of_range.
    virtual AssetBundlePtr LoadAssetBundle(const std::string& bundleName, bool& isCache) = 0;

    // The bundle holding the asset, synchronously, after all of its
    // dependencies; nullptr when no bundle holds it.
    virtual AssetBundlePtr GetAssetBundleAtAssetName(const std::string& assetPath, bool& isCache) = 0;

    // The same as a routine. The callback's routine runs to its end inside this
    // one; it gets nullptr when no bundle holds the asset or the load failed.
    using BundleRoutineCallback = std::function<Engine::Routine(AssetBundlePtr)>;
    virtual Engine::Routine GetAssetBundleAtAssetNameAsync(std::string assetPath,
                                                           BundleRoutineCallback callback) = 0;

    // The name of the bundle holding the asset, or "".
    virtual std::string AssetPathToBundlePath(const std::string& assetPath) = 0;

    // One bundle as a routine, without its dependencies. Downloads a Default
    // bundle that has no downloaded copy. Requests for a bundle whose load is
    // already running end at once; their callbacks are called when that load
    // finishes. An empty name ends at once without calling the callback.
    using BundleCallback = std::function<void(AssetBundlePtr)>;
    virtual Engine::Routine GetAssetBundleAsync(std::string bundleName, BundleCallback callback) = 0;

    // The bundle's location type from its file list record (Default before the
    // list arrived, logged once).
    virtual ABLocationType GetBundleLocation(const std::string& bundleName) = 0;
};

}  // namespace Framework::Asset
