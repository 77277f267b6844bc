#include "framework/network/Networker.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <asio.hpp>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/Console.h"
#include "engine/core/MainThread.h"

namespace Framework::Network {
namespace {

using asio::ip::tcp;

// The one network thread. Its io_context is never destroyed: sockets may
// outlive the thread (held by callbacks still queued for the main thread at
// exit), and a socket must not outlive its context.
class IoThread {
public:
    static IoThread& Shared() {
        static IoThread thread;
        return thread;
    }
    asio::io_context& Context() { return *_context; }

private:
    IoThread() : _context(new asio::io_context(1)), _guard(asio::make_work_guard(*_context)) {
        // The main-thread queue must outlive this thread, which posts into it:
        // touching it here makes it constructed first and destroyed last.
        Engine::MainThread::Pending();
        _thread = std::thread([this] {
            for (;;) {
                try {
                    _context->run();
                    return;
                } catch (const std::exception& e) {
                    Engine::Console::LogException(std::string("network thread: ") + e.what());
                }
            }
        });
    }
    ~IoThread() {
        _guard.reset();
        _context->stop();
        if (_thread.joinable()) _thread.join();
    }

    asio::io_context* _context;
    asio::executor_work_guard<asio::io_context::executor_type> _guard;
    std::thread _thread;
};

enum Kind : int { kConnectFailed, kConnected, kData, kReadError, kReadErrorLogged, kWriteError, kClosed };

std::string Describe(const asio::error_code& ec) {
    return ec.message() + " [" + ec.category().name() + ":" + std::to_string(ec.value()) + "]";
}

bool IsStreamClosed(const asio::error_code& ec) {
    return ec == asio::error::bad_descriptor || ec == asio::error::not_connected ||
           ec == asio::error::shut_down || ec == asio::error::operation_aborted;
}

// Read errors carry a line feed and a tab before the detail, except socket
// errors; write errors never do.
std::string ReadErrorText(const asio::error_code& ec, bool& logged) {
    logged = false;
    if (IsStreamClosed(ec)) return Networker::Format("流已关闭:\n\t{0}", {Describe(ec)});
    if (ec.category() == asio::system_category()) return Networker::Format("套接字异常:{0}", {Describe(ec)});
    if (ec.category() == asio::error::get_misc_category())
        return Networker::Format("IO异常:\n\t{0}", {Describe(ec)});
    logged = true;
    return Networker::Format("异常:\n\t{0}", {Describe(ec)});
}

std::string WriteErrorText(const asio::error_code& ec) {
    if (IsStreamClosed(ec)) return Networker::Format("流已关闭:{0}", {Describe(ec)});
    if (ec.category() == asio::system_category()) return Networker::Format("套接字异常:{0}", {Describe(ec)});
    if (ec.category() == asio::error::get_misc_category())
        return Networker::Format("IO异常:{0}", {Describe(ec)});
    return Networker::Format("异常:{0}", {Describe(ec)});
}

void SetTimeout(int fd, int option, std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Networkers whose connection is being made or is open (main thread).
// Never destroyed: a networker may go during static destruction.
std::set<Networker*>& Open() {
    static auto* open = new std::set<Networker*>;
    return *open;
}

}  // namespace

// Everything below except `owner` and `connected` is touched only on the
// link's strand (the network thread); those two belong to the main thread.
struct Networker::Link : std::enable_shared_from_this<Networker::Link> {
    using Strand = asio::strand<asio::io_context::executor_type>;

    explicit Link(asio::io_context& context)
        : strand(asio::make_strand(context)), socket(strand), resolver(strand), closeTimer(strand) {}

    Strand strand;
    tcp::socket socket;
    tcp::resolver resolver;
    asio::steady_timer closeTimer;
    // One socket read is handed over as arrays of at most READ_BUFFER_SIZE
    // bytes, cut where successive reads of READ_BUFFER_SIZE would have cut
    // them, in one main-thread post.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(SOCKET_READ_SIZE);

    std::string host;
    int port = 0;
    std::chrono::milliseconds sendTimeout{}, receiveTimeout{};
    std::vector<tcp::endpoint> endpoints;
    std::size_t nextEndpoint = 0;

    std::deque<Bytes> queue;      // written by Write, not yet handed to the socket
    std::vector<Bytes> inflight;  // the one write in progress (a gathered batch)
    bool writing = false;
    bool closing = false;  // the owner closed or went away: report nothing more
    bool ended = false;    // the socket is closed; the loop is over

    std::atomic<int> fd{-1};
    std::atomic<std::size_t> pending{0};  // bytes posted to the main thread, not yet delivered
    std::atomic<bool> paused{false};

    Networker* owner = nullptr;  // main thread
    bool connected = false;      // main thread

    // Set once the socket is closed, for CloseAll to wait on.
    std::mutex shutMutex;
    std::condition_variable shutCv;
    bool shut = false;

    void MarkShut() {
        {
            std::lock_guard lock(shutMutex);
            shut = true;
        }
        shutCv.notify_all();
    }
    bool WaitShut(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(shutMutex);
        return shutCv.wait_until(lock, deadline, [this] { return shut; });
    }

    void Post(int kind, std::string text = {}) {
        Engine::MainThread::Post([self = shared_from_this(), kind, text = std::move(text)]() mutable {
            if (Networker* n = self->owner) n->Deliver(self, kind, {}, std::move(text));
        });
    }

    void PostData(std::size_t n) {
        std::vector<Bytes> arrays;
        arrays.reserve((n + READ_BUFFER_SIZE - 1) / READ_BUFFER_SIZE);
        for (std::size_t at = 0; at < n; at += READ_BUFFER_SIZE) {
            auto first = buffer.begin() + std::ptrdiff_t(at);
            arrays.emplace_back(first, first + std::ptrdiff_t(std::min(READ_BUFFER_SIZE, n - at)));
        }
        pending.fetch_add(n);
        Engine::MainThread::Post([self = shared_from_this(), arrays = std::move(arrays), n]() mutable {
            self->Consumed(n);
            for (auto& array : arrays) {
                Networker* owner = self->owner;  // a handler may close or drop the connection
                if (!owner) break;
                owner->Deliver(self, kData, std::move(array), {});
            }
        });
    }

    // -- connecting ---------------------------------------------------------

    void Start() {
        if (closing) return;
        if (port <= 0 || port > 65535) {
            FailConnect("port " + std::to_string(port) + " is out of range");
            return;
        }
        resolver.async_resolve(
            host, std::to_string(port), tcp::resolver::numeric_service,
            [self = shared_from_this()](const asio::error_code& ec, tcp::resolver::results_type r) {
                self->Resolved(ec, std::move(r));
            });
    }

    void Resolved(const asio::error_code& ec, tcp::resolver::results_type results) {
        if (closing) return;
        if (ec) return FailConnect(Describe(ec));
        if (results.empty()) return FailConnect("no address for " + host);
        // The first address decides the family; its siblings are tried in order.
        const tcp protocol = results.begin()->endpoint().protocol();
        for (const auto& entry : results)
            if (entry.endpoint().protocol() == protocol) endpoints.push_back(entry.endpoint());
        TryNext({});
    }

    void TryNext(asio::error_code last) {
        if (closing) return;
        if (nextEndpoint >= endpoints.size()) return FailConnect(Describe(last));
        const tcp::endpoint target = endpoints[nextEndpoint++];
        asio::error_code ec;
        socket.close(ec);
        socket.open(target.protocol(), ec);
        if (ec) return TryNext(ec);
        ApplySettings();
        socket.async_connect(target, [self = shared_from_this()](const asio::error_code& ec) {
            if (self->closing) return;
            if (ec) return self->TryNext(ec);
            self->Post(kConnected);
            self->StartRead();
        });
    }

    void ApplySettings() {
        asio::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const int handle = socket.native_handle();
        SetTimeout(handle, SO_SNDTIMEO, sendTimeout);
        SetTimeout(handle, SO_RCVTIMEO, receiveTimeout);
        fd.store(handle);
    }

    void FailConnect(const std::string& detail) {
        ended = true;
        asio::error_code ignored;
        socket.close(ignored);
        fd.store(-1);
        MarkShut();
        Post(kConnectFailed, Format("链接服务器异常:\n\t{0}", {detail}));
    }

    // -- receiving ----------------------------------------------------------

    void StartRead() {
        if (ended || closing) return;
        socket.async_read_some(asio::buffer(buffer),
                               [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                                   try {
                                       self->Received(ec, n);
                                   } catch (const std::exception& e) {
                                       // Nothing below should throw but an allocation; treat it like
                                       // any other failure of the loop.
                                       self->Post(kReadErrorLogged, Format("异常:\n\t{0}", {e.what()}));
                                       self->End();
                                   }
                               });
    }

    void Received(const asio::error_code& ec, std::size_t n) {
        if (ended || closing) return;
        if (n > 0) PostData(n);
        if (ec == asio::error::eof) return End();  // the peer closed its side
        if (ec) {
            bool logged = false;
            std::string text = ReadErrorText(ec, logged);
            Post(logged ? kReadErrorLogged : kReadError, std::move(text));
            return End();
        }
        if (pending.load() > RECEIVE_PAUSE_BYTES) {
            paused.store(true);
            // The main thread may have caught up before it could see the flag.
            if (pending.load() <= RECEIVE_RESUME_BYTES && paused.exchange(false)) StartRead();
            return;
        }
        StartRead();
    }

    // Main thread: a batch of received bytes was handed over.
    void Consumed(std::size_t n) {
        std::size_t left = pending.fetch_sub(n) - n;
        if (left <= RECEIVE_RESUME_BYTES && paused.load())
            asio::post(strand, [self = shared_from_this()] {
                if (self->paused.exchange(false)) self->StartRead();
            });
    }

    // -- sending ------------------------------------------------------------

    void Enqueue(Bytes message) {
        if (ended || closing) return;
        queue.push_back(std::move(message));
        if (!writing) StartWrite();
    }

    void StartWrite() {
        writing = true;
        inflight.clear();
        while (!queue.empty()) {
            inflight.push_back(std::move(queue.front()));
            queue.pop_front();
        }
        std::vector<asio::const_buffer> buffers;
        buffers.reserve(inflight.size());
        for (const auto& m : inflight)
            buffers.emplace_back(asio::buffer(m));
        asio::async_write(
            socket, buffers,
            [self = shared_from_this()](const asio::error_code& ec, std::size_t) { self->Written(ec); });
    }

    void Written(const asio::error_code& ec) {
        writing = false;
        inflight.clear();
        if (ended) return;
        if (ec) {
            queue.clear();
            // Bytes are lost mid-stream: the connection cannot go on.
            if (!closing) Post(kWriteError, WriteErrorText(ec));
            return End();
        }
        if (!queue.empty()) return StartWrite();
        if (closing) Shut();
    }

    // -- ending -------------------------------------------------------------

    // Close requested on the main thread (Close or the owner's destruction):
    // flush what Write queued, for at most the send time-out, then close.
    void RequestClose() {
        closing = true;
        if (ended) return MarkShut();
        resolver.cancel();
        if (!writing && queue.empty()) return Shut();
        closeTimer.expires_after(sendTimeout);
        closeTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (!ec) self->Shut();
        });
    }

    void Shut() {
        if (ended) return;
        ended = true;
        closeTimer.cancel();
        asio::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        socket.close(ignored);
        fd.store(-1);
        MarkShut();
    }

    // The loop is over on its own: close the socket and tell the owner.
    void End() {
        if (ended) return;
        Shut();
        if (!closing) Post(kClosed);
    }
};

// ---------------------------------------------------------------------------

Networker::Networker(std::string host, int port, ErrorHandler onError) : _host(std::move(host)), _port(port) {
    if (onError) OnError.Subscribe(std::move(onError));
}

Networker::~Networker() {
    *_alive = false;
    if (!_client) return;
    auto link = _client;
    (void)Detach();  // holds no self-reference, or this would not be running
    asio::post(link->strand, [link] { link->RequestClose(); });
}

void Networker::Connect(ConnectedHandler onConnected, ReadHandler onRead, CloseHandler onClose,
                        ErrorHandler onError) {
    if (_client) {
        const char* text = "错误，已链接服务器！不能重复链接。";
        Error(text);
        if (onError) onError(text);
        return;
    }
    if (onConnected) OnConnected.Subscribe(std::move(onConnected));
    if (onRead) OnRead.Subscribe(std::move(onRead));
    if (onClose) OnClose.Subscribe(std::move(onClose));
    if (onError) OnError.Subscribe(std::move(onError));

    auto link = std::make_shared<Link>(IoThread::Shared().Context());
    link->owner = this;
    link->host = _host;
    link->port = _port;
    link->sendTimeout = _sendTimeout;
    link->receiveTimeout = _receiveTimeout;
    _client = link;
    _keepAlive = weak_from_this().lock();
    Open().insert(this);
    asio::post(link->strand, [link] { link->Start(); });
}

void Networker::Write(const Bytes& message) {
    if (!IsConnected()) {
        Error("错误，还未链接服务器！无发送数据。");
        return;
    }
    if (message.empty()) return;
    asio::post(_client->strand, [link = _client, message]() mutable { link->Enqueue(std::move(message)); });
}

void Networker::Close() {
    if (!IsConnected()) return;
    auto hold = End();  // this networker may be kept only by its connection
}

void Networker::CloseAll() {
    std::vector<std::shared_ptr<Link>> links;
    std::vector<std::shared_ptr<Networker>> holds;
    const std::set<Networker*> open = Open();
    for (Networker* n : open) {
        if (!n->_client) continue;
        links.push_back(n->_client);
        holds.push_back(n->End());
    }
    for (const auto& link : links)
        link->WaitShut(std::chrono::steady_clock::now() + link->sendTimeout + std::chrono::seconds(1));
    holds.clear();  // a networker kept only by its connection goes now
}

void Networker::Abandon() {
    auto hold = End();
}

std::shared_ptr<Networker> Networker::End() {
    if (!_client) return nullptr;
    OnConnected.Clear();
    OnRead.Clear();
    OnClose.Clear();
    OnError.Clear();
    auto link = _client;
    auto hold = Detach();
    asio::post(link->strand, [link] { link->RequestClose(); });
    return hold;
}

std::size_t Networker::OpenCount() {
    return Open().size();
}

bool Networker::IsConnected() const {
    return _client && _client->connected;
}

void Networker::SetSocketTimeouts(std::chrono::milliseconds send, std::chrono::milliseconds receive) {
    _sendTimeout = send;
    _receiveTimeout = receive;
}

int Networker::NativeHandle() const {
    return _client ? _client->fd.load() : -1;
}
std::size_t Networker::PendingReceiveBytes() const {
    return _client ? _client->pending.load() : 0;
}
bool Networker::ReceivePaused() const {
    return _client && _client->paused.load();
}

std::shared_ptr<Networker> Networker::Detach() {
    if (!_client) return nullptr;
    _client->owner = nullptr;
    _client->connected = false;
    _client.reset();
    Open().erase(this);
    return std::move(_keepAlive);
}

void Networker::Deliver(const std::shared_ptr<Link>& link, int kind, Bytes data, std::string text) {
    const std::shared_ptr<bool> alive = _alive;
    // The self-reference may be dropped below (the connection ends, a handler
    // closes): this object then goes when this call returns, not inside it.
    const std::shared_ptr<Networker> hold = _keepAlive;
    switch (kind) {
        case kConnectFailed:
            (void)Detach();
            if (!OnError.Empty()) OnError(text);
            if (!*alive) return;
            if (!OnConnected.Empty()) {
                OnConnected(false);
                if (!*alive) return;
                OnConnected.Clear();
            }
            OnClose();
            break;
        case kConnected:
            link->connected = true;
            if (!OnConnected.Empty()) {
                OnConnected(true);
                if (!*alive) return;
                OnConnected.Clear();
            }
            break;
        case kData: {
            if (OnRead.Empty()) break;
            std::string message;
            try {
                OnRead(data);
                break;
            } catch (const std::exception& e) {
                message = Format("处理数据异常:\n\t{0}", {e.what()});
            } catch (...) {
                message = Format("处理数据异常:\n\t{0}", {"unknown error"});
            }
            Engine::Console::LogException(message);
            if (*alive && !OnError.Empty()) OnError(message);
            break;
        }
        case kReadErrorLogged:
            Engine::Console::LogException(text);
            [[fallthrough]];
        case kReadError:
        case kWriteError:
            if (!OnError.Empty()) OnError(text);
            break;
        case kClosed:
            (void)Detach();
            OnClose();
            break;
    }
}

void Networker::Error(std::string_view format, std::initializer_list<std::string_view> args) {
    if (OnError.Empty()) return;
    OnError(Format(format, args));
}

std::string Networker::Format(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(format.size() + 32);
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{') {
            std::size_t j = i + 1;
            std::size_t index = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9')
                index = index * 10 + (format[j++] - '0');
            if (j > i + 1 && j < format.size() && format[j] == '}' && index < args.size()) {
                out.append(args.begin()[index]);
                i = j;
                continue;
            }
        }
        out.push_back(format[i]);
    }
    return out;
}

}  // namespace Framework::Network
