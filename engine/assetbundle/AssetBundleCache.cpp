/*
 * Fetches asset bundles by URL and keeps them on disk under a name and a hash, so that a later
 * request for the same pair loads the local file. GetAssetBundle() makes the request object and a
 * BundleCacheJob, whose Start() chooses between the cached file, a download into the cache and,
 * without a valid hash, a download held in memory. File checksums are computed on pool workers and
 * their verdicts come back through PostToLaterFrame(). Success and failure both end in
 * AssetBundleDownloadRequest::Finish(), which passes on either a bundle or an error text. The
 * cache root is shared state behind a mutex.
 */
#include "engine/assetbundle/AssetBundleCache.h"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/Crc32.h"
#include "engine/core/MainThread.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "engine/web/WebRequest.h"

namespace fs = std::filesystem;

namespace Engine {

namespace {

// Guards g_root, which stays empty until SetRoot() gives it a value.
std::mutex g_rootMutex;
fs::path g_root;
std::atomic<std::size_t> g_downloads{0};

constexpr const char* kDataName = "__data";

// CRC-32 of a whole file; false when it cannot be read.
bool FileCrc(const fs::path& path, std::uint32_t& crc) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::uint32_t c = 0;
    std::vector<char> buf(1 << 16);
    // The last read usually comes up short and sets the fail bit, yet gcount() still reports its
    // bytes, so they are added before the loop condition ends the loop. A file of 70000 bytes
    // takes one read of 65536 and one of 4464.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        auto n = in.gcount();
        if (n > 0) c = Crc32Update(c, buf.data(), static_cast<std::size_t>(n));
    }
    // Reaching the end of the file is normal; only a real read error counts as failure, and then
    // `crc` keeps its old value.
    if (in.bad()) return false;
    crc = c;
    return true;
}

std::uint32_t BytesCrc(const std::string& data) {
    return Crc32(std::string_view(data));
}

std::string CrcText(std::uint32_t crc) {
    return std::to_string(crc);
}

}  // namespace

// One download-and-cache job; every step after the first runs on the main thread.
struct BundleCacheJob {
    std::shared_ptr<AssetBundleDownloadRequest> request;
    CachedAssetBundle cached;
    // 0 means that no checksum was given and the comparison is skipped.
    std::uint32_t crc = 0;
    // Frame the request was made in. A job started in frame 100 can report its failure in frame
    // 101 at the earliest.
    int frame = 0;

    void Fail(const std::string& error) const {
        Console::LogError("AssetBundleCache: " + error);
        PostToLaterFrame(frame, [r = request, error] { r->Finish(nullptr, error); });
    }

    // Not from inside the request's own completion: drop it in the next drain.
    void ReleaseRequest() const {
        // The web request's finish callback holds the job, the job holds this request, and this
        // request holds the web request. Clearing `_request` breaks that ring.
        MainThread::Post([r = request] { r->_request.reset(); });
    }

    void LoadFile(const fs::path& path) const {
        auto op = AssetBundle::LoadFromFileAsync(path);
        auto r = request;
        // The operation is reached through the argument: capturing it would
        // make it own itself.
        op->OnCompleted([r](AsyncOperation& done) {
            auto& load = static_cast<AssetBundleCreateRequest&>(done);
            r->Finish(load.GetAssetBundle(), load.GetAssetBundle() ? std::string() : load.Error());
        });
    }

    void Start() const {
        // Without a valid hash there is no version to file the bundle under, so it goes to memory
        // and nothing is cached.
        if (!cached.hash.IsValid()) {
            Download({});
            return;
        }
        // Worked out once and handed through the later steps, so a SetRoot() call in between does
        // not split a job over two folders.
        fs::path path = AssetBundleCache::PathOf(cached);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            Download(path);
            return;
        }
        request->_fromCache = true;
        if (crc == 0) {
            LoadFile(path);
            return;
        }
        auto self = *this;
        ThreadPool::Shared().Submit([self, path] {
            std::uint32_t actual = 0;
            bool ok = FileCrc(path, actual) && actual == self.crc;
            PostToLaterFrame(self.frame, [self, path, ok] {
                if (ok) {
                    self.LoadFile(path);
                    return;
                }
                Console::LogWarning("AssetBundleCache: the cached copy of \"" + self.cached.name +
                                    "\" does not match its CRC; downloading it again");
                std::error_code ec;
                fs::remove(path, ec);
                self.request->_fromCache = false;
                // Cannot loop: a download that fails its own check ends in Fail() and does not
                // come back to Start().
                self.Download(path);
            });
        });
    }

    // To `path` (through a ".part" file), or into memory when `path` is empty.
    void Download(const fs::path& path) const {
        // Counts downloads begun, so replacing a damaged cached copy counts too; a cache hit does
        // not.
        ++g_downloads;
        std::shared_ptr<WebRequest> rq;
        fs::path part;
        if (path.empty()) {
            rq = WebRequest::Get(request->Url());
        } else {
            std::error_code ec;
            fs::create_directories(path.parent_path(), ec);
            if (ec) {
                Fail("cannot create the cache folder \"" + path.parent_path().string() +
                     "\": " + ec.message());
                return;
            }
            // Start() and IsCached() look only for the final name, so an unfinished "__data.part"
            // is never taken for a cached bundle. Lying in the same folder, it can be renamed into
            // place without copying.
            part = path;
            part += ".part";
            rq = WebRequest::Create(request->Url(), WebRequest::kGet,
                                    std::make_unique<DownloadHandlerFile>(part));
        }
        request->_request = rq;
        auto self = *this;
        // Subscribed before SendWebRequest(), so that even an immediate finish is seen.
        rq->OnFinished().Subscribe([self, path, part](WebRequest& done) {
            self.request->_status = done.ResponseCode();
            std::string error;
            if (done.Result() != WebRequestResult::Success) error = done.Error();
            if (!error.empty()) {
                std::error_code ec;
                if (!part.empty()) fs::remove(part, ec);
                self.ReleaseRequest();
                self.Fail("download of \"" + self.cached.name + "\" failed: " + error);
                return;
            }
            if (path.empty()) {
                // Taken before the web request is released, as the bytes are still needed for the
                // check and the load.
                std::string data = done.Data();
                self.ReleaseRequest();
                if (self.crc != 0 && BytesCrc(data) != self.crc) {
                    self.Fail("\"" + self.cached.name + "\" from " + self.request->Url() +
                              " does not match its CRC " + CrcText(self.crc));
                    return;
                }
                auto op =
                    AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t>(data.begin(), data.end()));
                auto r = self.request;
                op->OnCompleted([r](AsyncOperation& done) {
                    auto& load = static_cast<AssetBundleCreateRequest&>(done);
                    r->Finish(load.GetAssetBundle(), load.GetAssetBundle() ? std::string() : load.Error());
                });
                return;
            }
            // The request can go; the check runs on a worker.
            self.ReleaseRequest();
            ThreadPool::Shared().Submit([self, path, part] {
                std::uint32_t actual = 0;
                bool readable = FileCrc(part, actual);
                PostToLaterFrame(self.frame, [self, path, part, readable, actual] {
                    std::error_code ec;
                    // Without a given CRC, being readable from start to end is enough.
                    if (!readable || (self.crc != 0 && actual != self.crc)) {
                        fs::remove(part, ec);
                        self.Fail("\"" + self.cached.name + "\" from " + self.request->Url() +
                                  (readable ? " does not match its CRC " + CrcText(self.crc)
                                            : " could not be read back"));
                        return;
                    }
                    fs::rename(part, path, ec);
                    if (ec) {
                        fs::remove(part, ec);
                        self.Fail("cannot move the download of \"" + self.cached.name + "\" into the cache");
                        return;
                    }
                    // Older versions of the same name are of no more use.
                    fs::path nameDir = path.parent_path().parent_path();
                    // Goes up from name/hash/__data to the name folder and clears all but the
                    // current hash. Running after the rename, it leaves older versions alone when
                    // a download fails.
                    for (const auto& entry : fs::directory_iterator(nameDir, ec))
                        if (entry.path() != path.parent_path()) fs::remove_all(entry.path(), ec);
                    self.LoadFile(path);
                });
            });
        });
        rq->SendWebRequest();
    }
};

void AssetBundleDownloadRequest::Finish(std::shared_ptr<AssetBundle> bundle, std::string error) {
    // The first result wins; later calls change nothing.
    if (IsDone()) return;
    _bundle = std::move(bundle);
    _error = std::move(error);
    Complete();
}

std::shared_ptr<AssetBundleDownloadRequest> AssetBundleCache::GetAssetBundle(std::string url,
                                                                             CachedAssetBundle cached,
                                                                             std::uint32_t crc) {
    auto request = std::make_shared<AssetBundleDownloadRequest>();
    request->_url = std::move(url);
    // The URL has already moved into the request, so the job reads it from there.
    BundleCacheJob job{request, std::move(cached), crc, Time::FrameCount()};
    if (job.cached.name.empty()) {
        job.Fail("a cache name is needed for " + request->_url);
        return request;
    }
    job.Start();
    return request;
}

fs::path AssetBundleCache::Root() {
    {
        std::lock_guard lock(g_rootMutex);
        if (!g_root.empty()) return g_root;
    }
    return fs::path(Application::DataPath()) / "BundleCache";
}

// An empty path brings back the default folder below Application::DataPath().
void AssetBundleCache::SetRoot(fs::path root) {
    std::lock_guard lock(g_rootMutex);
    g_root = std::move(root);
}

// Makes one folder name of any bundle name: "ui/login" becomes "ui%2Flogin", as '/' is 0x2F. Dots
// are escaped too, so ".." cannot climb out of the root, and '%' becomes "%25", which keeps
// different names apart.
std::string AssetBundleCache::EscapeName(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char from a non-ASCII name would index outside `hex`.
    for (unsigned char c : name) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

fs::path AssetBundleCache::PathOf(const CachedAssetBundle& cached) {
    return Root() / EscapeName(cached.name) / cached.hash.ToString() / kDataName;
}

// Looks only for the file; its contents are checked in Start(), when a CRC is given.
bool AssetBundleCache::IsCached(const CachedAssetBundle& cached) {
    std::error_code ec;
    return cached.hash.IsValid() && fs::is_regular_file(PathOf(cached), ec);
}

bool AssetBundleCache::ClearCachedVersions(std::string_view name) {
    std::error_code ec;
    return fs::remove_all(Root() / EscapeName(name), ec) > 0;
}

bool AssetBundleCache::ClearCache() {
    std::error_code ec;
    return fs::remove_all(Root(), ec) > 0;
}

std::size_t AssetBundleCache::DownloadCount() {
    return g_downloads.load();
}

}  // namespace Engine
