#pragma once
// The bundle download-and-cache service: fetches a bundle from an address into
// a cache folder of the data folder, keyed by a cache name and a version hash,
// checks its CRC-32, and hands back the loaded bundle. A cached copy of the
// same name and hash is loaded without a download.
//
//   auto rq = Engine::AssetBundleCache::GetAssetBundle(url, {"ui/login.ab", Hash128::Parse(md5)}, crc);
//   co_await rq;   rq->GetAssetBundle() ...
//
// Layout: {Root()}/{cache name, escaped}/{hash as 32 hex digits}/__data. The
// cache name becomes one folder name: every byte outside A-Z a-z 0-9 "-" "_" is
// written as %XX, so no name can reach outside the root. A download goes to
// "__data.part" beside the final file and is renamed once its CRC matched; other
// versions of the same name are removed then. A CRC of 0 is not checked. A
// cached copy whose CRC does not match is removed and downloaded again. With a
// zero (invalid) hash nothing is cached: the bundle is downloaded into memory.
//
// Completion is raised on the main thread, never in the frame of the call.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assetbundle/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/AsyncOperation.h"

namespace Engine {

class WebRequest;

struct CachedAssetBundle {
    std::string name;
    Hash128 hash;
};

class AssetBundleDownloadRequest : public AsyncOperation {
public:
    const std::shared_ptr<AssetBundle>& GetAssetBundle() const { return _bundle; }
    // Empty on success.
    const std::string& Error() const { return _error; }
    // True when the bundle came from the cache without a download.
    bool FromCache() const { return _fromCache; }
    const std::string& Url() const { return _url; }
    // HTTP status of the download (0 when there was none).
    long ResponseCode() const { return _status; }

private:
    friend class AssetBundleCache;
    friend struct BundleCacheJob;
    void Finish(std::shared_ptr<AssetBundle> bundle, std::string error);

    std::shared_ptr<AssetBundle> _bundle;
    std::string _error;
    std::string _url;
    bool _fromCache = false;
    long _status = 0;
    std::shared_ptr<WebRequest> _request;  // kept alive while downloading
};

class AssetBundleCache {
public:
    static std::shared_ptr<AssetBundleDownloadRequest> GetAssetBundle(std::string url,
                                                                      CachedAssetBundle cached,
                                                                      std::uint32_t crc);

    // Default: Application::DataPath() + "/BundleCache" (read at each use).
    static std::filesystem::path Root();
    static void SetRoot(std::filesystem::path root);  // empty: the default

    // The escaped folder name of a cache name.
    static std::string EscapeName(std::string_view name);
    static std::filesystem::path PathOf(const CachedAssetBundle& cached);
    static bool IsCached(const CachedAssetBundle& cached);
    // Removes every cached version of that name; false when there was none.
    static bool ClearCachedVersions(std::string_view name);
    static bool ClearCache();

    // Downloads started so far (for diagnostics and tests).
    static std::size_t DownloadCount();
};

}  // namespace Engine
