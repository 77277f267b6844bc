/*
 * Turns the command line into a RunOptions and a JSON scene file into SceneFields, refusing bad
 * input with an exception whose text names the option, file or field at fault. ParseRunOptions
 * walks the arguments once and passes numbers through two strict helpers that accept a value only
 * if it is consumed whole. LoadScene reads the file's bytes and hands them to ParseScene, which
 * lays the fields it finds over the ones the caller gave. Bad options throw std::invalid_argument
 * and scene trouble throws std::runtime_error, so a caller can tell the two apart. No state is
 * kept between calls.
 */
#include "app/AppOptions.h"

#include "api/core/BuildSettings.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Emberstride {

namespace {

// The name is only used in the message. Leading spaces and a plus sign are refused too, because
// from_chars does not skip them.
long ParseCount(const std::string& name, const std::string& v) {
    long n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // All three tests are needed: ec catches empty text and numbers too big for a long, the end
    // pointer catches trailing characters ("12x" parses as 12 but stops at the x), and the last
    // catches "-3".
    if (ec != std::errc() || p != v.data() + v.size() || n < 0)
        throw std::invalid_argument(name + " needs a whole number of 0 or more, not \"" + v + "\"");
    return n;
}

// from_chars ignores the locale, so the decimal separator is a point on every machine: "1.5" gives
// 1.5, while "1,5" stops at the comma and is refused.
double ParseSeconds(const std::string& name, const std::string& v) {
    double d = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    // Written as !(d >= 0) rather than d < 0 because from_chars also reads "nan", and NaN compares
    // false both ways; this form refuses it.
    if (ec != std::errc() || p != v.data() + v.size() || !(d >= 0))
        throw std::invalid_argument(name + " needs a number of seconds of 0 or more, not \"" + v + "\"");
    return d;
}

}  // namespace

// The EMBER_ names pasted between the literals must be string literals themselves, since the
// compiler joins them. The report URL is the exception: it is tested at run time, so that an empty
// one prints as "none". The option names, phases and channel ids in this text are not tied to the
// checks in ParseRunOptions, so change both together.
std::string Usage() {
    return "usage: emberstride run [--data DIR] [--builtin DIR] [--scene FILE] [--content-root URL]\n"
           "                       [--config-url URL] [--report-url URL] [--app-version V] [--agree] "
           "[--press TEXT]...\n"
           "                       [--frames N] [--seconds S] [--until SETAKPDATA|INIT|UPDATE|GAME]\n"
           "                       [--log-level debug|info|warn|error] [--load-prefab NAME]\n"
           "                       [--channel 0|6|7|8] [--sdk-script FILE] [--pc-sdk PATH]\n"
           "                       [--analytics-log FILE] [--audio-out FILE.wav]\n"
           "                       [--snapshot FILE.png [--snapshot-at PHASE|SECONDS]]... [--scripts DIR]\n"
           "                       [--console]\n"
           "  --data DIR           the writable data folder (default: $XDG_DATA_HOME/emberstride or\n"
           "                       ~/.local/share/emberstride)\n"
           "  --builtin DIR        the built-in content (default: the builtin folder beside the executable)\n"
           "  --scene FILE         a JSON object of the entry component's fields (default: _startScriptName\n"
           "                       main, _channelName quillmere, _target android, _mode release, _area "
           "zh_cn)\n"
           "  --content-root URL   the content server (default: " EMBER_CONTENT_ROOT
           ")\n"
           "  --config-url URL     where channel configurations are (default: " EMBER_CONFIG_URL
           ")\n"
           "  --report-url URL     where reports go (default: " +
           std::string(*EMBER_REPORT_URL ? EMBER_REPORT_URL : "none") +
           ")\n"
           "  --app-version V      the installed app version (default: " EMBER_APP_VERSION
           ")\n"
           "  --agree              accept the user agreement as the player would (default: wait)\n"
           "  --frames N, --seconds S  stop after N frames or S seconds (default: run until stopped)\n"
           "  --until PHASE        stop once PHASE is entered; the limit before it is a failure\n"
           "  --log-level LEVEL    the lowest level shown (default: info)\n"
           "  --load-prefab NAME   instantiate and describe a template once the game phase begins\n"
           "  --channel ID         the channel id over the compiled one: 0, 6, 7 or 8\n"
           "  --sdk-script FILE    the channel hub stand-in's answers (channels 6 and 8)\n"
           "  --pc-sdk PATH        the PC SDK library (default: QuillmereGameEngine.so beside the "
           "executable)\n"
           "  --analytics-log FILE write analytics events as JSON lines to FILE\n"
           "  --audio-out FILE.wav write the whole run's mix (48 kHz stereo)\n"
           "  --snapshot FILE.png  write a picture of the screen (repeatable); --snapshot-at PHASE|SECONDS\n"
           "                       after it says when (default: the end of the run)\n"
           "  --press TEXT         click the button captioned TEXT when it appears (repeatable)\n"
           "  --scripts DIR        development: modules resolve from the script files in DIR (laid out as\n"
           "                       the content's scripts folder: game/ui/Login.lua) before the script\n"
           "                       bundles; edit a file and start again, no content build (default: off)\n"
           "  --console            show the in-game log console over the lower half of the screen from\n"
           "                       the start (it shows in snapshots; clicks pass through it)\n"
           "exit status: 0 done, 2 bad options, 3 the limit came before --until, 4 the run failed\n"
           "(a phase failed, a dialog that stops the game was shown, or the channel SDK did not start)\n"
           "emberstride test DIR [--junit FILE] [--filter PATTERN]: runs the Lua tests in DIR on the\n"
           "booted client (emberstride test --help)\n";
}

// The arguments must begin after the command word, since anything that is not a known option
// throws. Options are handled left to right and the first bad one ends the parse. A repeated
// option overwrites its earlier value, except --press and --snapshot, which collect.
RunOptions ParseRunOptions(const std::vector<std::string>& args) {
    RunOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            // Takes the next argument whatever it looks like, so "--press --agree" means a button
            // captioned "--agree". Advancing i here makes the loop skip the value. The reference a
            // stays bound to the option's own element, so messages name the option even after i
            // has moved.
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        // An empty path would silently mean the default folder: refused.
        auto path = [&]() -> std::string {
            std::string v = value();
            if (v.empty()) throw std::invalid_argument(a + " needs a path, not an empty text");
            return v;
        };
        if (a == "--data") {
            o.dataDir = path();
        } else if (a == "--builtin") {
            o.builtinDir = path();
        } else if (a == "--scene") {
            o.scenePath = path();
        } else if (a == "--content-root") {
            o.contentRoot = value();
        } else if (a == "--config-url") {
            o.configUrl = value();
        } else if (a == "--report-url") {
            o.reportUrl = value();
        } else if (a == "--app-version") {
            o.appVersion = value();
        } else if (a == "--agree") {
            o.agree = true;
        } else if (a == "--press") {
            o.press.push_back(value());
        } else if (a == "--frames") {
            o.frames = ParseCount(a, value());
        } else if (a == "--seconds") {
            o.seconds = ParseSeconds(a, value());
        } else if (a == "--until") {
            std::string p = value();
            // Matched exactly, case included: "game" is refused.
            static const std::set<std::string> phases = {"SETAKPDATA", "INIT", "UPDATE", "GAME"};
            if (!phases.count(p))
                throw std::invalid_argument("--until needs one of SETAKPDATA, INIT, UPDATE, GAME, not \"" +
                                            p + "\"");
            o.until = p;
        } else if (a == "--log-level") {
            std::string l = value();
            if (l != "debug" && l != "info" && l != "warn" && l != "error")
                throw std::invalid_argument("--log-level needs debug, info, warn or error, not \"" + l +
                                            "\"");
            o.logLevel = l;
        } else if (a == "--load-prefab") {
            o.loadPrefab = value();
        } else if (a == "--channel") {
            std::string c = value();
            if (c != "0" && c != "6" && c != "7" && c != "8")
                throw std::invalid_argument("--channel needs 0, 6, 7 or 8, not \"" + c + "\"");
            // The check above leaves a single digit, so stoi cannot throw here.
            o.channel = std::stoi(c);
        } else if (a == "--sdk-script") {
            o.sdkScript = value();
        } else if (a == "--pc-sdk") {
            o.pcSdk = value();
        } else if (a == "--analytics-log") {
            o.analyticsLog = value();
        } else if (a == "--audio-out") {
            o.audioOut = value();
        } else if (a == "--scripts") {
            o.scriptsDir = path();
        } else if (a == "--console") {
            o.console = true;
        } else if (a == "--snapshot") {
            // Both optionals start empty, which stands for the default moment, the end of the run.
            // A following --snapshot-at fills one of them.
            o.snapshots.push_back({value(), std::nullopt, std::nullopt});
        } else if (a == "--snapshot-at") {
            std::string at = value();
            // The time belongs to the latest --snapshot: in "--snapshot a.png --snapshot-at GAME
            // --snapshot b.png", a.png gets GAME and b.png keeps the default.
            if (o.snapshots.empty())
                throw std::invalid_argument("--snapshot-at needs a --snapshot before it");
            auto& snap = o.snapshots.back();
            // Keeps the rule that a snapshot has a phase or a time, not both.
            if (snap.phase || snap.seconds)
                throw std::invalid_argument("--snapshot-at given twice for one --snapshot");
            static const std::set<std::string> phases = {"SETAKPDATA", "INIT", "UPDATE", "GAME"};
            // Phase names are tried first, then anything starting with a digit or a point counts
            // as a time: ".5" gives 0.5, and "5x" is refused inside ParseSeconds. "-1" or a
            // misspelt phase reaches the last branch, whose message lists both forms. The cast is
            // needed because isdigit is undefined for negative char values.
            if (phases.count(at))
                snap.phase = at;
            else if (!at.empty() && (std::isdigit(static_cast<unsigned char>(at[0])) || at[0] == '.'))
                snap.seconds = ParseSeconds(a, at);
            else
                throw std::invalid_argument(
                    "--snapshot-at needs SETAKPDATA, INIT, UPDATE, GAME or a number of seconds, not \"" + at +
                    "\"");
        } else {
            throw std::invalid_argument("unknown option \"" + a + "\"");
        }
    }
    return o;
}

// The fields passed in are the defaults; those the file does not mention come back unchanged.
SceneFields LoadScene(const std::string& path, SceneFields fields) {
    std::error_code ec;
    // Opening a folder as a stream can succeed on some platforms and then yield no text, which
    // would be reported as bad JSON. The error_code overload does not throw; a missing path gives
    // false and fails at the open below.
    if (std::filesystem::is_directory(path, ec))
        throw std::runtime_error("scene file " + path + " is a folder, not a file");
    // Binary mode keeps the bytes as they are, so the offset in a JSON error matches the position
    // in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read scene file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseScene(ss.str(), path, std::move(fields));
}

namespace {

// A key from the file as it may stand in a one-line message: control bytes escaped.
std::string PrintableKey(const std::string& key) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : key) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative, pass the test for
        // control bytes and index kHex out of range. With it they are copied as they are, so
        // non-English keys stay readable.
        auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            // High digit first: a tab, 0x09, becomes \x09.
            out += kHex[u >> 4];
            out += kHex[u & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The path serves only for messages; nothing is read from disk here. Keys are applied in file
// order, so a duplicate key's last value wins. Any error throws before a result is returned, so no
// half-filled fields come back.
SceneFields ParseScene(const std::string& text, const std::string& path, SceneFields fields) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError())
        throw std::runtime_error("scene file " + path + " is not valid JSON (offset " +
                                 std::to_string(doc.GetErrorOffset()) + ": " +
                                 rapidjson::GetParseError_En(doc.GetParseError()) + ")");
    if (!doc.IsObject()) throw std::runtime_error("scene file " + path + " must hold one JSON object");
    for (auto& m : doc.GetObject()) {
        // Built with the explicit length, so a key containing an escaped zero character is
        // compared whole and cannot pass for a shorter known name.
        std::string key(m.name.GetString(), m.name.GetStringLength());
        // Within the loop this hides the text parameter, which has already been parsed. The type
        // is checked first because rapidjson's GetString requires a string value.
        auto text = [&](std::string& out) {
            if (!m.value.IsString())
                throw std::runtime_error("scene file " + path + ": \"" + key + "\" must be a string");
            out.assign(m.value.GetString(), m.value.GetStringLength());
        };
        if (key == "_startScriptName")
            text(fields.startScriptName);
        else if (key == "_channelName")
            text(fields.channelName);
        else if (key == "_target")
            text(fields.target);
        else if (key == "_mode")
            text(fields.mode);
        else if (key == "_area")
            text(fields.area);
        else if (key == "_isNewWelfare") {
            // Only a JSON true or false will do; 1 and "true" are refused.
            if (!m.value.IsBool())
                throw std::runtime_error("scene file " + path + ": \"_isNewWelfare\" must be true or false");
            fields.isNewWelfare = m.value.GetBool();
        } else {
            // Refusing unknown keys makes a misspelling such as "_Mode" show up instead of quietly
            // leaving the default. This is the one message that prints a key of the file's own
            // choosing, hence the escaping.
            throw std::runtime_error("scene file " + path + ": unknown field \"" + PrintableKey(key) + "\"");
        }
    }
    return fields;
}

}  // namespace Emberstride
