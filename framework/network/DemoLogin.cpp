/*
 * Runs the client side of a framed, encrypted login over one Networker. Received bytes go into
 * DemoFrameReader, and each whole frame goes to Handle, which interprets it by the current state:
 * challenge, welcome, then messages. Start must come first, and Send works only after the welcome
 * has been accepted. Failures found in a frame end in Fail, while connection losses end in the
 * close callback.
 */
#include "framework/network/DemoLogin.h"

#include <stdexcept>

#include "framework/network/Crypt.h"

namespace Framework::Network {

using Skynet::Crypt;

Bytes DemoLogin::Frame(const Bytes& payload) {
    if (payload.size() > MAX_PAYLOAD)
        throw std::length_error("frame payload of " + std::to_string(payload.size()) +
                                " bytes (at most 65535)");
    Bytes out;
    out.reserve(payload.size() + 2);
    // High byte first; the casts keep the low 8 bits, so 300 bytes give 0x01, 0x2C.
    out.push_back(std::uint8_t(payload.size() >> 8));
    out.push_back(std::uint8_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void DemoFrameReader::Feed(const std::uint8_t* data, std::size_t size) {
    // Drop what was consumed before growing, so the buffer stays small.
    if (_start > 0 && _start * 2 >= _buffer.size()) {
        // Runs only when at least half is consumed, so it never moves more bytes than it drops:
        // with 300 of 500 consumed, 200 move.
        _buffer.erase(_buffer.begin(), _buffer.begin() + std::ptrdiff_t(_start));
        _start = 0;
    }
    _buffer.insert(_buffer.end(), data, data + size);
}

bool DemoFrameReader::Next(Bytes& payload) {
    if (Buffered() < 2) return false;
    const std::size_t size = (std::size_t(_buffer[_start]) << 8) | _buffer[_start + 1];
    // Nothing is consumed until the whole payload is there, so a later call reads the same prefix
    // again. A zero length yields an empty payload and still returns true.
    if (Buffered() < 2 + size) return false;
    auto first = _buffer.begin() + std::ptrdiff_t(_start + 2);
    payload.assign(first, first + std::ptrdiff_t(size));
    _start += 2 + size;
    if (_start == _buffer.size()) {
        _buffer.clear();
        _start = 0;
    }
    return true;
}

DemoLoginClient::DemoLoginClient(std::string host, int port) : _net(std::move(host), port) {}

void DemoLoginClient::Start() {
    if (_state != State::Idle && _state != State::Ended) throw std::logic_error("login already started");
    _state = State::Connecting;
    _reader = {};
    _secret.clear();
    _lastError.clear();
    _key = Crypt::RandomKey();
    _net.Connect(
        [this](bool ok) {
            if (!ok || _state != State::Connecting) return;  // on failure OnClose follows
            _state = State::AwaitChallenge;
            _net.Write(DemoLogin::Frame(Crypt::DHExchange(_key)));
        },
        [this](const Bytes& data) {
            _reader.Feed(data);
            Bytes frame;
            // One read may complete several frames or none. The state is checked each time because
            // handling a frame can end the session, and the rest must then be ignored.
            while (_state != State::Ended && _reader.Next(frame))
                Handle(frame);
        },
        [this] {
            if (_state == State::Ended) return;
            // A read or write error arrives before the close and fills _lastError, so a session
            // that breaks after login still reports a reason.
            const bool normal = _state == State::LoggedIn && _lastError.empty();
            _state = State::Ended;
            std::string reason = normal ? std::string() : _lastError;
            if (!normal && reason.empty()) reason = "the server closed the connection during the handshake";
            OnEnded(reason);
        },
        [this](const std::string& error) { _lastError = error; });
}

void DemoLoginClient::Handle(const Bytes& frame) {
    try {
        switch (_state) {
            case State::AwaitChallenge: {
                // 8 bytes of server public value followed by the 8-byte challenge.
                if (frame.size() != 16)
                    return Fail("bad challenge frame of " + std::to_string(frame.size()) + " bytes");
                Bytes serverPublic(frame.begin(), frame.begin() + 8);
                Bytes challenge(frame.begin() + 8, frame.end());
                _secret = Crypt::DHSecret(serverPublic, _key);
                _state = State::AwaitWelcome;
                // Proves knowledge of the shared secret without sending it.
                _net.Write(DemoLogin::Frame(Crypt::HMAC64(challenge, _secret)));
                break;
            }
            case State::AwaitWelcome: {
                Bytes plain = Crypt::DesDecode(_secret, frame);
                if (std::string(plain.begin(), plain.end()) != DemoLogin::WELCOME) return Fail("bad welcome");
                _state = State::LoggedIn;
                OnLoggedIn();
                break;
            }
            case State::LoggedIn:
                OnMessage(Crypt::DesDecode(_secret, frame));
                break;
            default:
                return Fail("unexpected frame");
        }
    } catch (const Skynet::CryptError& e) {
        // Undecodable input ends the session here instead of throwing into the network callback.
        Fail(e.what());
    }
}

void DemoLoginClient::Send(const Bytes& message) {
    if (_state != State::LoggedIn) throw std::logic_error("not logged in");
    // DES padding adds 1 to 8 bytes: 65527 becomes 65528, which fits a frame, but 65528 would
    // become 65536.
    if (message.size() > DemoLogin::MAX_MESSAGE)
        throw std::length_error("message of " + std::to_string(message.size()) + " bytes (at most 65527)");
    _net.Write(DemoLogin::Frame(Crypt::DesEncode(_secret, message)));
}

void DemoLoginClient::Close() {
    _net.Close();
    _state = State::Ended;
}

void DemoLoginClient::Fail(const std::string& reason) {
    // Closing first removes the Networker's subscribers, so its close callback cannot report a
    // second end.
    _net.Close();
    _state = State::Ended;
    OnEnded(reason);
}

}  // namespace Framework::Network
