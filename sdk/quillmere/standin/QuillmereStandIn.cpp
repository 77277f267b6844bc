// Stand-in of the publisher's PC SDK library, built as a shared library with
// the same six exports. It behaves from a small JSON file named by the
// environment variable EMBER_PC_SDK_CONFIG (read at every GameEngine_Init_f):
//
//   { "init": true, "loginParam": "uid=1&ticket=abc", "release": true, "pay": true,
//     "paramSize": 12, "unterminated": false, "log": "/tmp/calls.jsonl" }
//
// "paramSize" overrides the size IGetGameParam_f claims (absurd or negative
// sizes for checks); "unterminated" fills the whole buffer without a NUL.
// Every call appends one JSON line to "log" (or EMBER_PC_SDK_LOG).
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

// C linkage keeps the exported names unmangled, so they can be looked up by name. Default
// visibility keeps them exported even when the library is built with hidden visibility.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The defaults describe a library in which calls succeed and the login text is empty, so a missing
// or unreadable settings file changes nothing.
struct Config {
    bool init = true;
    std::string loginParam;
    bool release = true;
    bool pay = true;
    std::optional<std::int32_t> paramSize;
    bool unterminated = false;
    std::string log;
};

// The mutex guards all the other fields. The flag "initialised" holds the answer of the last
// GameEngine_Init_f; "live" is set by GameEngine_GetInterface_f and cleared by a successful
// release or by any new init.
struct Sdk {
    std::mutex mutex;
    Config config;
    bool initialised = false;
    bool live = false;
    int object = 0;  // its address is the interface handle
};

Sdk& S() {
    static Sdk s;
    return s;
}

// The log path from the environment is applied first, so "log" in the file overrides it and it
// still holds when the file is absent or malformed.
Config ReadConfig() {
    Config c;
    if (const char* log = std::getenv("EMBER_PC_SDK_LOG")) c.log = log;
    const char* path = std::getenv("EMBER_PC_SDK_CONFIG");
    if (!path || !*path) return c;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    rapidjson::Document d;
    // A file that cannot be opened leaves the text empty, which rapidjson reports as a parse
    // error, so it ends in the defaults too.
    d.Parse(ss.str().c_str());
    if (d.HasParseError() || !d.IsObject()) return c;
    // A key that is missing or of another type leaves the default: "init": 0 does not switch init
    // off, only false does.
    auto boolean = [&](const char* k, bool& out) {
        if (auto it = d.FindMember(k); it != d.MemberEnd() && it->value.IsBool()) out = it->value.GetBool();
    };
    auto text = [&](const char* k, std::string& out) {
        if (auto it = d.FindMember(k); it != d.MemberEnd() && it->value.IsString())
            out.assign(it->value.GetString(), it->value.GetStringLength());
    };
    boolean("init", c.init);
    boolean("release", c.release);
    boolean("pay", c.pay);
    boolean("unterminated", c.unterminated);
    text("loginParam", c.loginParam);
    text("log", c.log);
    // The optional keeps "not set" apart from a configured 0, which is a size to claim like any
    // other.
    if (auto it = d.FindMember("paramSize"); it != d.MemberEnd() && it->value.IsInt())
        c.paramSize = it->value.GetInt();
    return c;
}

// Builds one JSON object: the constructor opens it, each chained call adds a field in call order,
// and Write closes it. Write must therefore come last and run once.
class Line {
public:
    explicit Line(const char* call) {
        w.StartObject();
        w.Key("call");
        w.String(call);
    }
    Line& Text(const char* k, const char* v) {
        w.Key(k);
        // A null pointer is logged as JSON null, so the log can tell it from an empty text.
        if (v)
            w.String(v);
        else
            w.Null();
        return *this;
    }
    Line& Int(const char* k, std::int64_t v) {
        w.Key(k);
        w.Int64(v);
        return *this;
    }
    Line& Bool(const char* k, bool v) {
        w.Key(k);
        w.Bool(v);
        return *this;
    }
    // Under the lock.
    void Write(const Config& c) {
        w.EndObject();
        if (c.log.empty()) return;
        // The file is opened in append mode for each line and closed on return, so earlier lines
        // survive and a reader finds this one complete.
        std::ofstream out(c.log, std::ios::app | std::ios::binary);
        out << b.GetString() << "\n";
    }

private:
    rapidjson::StringBuffer b;
    // The writer puts its output into b, so b has to be declared first: it is then constructed
    // before the writer and destroyed after it.
    rapidjson::Writer<rapidjson::StringBuffer> w{b};
};

// The caller must hold the mutex. The address of the object never changes, so "live" is what makes
// a released handle invalid.
bool Valid(void* iface) {
    return S().live && iface == &S().object;
}

}  // namespace

EXPORT std::int32_t GameEngine_Init_f(const char* gameKey, std::int32_t gameType, void* window) {
    Sdk& s = S();
    std::lock_guard lock(s.mutex);
    // Read before the line is written, so this very call is already logged to the file that the
    // new settings name.
    s.config = ReadConfig();
    s.initialised = s.config.init;
    // A new init ends the old handle; GameEngine_GetInterface_f has to be called again, though it
    // will return the same address.
    s.live = false;
    Line("GameEngine_Init_f")
        .Text("gameKey", gameKey)
        .Int("gameType", gameType)
        .Int("window", static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(window)))
        .Bool("result", s.initialised)
        .Write(s.config);
    return s.initialised ? 1 : 0;
}

EXPORT void* GameEngine_GetInterface_f() {
    Sdk& s = S();
    std::lock_guard lock(s.mutex);
    // Without a successful init the caller gets null. After a release, calling this again makes
    // the handle live once more.
    s.live = s.initialised;
    void* h = s.live ? &s.object : nullptr;
    Line("GameEngine_GetInterface_f").Bool("handle", h != nullptr).Write(s.config);
    return h;
}

// The result does not depend on size, so a caller can ask with a null buffer first and allocate
// afterwards. It counts the terminator: "uid=1&ticket=abc" has 16 characters and gives 17.
EXPORT std::int32_t IGetGameParam_f(void* iface, char* buffer, std::int32_t size) {
    Sdk& s = S();
    std::lock_guard lock(s.mutex);
    const bool valid = Valid(iface);
    const std::string& text = s.config.loginParam;
    const std::int32_t needed =
        s.config.paramSize ? *s.config.paramSize : static_cast<std::int32_t>(text.size()) + 1;
    Line("IGetGameParam_f")
        .Bool("validHandle", valid)
        .Bool("buffer", buffer != nullptr)
        .Int("size", size)
        .Write(s.config);
    if (!valid) return 0;
    if (buffer && size > 0) {
        if (s.config.unterminated) {
            std::memset(buffer, 'x', static_cast<std::size_t>(size));
        } else {
            // One byte is kept for the terminator, so a short buffer gets a cut text: size 5
            // receives "uid=" and the NUL.
            std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
            std::memcpy(buffer, text.data(), n);
            buffer[n] = '\0';
        }
    }
    return needed;
}

EXPORT std::int32_t GameEngine_Release_f(void* iface) {
    Sdk& s = S();
    std::lock_guard lock(s.mutex);
    const bool valid = Valid(iface);
    const bool ok = valid && s.config.release;
    // A release refused by the settings leaves the handle live, so later calls with it are still
    // accepted.
    if (ok) s.live = false;
    Line("GameEngine_Release_f").Bool("validHandle", valid).Bool("result", ok).Write(s.config);
    return ok ? 1 : 0;
}

EXPORT std::int32_t BShowIapPayWnd_f(void* iface, const char* chUserID, const char* chSkey,
                                     const char* chAmount) {
    Sdk& s = S();
    std::lock_guard lock(s.mutex);
    const bool valid = Valid(iface);
    // No window is opened: the texts are only logged, and the answer depends on the handle and on
    // "pay".
    const bool ok = valid && s.config.pay;
    Line("BShowIapPayWnd_f")
        .Bool("validHandle", valid)
        .Text("chUserID", chUserID)
        .Text("chSkey", chSkey)
        .Text("chAmount", chAmount)
        .Bool("result", ok)
        .Write(s.config);
    return ok ? 1 : 0;
}

EXPORT std::int32_t BShowMiniPayWnd_f(void* iface, const char* chUserID, const char* chSkey,
                                      const char* chAmount, const char* chRid, const char* chPid,
                                      const char* strExtscp, const char* strPayKey) {
    Sdk& s = S();
    std::lock_guard lock(s.mutex);
    const bool valid = Valid(iface);
    const bool ok = valid && s.config.pay;
    Line("BShowMiniPayWnd_f")
        .Bool("validHandle", valid)
        .Text("chUserID", chUserID)
        .Text("chSkey", chSkey)
        .Text("chAmount", chAmount)
        .Text("chRid", chRid)
        .Text("chPid", chPid)
        .Text("strExtscp", strExtscp)
        .Text("strPayKey", strPayKey)
        .Bool("result", ok)
        .Write(s.config);
    return ok ? 1 : 0;
}
