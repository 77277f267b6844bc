#pragma once
// The small login protocol of the demo game server (docs/demo-login-protocol.md),
// built from Networker and Skynet::Crypt. The game's own client side is written
// in Lua; this C++ side serves tests, benchmarks and tools.
//
// Every message is a frame: a 2-byte big-endian payload length, then the payload.
//   client -> server  DHExchange(clientKey)                          8 bytes
//   server -> client  DHExchange(serverKey) ++ challenge (RandomKey)  16 bytes
//   both              secret = DHSecret(peerPublic, ownKey)
//   client -> server  HMAC64(challenge, secret)                       8 bytes
//   server -> client  DesEncode(secret, "welcome")    (a wrong proof: the server closes instead)
//   then both ways    DesEncode(secret, message); the demo server echoes each message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "framework/network/Networker.h"

namespace Framework::Network {

struct DemoLogin {
    static constexpr std::size_t MAX_PAYLOAD = 65535;
    // Largest message whose DES text still fits one frame.
    static constexpr std::size_t MAX_MESSAGE = 65527;
    static constexpr const char* WELCOME = "welcome";

    // Length prefix + payload; a payload over MAX_PAYLOAD throws std::length_error.
    static Bytes Frame(const Bytes& payload);
};

// Splits a byte stream into frames, whatever the pieces it arrives in.
class DemoFrameReader {
public:
    void Feed(const std::uint8_t* data, std::size_t size);
    void Feed(const Bytes& data) { Feed(data.data(), data.size()); }
    // Takes the next whole frame, if there is one.
    bool Next(Bytes& payload);
    std::size_t Buffered() const { return _buffer.size() - _start; }

private:
    Bytes _buffer;
    std::size_t _start = 0;
};

class DemoLoginClient {
public:
    enum class State { Idle, Connecting, AwaitChallenge, AwaitWelcome, LoggedIn, Ended };

    DemoLoginClient(std::string host, int port);

    // Connects and runs the handshake; events follow on the main thread.
    void Start();
    // Encrypts and sends one message; only once logged in (else std::logic_error).
    void Send(const Bytes& message);
    // Ends the session quietly (no OnEnded).
    void Close();

    State GetState() const { return _state; }
    bool IsLoggedIn() const { return _state == State::LoggedIn; }
    const Bytes& Secret() const { return _secret; }
    Networker& Connection() { return _net; }

    Engine::Event<> OnLoggedIn;
    Engine::Event<const Bytes&> OnMessage;
    // The session is over (not raised by Close): empty text after a normal end
    // of a logged-in session, else what went wrong.
    Engine::Event<const std::string&> OnEnded;

private:
    void Handle(const Bytes& frame);
    void Fail(const std::string& reason);

    Networker _net;
    DemoFrameReader _reader;
    State _state = State::Idle;
    Bytes _key, _secret;
    std::string _lastError;
};

}  // namespace Framework::Network
