// A must update against nginx on loopback, beside curl fetching the same bundles
// one after another in one process (`curl --parallel-max 1 -K list`):
//   - 1,000 bundles of 64 KiB;
//   - one bundle of 256 MiB.
// The client is measured three ways: the real executable (`emberstride run ...
// --until GAME`, frames paced at the app's 30 per second, start-up included), and
// the updater in this process with frames stepped as fast as they go. Printed:
// wall times, the ratios to curl, and the peak memory of each child process.
// The content is generated in a temporary folder each run. No figure is checked.
//
//   build/bench/bench_updater [--quick] [--small|--large] [--no-client] [--repeats N]
//     --quick: 200 small files, 64 MiB; --small / --large: that scenario only;
//     --no-client: curl and the in-process updater only (for profiling).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/core/BuildSettings.h"
#include "api/ui/IDialogPresenter.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "framework/updater/UpdaterManager.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentBuild.h"

namespace fs = std::filesystem;
using TestSupport::ChildProcess;

namespace {

// Times the must update of generated bundles against curl fetching the same files from a local
// nginx. BuildContent turns each Scenario into a served folder and returns the bundle paths curl
// needs. RunCurl and RunExecutable go through RunChild, which takes time, memory and switches from
// the finished child, while RunInProcess steps the updater here and gives only time and success.
// main builds the content, starts the server, then repeats the contenders in turn and prints
// medians. The scenario name ties the parts together: it is the folder, the URL segment and the
// value the command-line filter compares.
struct Scenario {
    std::string name;
    int files;
    std::size_t fileBytes;
};

struct Figures {
    double seconds = 0;
    long maxRssKiB = 0;
    long voluntarySwitches = 0;  // the times the process slept
    bool ok = false;
};

void WriteRandomFile(const fs::path& p, std::size_t size, std::uint32_t seed) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    std::mt19937 rng(seed);
    // Blocks of 65,536 words, or 256 KiB: a 64 KiB file takes a quarter of one, 256 MiB takes
    // 1,024. Random bytes hardly compress, and the fixed seed gives a file the same data in each
    // run.
    std::vector<std::uint32_t> chunk(1 << 16);
    std::size_t left = size;
    while (left > 0) {
        for (auto& w : chunk)
            w = rng();
        std::size_t n = std::min(left, chunk.size() * sizeof(std::uint32_t));
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// Builds the scenario's content into root/<name>; returns the bundle URLs' paths.
std::vector<std::string> BuildContent(const fs::path& root, const Scenario& s) {
    fs::path src = root / (s.name + "-src");
    std::string manifest = "{ \"version\": \"1.0.0\", \"bundles\": [\n";
    for (int i = 0; i < s.files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d", i);
        WriteRandomFile(src / "assets" / name / "data.bin", s.fileBytes, static_cast<std::uint32_t>(i + 1));
        manifest += std::string(i ? ",\n" : "") + "  { \"name\": \"bundles/" + name +
                    ".ab\", \"location\": \"Must\", \"assets\": [\"" + name + "/\"] }";
    }
    manifest += "\n] }\n";
    // The stream is a temporary, closed at the end of this statement, so the manifest is complete
    // on disk before Build reads it.
    std::ofstream(src / "manifest.json") << manifest;
    Tools::Content::BuildOptions o;
    o.source = src;
    o.output = root / s.name;
    o.streamingAssets = root / (s.name + "-streaming");
    o.clean = true;
    auto built = Tools::Content::Build(o);
    std::vector<std::string> paths;
    for (const auto& b : built.bundles)
        paths.push_back("/" + s.name + "/" + built.line.UpdateFolder() + b.info.ABName);
    fs::remove_all(src);
    return paths;
}

Figures RunChild(const std::vector<std::string>& argv, const fs::path& log) {
    ChildProcess child(argv, log);
    int rc = child.Wait(std::chrono::minutes(30));
    Figures f;
    f.seconds = child.Seconds();
    f.maxRssKiB = child.Usage().ru_maxrss;
    f.voluntarySwitches = child.Usage().ru_nvcsw;
    // A failed child still yields its figures; ok is what tells the caller, and the child's output
    // is printed to explain it.
    f.ok = rc == 0;
    if (!f.ok)
        std::fprintf(stderr, "  %s ended with %d; its output:\n%s\n", argv[0].c_str(), rc,
                     child.Output().c_str());
    return f;
}

Figures RunCurl(const fs::path& work, const TestSupport::NginxServer& nginx,
                const std::vector<std::string>& paths) {
    fs::path out = work / "curl-out";
    fs::remove_all(out);
    fs::path list = work / "curl.list";
    {
        // The inner block closes the list before curl opens it. Outputs are numbered by index, so
        // bundles do not overwrite one another.
        std::ofstream l(list);
        for (std::size_t i = 0; i < paths.size(); ++i)
            l << "url = \"" << nginx.Url(paths[i]) << "\"\noutput = \""
              << (out / ("f" + std::to_string(i))).string() << "\"\n";
    }
    // With -f an HTTP error becomes a non-zero exit code, so a missing bundle fails the run
    // instead of being saved as an error page.
    Figures f =
        RunChild({"/usr/bin/curl", "--parallel-max", "1", "--create-dirs", "-s", "-f", "-K", list.string()},
                 work / "curl.log");
    fs::remove_all(out);
    return f;
}

Figures RunExecutable(const fs::path& work, const std::string& contentRoot, const std::string& configUrl) {
    fs::path data = work / "client-data";
    // An empty data folder makes each run start from nothing; files left by an earlier run could
    // make the update shorter.
    fs::remove_all(data);
    Figures f = RunChild(
        {ChildProcess::BinPath("emberstride"), "run", "--data", data.string(), "--content-root", contentRoot,
         "--config-url", configUrl, "--agree", "--until", "GAME", "--seconds", "1800", "--log-level", "warn"},
        work / "client.log");
    fs::remove_all(data);
    return f;
}

// The updater in this process: file list and must step, frames stepped back to back.
Figures RunInProcess(const fs::path& work, const std::string& contentRoot) {
    fs::path data = work / "inproc-data";
    fs::remove_all(data);
    fs::create_directories(data);
    Engine::Application::SetDataPath(data.string());
    Framework::Core::BuildSettings::SetContentRoot(contentRoot);
    Engine::Console::SetMinimumLevel(Engine::LogType::Warning);
    Figures f;
    {
        // The enclosing block destroys the updater and then the runtime before the log level is
        // set again and the data folder is removed.
        Engine::Runtime runtime;
        auto* host = Engine::GameObject::Create("bench")->AddComponent<Engine::MonoBehaviour>();
        // Taken after the runtime and the host exist, so unlike the executable's time this leaves
        // out start-up.
        auto started = std::chrono::steady_clock::now();
        Framework::Updater::UpdaterManager m;
        // Starts a routine and steps frames without pausing until it ends; the 1/30 s passed to
        // Step is simulated time only. A null coroutine or one that carries an error counts as
        // failure.
        auto run = [&](Engine::Routine r) {
            Engine::Coroutine c = host->StartCoroutine(std::move(r));
            while (c && !c.IsDone())
                runtime.Step(1.0f / 30.0f);
            return c && !c.Error();
        };
        // StartMustUpdate is not called when the file list failed; the time up to that point is
        // still recorded.
        f.ok = run(m.UpdateFileInfos()) && run(m.StartMustUpdate());
        f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    Engine::Console::SetMinimumLevel(Engine::LogType::Log);
    fs::remove_all(data);
    return f;
}

// Takes a copy, so the caller's vector keeps its run order. It must not be empty. For an even
// count the result is the upper of the two middle values, so two repeats give the slower run.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, noClient = false;
    int repeats = 3;
    std::string only;
    for (int a = 1; a < argc; ++a) {
        std::string arg = argv[a];
        if (arg == "--quick") {
            quick = true;
        } else if (arg == "--small" || arg == "--large") {
            // Dropping the two dashes leaves exactly the scenario's name for the filter below; if
            // both options are given, the last one wins.
            only = arg.substr(2);
        } else if (arg == "--no-client") {
            noClient = true;
        } else if (arg == "--repeats" && a + 1 < argc) {
            // atoi gives 0 for text that is not a number, which becomes 1 here, as the medians
            // need at least one run. A trailing --repeats without a value ends in the branch
            // below.
            repeats = std::max(1, std::atoi(argv[++a]));
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (!TestSupport::NginxServer::Available()) {
        std::printf("nginx is not installed (%s): nothing measured\n",
                    TestSupport::NginxServer::Binary().c_str());
        return 0;
    }
    std::vector<Scenario> scenarios = {
        {"small", quick ? 200 : 1000, 64 * 1024},
        {"large", 1, quick ? std::size_t(64) << 20 : std::size_t(256) << 20},
    };
    // Filtering comes before the content is built, because paths and scenarios are matched by
    // index from then on.
    if (!only.empty()) std::erase_if(scenarios, [&](const Scenario& s) { return s.name != only; });
    // Declared before the server and so destroyed after it: the folder outlives the nginx that
    // serves from it.
    TestSupport::TempDir work("ember-bench-updater");
    TestSupport::ClosedPort closed;
    const std::string configUrl = closed.Url("/configs/");
    // Nobody presses dialogs here; they would only be logged.
    Framework::UI::DialogPresenter::SetPresenter(nullptr);

    std::printf("building content in %s ...\n", work.Path().c_str());
    std::vector<std::vector<std::string>> paths;
    for (const auto& s : scenarios)
        paths.push_back(BuildContent(work.Path() / "site", s));
    TestSupport::NginxServer nginx(work.Path(), {.root = work.Path() / "site"});
    std::printf("nginx %s serving on %s\n\n", TestSupport::NginxServer::Binary().c_str(),
                nginx.Url("/").c_str());

    // The client's memory with nothing to fetch, for comparison.
    Scenario none{"none", 1, 16};
    // One bundle of 16 bytes, so the client goes through its steps with almost no data. It is
    // added under the site root while nginx is already running.
    auto nonePaths = BuildContent(work.Path() / "site", none);
    Figures idle;
    if (!noClient) idle = RunExecutable(work.Path(), nginx.Url("/none"), configUrl);

    std::printf("%-26s %10s %10s %10s %8s %8s %12s %12s\n", "must update", "curl s", "client s", "in-proc s",
                "client/", "in-proc/", "client peak", "curl peak");
    std::printf("%-26s %10s %10s %10s %8s %8s %12s %12s\n", "", "", "", "", "curl", "curl", "MiB", "MiB");
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const Scenario& s = scenarios[i];
        const std::string root = nginx.Url("/" + s.name);
        std::vector<double> curlT, clientT, inprocT;
        long clientRss = 0, curlRss = 0;
        std::vector<double> clientSwitches, curlSwitches;
        bool ok = true;
        for (int r = 0; r < repeats; ++r) {
            // The contenders take turns inside each repeat, so a change in machine load touches
            // them alike instead of falling on one.
            Figures c = RunCurl(work.Path(), nginx, paths[i]);
            Figures p = RunInProcess(work.Path(), root);
            ok = ok && c.ok && p.ok;
            curlT.push_back(c.seconds);
            inprocT.push_back(p.seconds);
            curlRss = std::max(curlRss, c.maxRssKiB);
            curlSwitches.push_back(static_cast<double>(c.voluntarySwitches));
            // A paced run of many files takes minutes: once is enough for its figure.
            if (!noClient && (r == 0 || clientT.front() < 20)) {
                // Unless the client is switched off, the first repeat gets here through r == 0,
                // which is tested before front() because clientT is still empty then.
                Figures e = RunExecutable(work.Path(), root, configUrl);
                ok = ok && e.ok;
                clientT.push_back(e.seconds);
                clientRss = std::max(clientRss, e.maxRssKiB);
                clientSwitches.push_back(static_cast<double>(e.voluntarySwitches));
            }
        }
        // With --no-client there are no times; a zero keeps Median valid and shows as 0.000 in the
        // row.
        if (clientT.empty()) clientT.push_back(0);
        double cu = Median(curlT), cl = Median(clientT), ip = Median(inprocT);
        char label[64];
        std::snprintf(label, sizeof label, "%d x %s", s.files,
                      s.fileBytes >= (1u << 20) ? (std::to_string(s.fileBytes >> 20) + " MiB").c_str()
                                                : (std::to_string(s.fileBytes >> 10) + " KiB").c_str());
        std::printf("%-26s %10.3f %10.3f %10.3f %8.2f %8.2f %12.1f %12.1f%s\n", label, cu, cl, ip, cl / cu,
                    ip / cu, clientRss / 1024.0, curlRss / 1024.0, ok ? "" : "  (a run failed: see above)");
        if (!clientSwitches.empty())
            std::printf("%-26s voluntary context switches: client %.0f, curl %.0f\n", "",
                        Median(clientSwitches), Median(curlSwitches));
    }
    std::printf(
        "\nclient peak with nothing to fetch: %.1f MiB (%.3f s to \"GAME\"); medians of %d runs (a client\n"
        "run over 20 s is made once); client = the executable from start to \"GAME\" (version check,\n"
        "file list, HEAD + GET per bundle, records), frames at 30/s; in-proc = the same updater steps\n"
        "in this process with frames back to back.\n",
        idle.maxRssKiB / 1024.0, idle.seconds, repeats);
    (void)nonePaths;
    // A failed run is marked in its row and does not change the exit code.
    return 0;
}
