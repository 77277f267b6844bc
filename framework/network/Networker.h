#pragma once
// One TCP connection to the game server, driven by the scripts. It carries raw
// bytes both ways: no framing, no length prefix, no encryption (the scripts do
// that with ByteBuffer and Skynet::Crypt).
//
// All I/O runs on one shared network thread; every callback is raised on the
// main thread through Engine::MainThread, in the order the network thread saw
// things happen. Connect, Write and Close return at once.
//
// Events of one connection, in order:
//   failure to resolve or connect:  OnError, OnConnected(false), OnClose
//   success:                        OnConnected(true), OnRead..., [OnError], OnClose
// OnConnected subscribers are dropped after it fires (once per Connect); the
// other callbacks given to Connect stay subscribed. Close() removes every
// subscriber, so a closed connection reports nothing.
//
// A Networker owned by a std::shared_ptr (as scripts own theirs) keeps itself
// alive from Connect until its connection has ended (connect failure, the peer
// closing, a read or write failure ending the loop) or Close(): dropping the
// last reference meanwhile does not cut the connection, its events still
// arrive. Owned any other way, destroying it closes the connection silently.
// CloseAll() closes every connection still being made or open (at process end);
// Abandon() closes this one whatever its state (its owner's Lua state closes).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace Framework::Network {

using Bytes = std::vector<std::uint8_t>;

class Networker : public std::enable_shared_from_this<Networker> {
public:
    static constexpr std::chrono::milliseconds SEND_TIMEOUT{3000};
    static constexpr std::chrono::milliseconds RECEIVE_TIMEOUT{3000};
    // Received bytes are delivered as arrays of 1 to READ_BUFFER_SIZE bytes in
    // arrival order, with no regard to message boundaries. The socket itself is
    // read SOCKET_READ_SIZE bytes at a time and each read cut into such arrays.
    static constexpr std::size_t READ_BUFFER_SIZE = 1024;
    static constexpr std::size_t SOCKET_READ_SIZE = 64u << 10;
    // Received bytes waiting for the main thread beyond which reading pauses
    // (so a stalled frame loop cannot make the queue grow without bound), and
    // the level at which it resumes.
    static constexpr std::size_t RECEIVE_PAUSE_BYTES = 4u << 20;
    static constexpr std::size_t RECEIVE_RESUME_BYTES = 1u << 20;

    using ConnectedHandler = std::function<void(bool)>;
    using ReadHandler = std::function<void(const Bytes&)>;
    using CloseHandler = std::function<void()>;
    using ErrorHandler = std::function<void(const std::string&)>;

    // Stores the address; nothing is resolved or opened yet.
    Networker(std::string host, int port, ErrorHandler onError = {});
    ~Networker();
    Networker(const Networker&) = delete;
    Networker& operator=(const Networker&) = delete;

    // Adds the callbacks (empty ones are skipped) and starts resolving and
    // connecting. While a connection is being made or is open, a second
    // Connect reports an error instead of opening another.
    void Connect(ConnectedHandler onConnected, ReadHandler onRead, CloseHandler onClose,
                 ErrorHandler onError);
    // Queues all bytes of `message`; writes leave in call order, one at a time.
    // An empty message sends nothing and reports nothing.
    void Write(const Bytes& message);
    // Closes an open connection without further callbacks. Bytes already
    // queued by Write are still sent (for at most SEND_TIMEOUT) before the
    // socket closes. Without an open connection nothing happens.
    void Close();
    bool IsConnected() const;

    // Closes every connection still being made or open, as Close() does (bytes
    // already written are still sent), and waits until their sockets are shut,
    // at most the send time-out per connection. Networkers kept alive only by
    // their connection are then released. Main thread; for process end.
    static void CloseAll();
    // Ends the connection whether it is open or still being made, as Close()
    // does otherwise (no further callbacks, written bytes still sent).
    void Abandon();
    // Connections being made or open now (main thread).
    static std::size_t OpenCount();

    Engine::Event<bool> OnConnected;
    Engine::Event<const Bytes&> OnRead;
    Engine::Event<> OnClose;
    Engine::Event<const std::string&> OnError;

    const std::string& Host() const { return _host; }
    int Port() const { return _port; }

    // Time-outs given to the socket of each new connection (SO_SNDTIMEO and
    // SO_RCVTIMEO). All I/O here is asynchronous, so they never end an idle
    // connection; they bound blocking use of the socket only.
    void SetSocketTimeouts(std::chrono::milliseconds send, std::chrono::milliseconds receive);

    // Diagnostics: the socket of the current connection (-1 without one),
    // received bytes not yet handed to the main thread, and whether reading is
    // paused because of them.
    int NativeHandle() const;
    std::size_t PendingReceiveBytes() const;
    bool ReceivePaused() const;

    // "{0}"-style formatting used for the error texts.
    static std::string Format(std::string_view format, std::initializer_list<std::string_view> args);

    struct Link;  // one connection's state, shared with the network thread

protected:
    // Raises OnError with the formatted message, if anyone listens.
    void Error(std::string_view format, std::initializer_list<std::string_view> args = {});

private:
    friend struct Link;
    void Deliver(const std::shared_ptr<Link>& link, int kind, Bytes data, std::string text);
    // Forgets the connection; returns the self-reference it held, for the
    // caller to drop once it no longer touches this object.
    [[nodiscard]] std::shared_ptr<Networker> Detach();
    // Clears the subscribers, detaches and asks the link to close; returns what
    // Detach returned.
    [[nodiscard]] std::shared_ptr<Networker> End();

    std::string _host;
    int _port;
    std::shared_ptr<Link> _client;
    // Set while _client lives, when this object is owned by a shared_ptr.
    std::shared_ptr<Networker> _keepAlive;
    // Cleared by the destructor: a handler may drop this object while one of
    // its events is being raised.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::chrono::milliseconds _sendTimeout = SEND_TIMEOUT;
    std::chrono::milliseconds _receiveTimeout = RECEIVE_TIMEOUT;
};

}  // namespace Framework::Network
