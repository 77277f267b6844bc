// emberstride-content: builds content, inspects binary records, writes channel
// configuration records and serves a content folder on loopback.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/content/ContentBuild.h"
#include "tools/content/ContentConfig.h"
#include "tools/content/ContentInspect.h"
#include "tools/content/ContentPack.h"
#include "tools/content/ContentServer.h"

namespace {

using namespace Tools::Content;

// Goes to stdout when help is asked for and to stderr after a usage error. The defaults and
// accepted values quoted here are plain text, so they must be changed together with the checks in
// the Run functions.
constexpr const char* kUsage =
    "usage:\n"
    "  emberstride-content build SRC OUT [--game G] [--area A] [--channel C] [--platform P] [--mode M]\n"
    "                                    [--version V] [--streaming-assets DIR] [--clean] [--quiet]\n"
    "      SRC holds manifest.json; the options override the manifest, whose own defaults are\n"
    "      the client's line: --game emberstride --area zh_cn --channel quillmere --platform android\n"
    "      --mode release; --version defaults to the manifest's \"version\" or SRC/server/Version.txt;\n"
    "      --streaming-assets defaults to OUT/StreamingAssets; --clean and --quiet are off by default\n"
    "  emberstride-content inspect FILE [--as list|record|config|bundle]\n"
    "      --as defaults to the kind the first bytes show\n"
    "  emberstride-content config OUT [--from SOURCE.json] --host H --port P --channel C --name N\n"
    "      every field is required unless SOURCE.json gives it\n"
    "  emberstride-content serve DIR [--port P] [--quiet]\n"
    "      --port defaults to 0 (a free port, printed); requests are logged unless --quiet\n"
    "  emberstride-content sproto SCHEMA.sproto OUT.spb\n"
    "      compiles a sproto schema text into the schema binary\n"
    "  emberstride-content pack SRC OUT [--size 2048|4096]\n"
    "      packs the images below SRC onto sheets as the runtime packer does: OUT/dataN.png and\n"
    "      OUT/dataN.json per sheet; --size defaults to 2048\n"
    "  emberstride-content help | COMMAND --help\n";

// Starts at index 2 because argv[1] is the command; main handles a help word in that place itself.
// Any later "--help" counts, even where an option's value would stand.
bool WantsHelp(int argc, char** argv) {
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
    return false;
}

// Does not derive from std::exception, so main can tell a wrong command line (usage text, exit
// code 2) from a command that failed (exit code 1).
struct UsageError {
    std::string message;
};

// Positional arguments and --options of one command. Options listed in `flags`
// take no value; every other option takes the next argument.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    // Splits argv from index `from` on. A repeated option keeps its last value, and the
    // "--port=80" form is rejected, since the whole "port=80" is looked up as a name.
    static Args Parse(int argc, char** argv, int from, std::initializer_list<std::string_view> valued,
                      std::initializer_list<std::string_view> flags) {
        Args a;
        for (int i = from; i < argc; ++i) {
            std::string arg = argv[i];
            // A bare "--" is too short to be an option and "-x" has one dash, so both end up as
            // positional arguments.
            if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
                std::string name = arg.substr(2);
                bool isFlag = false, isValued = false;
                for (auto f : flags)
                    isFlag = isFlag || f == name;
                for (auto v : valued)
                    isValued = isValued || v == name;
                if (isFlag) {
                    a.options[name] = "1";
                } else if (isValued) {
                    if (i + 1 >= argc) throw UsageError{"--" + name + " needs a value"};
                    // The next argument is taken as it stands, even when it begins with dashes:
                    // "--port --quiet" makes "--quiet" the port text, which ParseInteger then
                    // refuses.
                    a.options[name] = argv[++i];
                } else {
                    throw UsageError{"unknown option " + arg};
                }
            } else {
                a.positional.push_back(arg);
            }
        }
        return a;
    }
    std::optional<std::string> Get(const std::string& name) const {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
    bool Has(const std::string& name) const { return options.count(name) > 0; }
};

// The whole text must be one decimal number. "80x" stops before the end, an empty text or a
// leading "+" does not parse, and a value beyond 64 bits gives a range error. Negative numbers
// pass, so callers check their own range.
std::int64_t ParseInteger(const std::string& option, const std::string& text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw UsageError{"--" + option + " needs an integer, not \"" + text + "\""};
    return value;
}

int RunBuild(int argc, char** argv) {
    Args a = Args::Parse(argc, argv, 2,
                         {"game", "area", "channel", "platform", "mode", "version", "streaming-assets"},
                         {"clean", "quiet"});
    if (a.positional.size() != 2) throw UsageError{"build needs SRC and OUT"};
    BuildOptions o;
    o.source = a.positional[0];
    o.output = a.positional[1];
    // An option that was not given arrives as nullopt, which keeps "not set" distinct from an
    // empty text, so the manifest's value can apply.
    o.game = a.Get("game");
    o.area = a.Get("area");
    o.channel = a.Get("channel");
    o.platform = a.Get("platform");
    o.mode = a.Get("mode");
    o.version = a.Get("version");
    if (auto s = a.Get("streaming-assets")) o.streamingAssets = *s;
    o.clean = a.Has("clean");
    if (!a.Has("quiet")) o.progress = [](const std::string& line) { std::cout << line << std::endl; };
    Build(o);
    return 0;
}

int RunInspect(int argc, char** argv) {
    Args a = Args::Parse(argc, argv, 2, {"as"}, {});
    if (a.positional.size() != 1) throw UsageError{"inspect needs one FILE"};
    RecordKind kind = RecordKind::Auto;
    if (auto as = a.Get("as")) {
        auto k = RecordKindFromName(*as);
        // A misspelt kind is a usage error with exit code 2, while a file that cannot be inspected
        // comes back in the result and exits with 1.
        if (!k) throw UsageError{"--as takes list, record, config or bundle"};
        kind = *k;
    }
    InspectResult r = Inspect(a.positional[0], kind);
    if (!r.ok) {
        std::cerr << "emberstride-content inspect: " << r.error << std::endl;
        return 1;
    }
    std::cout << r.json << std::flush;
    return 0;
}

int RunConfig(int argc, char** argv) {
    Args a = Args::Parse(argc, argv, 2, {"from", "host", "port", "channel", "name"}, {});
    if (a.positional.size() != 1) throw UsageError{"config needs one OUT file"};
    ChannelConfigSource s;
    // The file must be loaded first, because it fills the whole source and the options then
    // overwrite single fields. With port 8000 in the file and --port 9000, the record is made from
    // 9000.
    if (auto from = a.Get("from")) s = LoadChannelConfigSource(*from);
    if (auto v = a.Get("host")) s.host = *v;
    if (auto v = a.Get("port")) s.port = ParseInteger("port", *v);
    if (auto v = a.Get("channel")) s.channel = ParseInteger("channel", *v);
    if (auto v = a.Get("name")) s.name = *v;
    // Made before anything is written, so an exception here means WriteChannelConfig is not
    // reached.
    auto info = MakeChannelConfig(s);
    WriteChannelConfig(a.positional[0], info);
    std::cout << "wrote " << a.positional[0] << ": " << info.DebugAll() << std::endl;
    return 0;
}

int RunServe(int argc, char** argv) {
    Args a = Args::Parse(argc, argv, 2, {"port"}, {"quiet"});
    if (a.positional.size() != 1) throw UsageError{"serve needs one DIR"};
    std::uint16_t port = 0;
    if (auto p = a.Get("port")) {
        std::int64_t v = ParseInteger("port", *p);
        // Checked before the cast, which would otherwise wrap: 65536 would turn into 0 and ask for
        // a free port.
        if (v < 0 || v > 65535) throw UsageError{"--port must be 0 to 65535"};
        port = static_cast<std::uint16_t>(v);
    }
    // Block the stop signals in every thread; the main thread waits for them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Must run before server.Start(), because new threads inherit the signal mask of the thread
    // that creates them. A thread started earlier could still take SIGINT and end the process
    // without Stop.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    ContentServer::Options options;
    options.port = port;
    if (!a.Has("quiet")) options.log = [](const std::string& line) { std::cout << line << std::endl; };
    ContentServer server(a.positional[0], options);
    server.Start();
    std::cout << "serving " << a.positional[0] << " on " << server.BaseUrl() << std::endl;

    int signal = 0;
    // Sleeps until one of the two blocked signals is pending. One that came in during start-up has
    // stayed pending and is returned at once. Only these two are in the set, so anything but
    // SIGINT below is SIGTERM.
    sigwait(&stop, &signal);
    server.Stop();
    std::cout << "stopped (" << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
    return 0;
}

int RunSproto(int argc, char** argv) {
    // Both option lists are empty, so anything of the form "--name" is refused as unknown.
    Args a = Args::Parse(argc, argv, 2, {}, {});
    if (a.positional.size() != 2) throw UsageError{"sproto needs SCHEMA and OUT"};
    std::size_t size = CompileSprotoFile(a.positional[0], a.positional[1]);
    std::cout << "wrote " << a.positional[1] << ": " << size << " bytes" << std::endl;
    return 0;
}

int RunPack(int argc, char** argv) {
    Args a = Args::Parse(argc, argv, 2, {"size"}, {});
    if (a.positional.size() != 2) throw UsageError{"pack needs SRC and OUT"};
    PackOptions o;
    o.source = a.positional[0];
    o.output = a.positional[1];
    if (auto s = a.Get("size")) {
        std::int64_t v = ParseInteger("size", *s);
        // Other integers are refused before the narrowing cast, so sheetSize receives one of
        // exactly two values.
        if (v != 2048 && v != 4096) throw UsageError{"--size takes 2048 or 4096"};
        o.sheetSize = static_cast<int>(v);
    }
    PackReport r = Pack(o);
    char line[64];
    // Writes its text into the shared `line` buffer, so it has to be called right before each
    // print. A share of 0.4567 gives "45.7%", 0.0004 gives "under 0.1%", and an exact 0 gives
    // "0.0%".
    auto percent = [&](double share) {
        // A few icons on a big sheet would show as 0.0%.
        if (share > 0 && share < 0.001)
            std::snprintf(line, sizeof line, "under 0.1%%");
        else
            std::snprintf(line, sizeof line, "%.1f%%", share * 100);
    };
    for (const auto& sheet : r.sheets) {
        percent(sheet.occupancy);
        std::cout << "wrote " << sheet.png.string() << ": " << sheet.textures << " images, " << line
                  << " used" << std::endl;
    }
    percent(r.occupancy);
    std::cout << r.textures << " images on " << r.sheets.size() << " sheet(s), " << line << " used"
              << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    // Tested before the command is looked at, so "serve DIR --help" prints the usage without
    // starting a server, and an unknown command followed by --help also exits with 0.
    if (WantsHelp(argc, argv)) {
        std::cout << kUsage;
        return 0;
    }
    try {
        if (command == "build") return RunBuild(argc, argv);
        if (command == "inspect") return RunInspect(argc, argv);
        if (command == "config") return RunConfig(argc, argv);
        if (command == "serve") return RunServe(argc, argv);
        if (command == "sproto") return RunSproto(argc, argv);
        if (command == "pack") return RunPack(argc, argv);
        if (command == "help" || command == "--help" || command == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Thrown inside the try block so that it takes the same path as the usage errors of the
        // commands.
        throw UsageError{"unknown command \"" + command + "\""};
    } catch (const UsageError& e) {
        std::cerr << "emberstride-content: " << e.message << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        // Names the command in front of the message, since errors from loading, building or
        // listening all arrive here.
        std::cerr << "emberstride-content " << command << ": " << e.what() << std::endl;
        return 1;
    }
}
