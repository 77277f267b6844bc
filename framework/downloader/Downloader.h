/*
 * Runs a download as a routine: StartDownload enters Attempts, which awaits OnDownload once per
 * try and then reads _state to decide between stopping and trying again. EngineWebDownloader
 * supplies OnDownload with an engine GET request, leaving its subclasses to choose where the body
 * goes and what happens once it is complete. The two layers talk through _state and _error, so an
 * attempt reports failure by setting them. In a pool, OnCreate has to run before Dispose can give
 * the object back, and OnDespawn prepares it for its next use.
 */
#pragma once
// The routine-driven downloaders: the attempt loop with its pause between
// tries, the pool notifications, and the engine web-request attempt.
//
// A downloader is shared (std::shared_ptr) and pooled. Its routines keep it
// alive while they run. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "api/downloader/IDownloader.h"
#include "engine/core/Console.h"
#include "engine/core/Routine.h"
#include "engine/web/WebRequest.h"

namespace Framework::Downloader {

namespace detail {
// Parses an unsigned 32-bit decimal number, the whole text.
bool ParseUInt32(const std::string& text, std::uint32_t& out);
}  // namespace detail

// T is the concrete class, so that the pool and weak_from_this deal in the final type. The virtual
// base lets a concrete class also implement an interface derived from IDownloader and still hold a
// single IDownloader.
template <typename T>
class Downloader : public virtual IDownloader,
                   public Pool::IPoolCreateEventHandler<T>,
                   public Pool::IPoolDespawnEventHandler,
                   public std::enable_shared_from_this<T> {
public:
    // Game seconds between two attempts.
    static constexpr float RETRY_WAIT_SECONDS = 3.0f;

    ~Downloader() override = default;

    // ---- IPoolItem ----
    std::uint32_t PoolId() const override { return _poolId; }
    void SetPoolId(std::uint32_t id) override { _poolId = id; }
    bool IsActive() const override { return _isActive; }
    void SetIsActive(bool active) override { _isActive = active; }

    // ---- IDownloader ----
    const std::string& Url() const override { return _url; }
    void SetUrl(std::string url) override { _url = std::move(url); }
    const std::string& Name() const override { return _name; }
    void SetName(std::string name) override { _name = std::move(name); }
    float Progress() const override { return _progress; }
    void SetProgress(float value) {
        if (value == _progress) return;
        _progress = value;
        _onProgressChange.Invoke(*this, value);
    }
    int RetriesCount() const override { return _retriesCount; }
    int RetriesNumber() const override { return _retriesNumber; }
    const std::string& Error() const override { return _error; }
    std::uint32_t ContentLength() const override { return _contentLength; }
    // An estimate from the progress fraction, rounded down: 0.25 of 1000 bytes gives 250, and
    // NotYetDownloadedLength the other 750. It is 0 while the content length is unknown. The
    // product is taken in double because a float can't hold every 32-bit length exactly.
    std::uint32_t AlreadyDownloadedLength() const override {
        return static_cast<std::uint32_t>(static_cast<double>(_progress) *
                                          static_cast<double>(_contentLength));
    }
    std::uint32_t NotYetDownloadedLength() const override {
        return _contentLength - AlreadyDownloadedLength();
    }
    DownloaderState State() const override { return _state; }

    Engine::Event<IDownloader&, DownloaderState>& OnStateChange() override { return _onStateChange; }
    Engine::Event<IDownloader&, float>& OnProgressChange() override { return _onProgressChange; }
    Engine::Event<IDownloader&>& OnGetResponseHeaderInfoDone() override { return _onHeaderInfoDone; }
    Engine::Event<IDownloader&>& OnDownOver() override { return _onDownOver; }

    Engine::Routine StartDownload(int retriesNumber) override { return Attempts(retriesNumber); }

    void Dispose() override {
        Engine::Console::Log("回收下载器");
        _state = DownloaderState::Unknown;
        _retriesCount = 0;
        _retriesNumber = 0;
        // Subclasses drop their payload before Despawn, since the object belongs to the pool again
        // after that call.
        OnDispose();
        if (Despawn) Despawn();
    }

    // ---- pool notifications ----
    void OnCreate(Pool::IPool<T>& pool) override {
        Pool::IPool<T>* owner = &pool;
        // Holds a bare this, since a shared_ptr stored in the object itself would keep it alive
        // for ever; the strong reference is taken only at the moment of the call. The pool is held
        // by address and must outlive the callback.
        Despawn = [this, owner] {
            if (auto self = this->weak_from_this().lock()) owner->Despawn(std::move(self));
        };
        DoCreate();
    }
    void OnDespawn() override {
        _state = DownloaderState::Unknown;
        _progress = 0;
        _error.clear();
        _contentLength = 0;
        // Subscribers of the last use must not hear about the next one.
        _onStateChange.Clear();
        _onProgressChange.Clear();
        _onHeaderInfoDone.Clear();
        _onDownOver.Clear();
        DoDespawn();
    }

    // Gives this downloader back to its pool (set by the pool that made it).
    std::function<void()> Despawn;

protected:
    // One attempt: sets State to Done, HttpError, NetworkError or IoError.
    virtual Engine::Routine OnDownload() = 0;
    virtual void OnDispose() = 0;
    virtual void DoCreate() {}
    virtual void DoDespawn() {}

    float _progress = 0;
    std::string _url;
    std::string _name;
    std::string _error;
    int _retriesCount = 0;
    int _retriesNumber = 0;
    DownloaderState _state = DownloaderState::Unknown;
    std::uint32_t _contentLength = 0;

private:
    Engine::Routine Attempts(int retriesNumber) {
        // Held in the routine's frame, so dropping the last outside reference during an await
        // doesn't destroy the downloader. It is null when no shared_ptr owns the object.
        auto keep = this->weak_from_this().lock();
        _retriesNumber = retriesNumber;
        _state = DownloaderState::Downloading;
        _error.clear();
        _retriesCount = 0;
        _onStateChange.Invoke(*this, _state);
        co_await OnDownload();
        for (;;) {
            _onStateChange.Invoke(*this, _state);
            // HttpError is final; NetworkError and IoError lead to another try.
            if (_state == DownloaderState::Done || _state == DownloaderState::HttpError) break;
            _retriesCount += 1;
            // The number counts attempts in all, the first included: with 3, failures raise the
            // count to 1, 2 and 3, and the third ends the loop. With 0 or 1 there is a single
            // attempt.
            if (_retriesCount >= _retriesNumber) break;
            co_await Engine::WaitForSeconds{RETRY_WAIT_SECONDS};
            _state = DownloaderState::Redownloading;
            _onStateChange.Invoke(*this, _state);
            co_await OnDownload();
        }
        _onDownOver.Invoke(*this);
    }

    std::uint32_t _poolId = 0;
    bool _isActive = false;
    Engine::Event<IDownloader&, DownloaderState> _onStateChange;
    Engine::Event<IDownloader&, float> _onProgressChange;
    Engine::Event<IDownloader&> _onHeaderInfoDone;
    Engine::Event<IDownloader&> _onDownOver;
};

// Releases a web request when the routine that owns it ends in any way
// (finished, stopped, failed); a request still running is aborted.
struct WebRequestRelease {
    std::shared_ptr<Engine::WebRequest> request;
    ~WebRequestRelease() {
        if (request) request->Dispose();
    }
};

template <typename T>
class EngineWebDownloader : public Downloader<T> {
public:
    // The time-out of an attempt, in seconds: an attempt that moves less than
    // 1 byte/s for this long fails (a slow but moving transfer goes on).
    static constexpr int TIMEOUT_SECONDS = 30;
    // The time-out of the HEAD request.
    static constexpr int HEAD_TIMEOUT_SECONDS = 10;

    // Not filled; kept for callers.
    std::map<std::string, std::string> ResponseHeaders;

    Engine::Routine GetResponseHeaderInfo() override {
        auto keep = this->weak_from_this().lock();
        WebRequestRelease release{Engine::WebRequest::Head(this->_url)};
        release.request->SetTimeout(HEAD_TIMEOUT_SECONDS);
        co_await release.request->SendWebRequest();
        if (release.request->Result() == Engine::WebRequestResult::Success) {
            std::uint32_t length = 0;
            // When the request fails, or the length is missing, malformed or above 4294967295, the
            // earlier _contentLength stays.
            if (auto value = release.request->GetResponseHeader("Content-Length");
                value && detail::ParseUInt32(*value, length))
                this->_contentLength = length;
        }
    }

protected:
    virtual std::unique_ptr<Engine::DownloadHandler> GetDownloadHandler(Engine::WebRequest& request) = 0;
    virtual void DoEndLoadedHandler(Engine::WebRequest& /*request*/) {}

    Engine::Routine OnDownload() override {
        WebRequestRelease release{Engine::WebRequest::Create(this->_url, Engine::WebRequest::kGet)};
        Engine::WebRequest& request = *release.request;
        request.SetDownloadHandler(GetDownloadHandler(request));
        request.SetLowSpeedLimit(1, TIMEOUT_SECONDS);
        // A retry begins from zero again, and subscribers see the value fall back if the last
        // attempt had moved it.
        this->SetProgress(0);
        request.SendWebRequest();
        // Polled once per frame instead of awaited, so that progress is reported while the
        // transfer runs.
        while (!request.IsDone()) {
            this->SetProgress(request.DownloadProgress());
            co_await Engine::WaitForFrame{};
        }
        if (request.IsHttpError()) {
            this->_error = request.Error();
            this->_state = DownloaderState::HttpError;
        } else if (request.IsNetworkError()) {
            this->_error = request.Error();
            this->_state = DownloaderState::NetworkError;
        } else {
            // Set before the handler is called, because DoEndLoadedHandler may replace it, as the
            // file kind does with IoError when the rename fails.
            this->_state = DownloaderState::Done;
            DoEndLoadedHandler(request);
        }
    }
};

}  // namespace Framework::Downloader
