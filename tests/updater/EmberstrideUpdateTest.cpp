// The real executable through the "UPDATE" phase: content built and served by
// the content tool, and nginx with a rate limit for a download that is killed
// (SIGKILL) at several moments and restarted against the same data folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/NginxServer.h"
#include "tests/updater/UpdaterFixture.h"

namespace UpdaterTest {
namespace {

using namespace std::chrono_literals;
using TestSupport::ChildProcess;
using TestSupport::NginxServer;
using TestSupport::PatternBytes;
using TestSupport::ReadFileBytes;

std::vector<std::string> Phases(const std::string& out) {
    std::vector<std::string> phases;
    const std::string key = "EnterProcess:";
    for (std::size_t pos = 0; (pos = out.find(key, pos)) != std::string::npos;) {
        pos += key.size();
        phases.push_back(out.substr(pos, out.find_first_of("\n\x1b<", pos) - pos));
    }
    return phases;
}

class EmberstrideUpdate : public ::testing::Test {
protected:
    fs::path Data() const { return _dir / "data"; }
    fs::path Bundle(const std::string& name) const { return Data() / "AssetBundles" / name; }
    fs::path Record(const std::string& name) const {
        return Data() / "AssetBundles" / (name + "FileInfo.bytes");
    }
    fs::path Temp(const std::string& name) const { return Data() / "AssetBundles" / (name + ".temp"); }

    std::vector<std::string> ClientArgs(const std::string& contentRoot, const std::string& seconds) const {
        return {ChildProcess::BinPath("emberstride"),
                "run",
                "--data",
                Data().string(),
                "--content-root",
                contentRoot,
                "--config-url",
                _closed.Url("/configs/"),
                "--agree",
                "--until",
                "GAME",
                "--seconds",
                seconds};
    }

    // Every record vouches for exactly the list's bytes, every bundle file holds
    // them, and every partial file is a prefix of them.
    void CheckNothingWrong(const Site& site) {
        for (const auto& [name, bytes] : site.bundleBytes) {
            SCOPED_TRACE(name);
            if (fs::exists(Bundle(name))) {
                EXPECT_TRUE(ReadFileBytes(Bundle(name)) == bytes);
            }
            if (fs::exists(Record(name))) {
                EXPECT_TRUE(fs::exists(Bundle(name))) << "a record without its bundle";
                std::string r = ReadFileBytes(Record(name));
                std::vector<std::uint8_t> data(r.begin(), r.end());
                ABFileInfo record;
                std::size_t index = 0;
                ASSERT_TRUE(Framework::Asset::BinaryFileTools::TryGetABfileInfo(data, index, record));
                EXPECT_EQ(record, site.Info(name));
            }
            if (fs::exists(Temp(name))) {
                std::string partial = ReadFileBytes(Temp(name));
                EXPECT_TRUE(partial.size() <= bytes.size() && bytes.compare(0, partial.size(), partial) == 0);
            }
        }
    }

    TestSupport::TempDir _dir{"ember-e2e"};
    TestSupport::ClosedPort _closed;
};

// `emberstride-content serve DIR --port 0`, with the address it prints.
class ContentServe {
public:
    ContentServe(const fs::path& root, const fs::path& log)
        : _child({ChildProcess::BinPath("emberstride-content"), "serve", root.string(), "--port", "0"}, log) {
        std::regex line("serving .* on (http://127\\.0\\.0\\.1:[0-9]+)/");
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline && _child.Running()) {
            std::smatch m;
            std::string out = _child.Output();
            if (std::regex_search(out, m, line)) {
                url = m[1];
                return;
            }
            std::this_thread::sleep_for(2ms);
        }
        throw std::runtime_error("the content server did not start: " + _child.Output());
    }
    ~ContentServe() {
        _child.Signal(SIGTERM);
        _child.Wait(5s);
    }
    std::string url;

private:
    ChildProcess _child;
};

TEST_F(EmberstrideUpdate, WalksIntoTheGameThenFindsEverythingCurrentThenStopsOnAMissingBundle) {
    Site site = BuildSite(_dir.Path() / "content",
                          {{"scripts/base.ab", ABLocationType::Must, 1, PatternBytes(200000, 1)},
                           {"ui/login.ab", ABLocationType::Must, 2, PatternBytes(100000, 2)},
                           {"maps/world.ab", ABLocationType::Default, 3, PatternBytes(1000, 3)}});
    ContentServe serve(site.output, _dir / "serve.log");

    ChildProcess first(ClientArgs(serve.url, "30"), _dir / "first.log");
    ASSERT_EQ(first.Wait(60s), 0) << first.Output();
    std::string out = first.Output();
    EXPECT_EQ(Phases(out), (std::vector<std::string>{"SETAKPDATA", "INIT", "UPDATE", "GAME"})) << out;
    EXPECT_NE(out.find("LodingForm title: 资源更新进度( 2/2 )"), std::string::npos) << out;
    EXPECT_NE(out.find("LodingForm title: 资源更新完成,开始游戏"), std::string::npos) << out;
    EXPECT_NE(out.find("update: done, 2/2 files"), std::string::npos) << out;
    EXPECT_LT(out.find("update: done"), out.find("EnterProcess:GAME"));
    for (const std::string name : {"scripts/base.ab", "ui/login.ab"}) {
        EXPECT_TRUE(ReadFileBytes(Bundle(name)) == site.bundleBytes.at(name)) << name;
        EXPECT_TRUE(fs::exists(Record(name))) << name;
    }
    CheckNothingWrong(site);

    ChildProcess second(ClientArgs(serve.url, "30"), _dir / "second.log");
    ASSERT_EQ(second.Wait(60s), 0) << second.Output();
    out = second.Output();
    EXPECT_EQ(Phases(out).back(), "GAME") << out;
    EXPECT_NE(out.find("资源更新: 0 must"), std::string::npos) << out;
    EXPECT_EQ(out.find("update: "), std::string::npos) << "nothing to show when nothing is fetched\n" << out;

    // A new list whose must bundle is not on the server: the run stops in
    // "UPDATE" with the dialog and never enters the game: a failed run.
    Site next = BuildSite(_dir.Path() / "content",
                          {{"scripts/base.ab", ABLocationType::Must, 1, PatternBytes(200001, 4)},
                           {"ui/login.ab", ABLocationType::Must, 2, PatternBytes(100000, 2)}});
    fs::remove(next.updateFolder / "scripts/base.ab");
    ChildProcess third(ClientArgs(serve.url, "2"), _dir / "third.log");
    EXPECT_EQ(third.Wait(60s), 4) << third.Output();
    out = third.Output();
    EXPECT_EQ(Phases(out), (std::vector<std::string>{"SETAKPDATA", "INIT", "UPDATE"})) << out;
    EXPECT_NE(out.find("[Dialog] 提示: 下载失败，请重启后重试！"), std::string::npos) << out;
    EXPECT_NE(out.find("update: stopped at 0/1 files"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(Record("scripts/base.ab"))) << "the old record went with the new list";
    EXPECT_TRUE(fs::exists(Record("ui/login.ab")));

    // The same failure answered like a player: the dialog box's button is
    // clicked through the event system, and the app quits at once.
    std::vector<std::string> pressing = ClientArgs(serve.url, "30");
    pressing.push_back("--press");
    pressing.push_back("确定");
    ChildProcess fourth(pressing, _dir / "fourth.log");
    int status = fourth.Wait(60s);
    out = fourth.Output();
    EXPECT_NE(status, 3) << "quit by the button, not by the time limit\n" << out;
    EXPECT_NE(out.find("[Dialog] 提示: 下载失败，请重启后重试！"), std::string::npos) << out;
    EXPECT_NE(out.find("emberstride: pressing \"确定\" (--press)"), std::string::npos) << out;
    EXPECT_NE(out.find("emberstride: the app quit"), std::string::npos) << out;
    EXPECT_EQ(Phases(out).back(), "UPDATE") << out;
}

TEST_F(EmberstrideUpdate, KilledAtSeveralMomentsAndRestartedFinishesWithIdenticalBundles) {
    if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::Binary() << " is missing";
    constexpr std::size_t MiB = 1024 * 1024;
    Site site =
        BuildSite(_dir.Path() / "content", {{"a.ab", ABLocationType::Must, 1, PatternBytes(3 * MiB, 1)},
                                            {"b.ab", ABLocationType::Must, 2, PatternBytes(3 * MiB, 2)},
                                            {"c.ab", ABLocationType::Must, 3, PatternBytes(3 * MiB, 3)},
                                            {"d.ab", ABLocationType::Default, 4, PatternBytes(MiB, 4)}});
    // About 1.5 s for the three must bundles: time to be caught mid-transfer.
    NginxServer nginx(_dir.Path(), {.root = site.output,
                                    .limitRate = "6m",
                                    .accessLogFormat = "$request_method $uri $status range=$http_range"});

    auto size = [](const fs::path& p) -> std::size_t {
        std::error_code ec;
        auto n = fs::file_size(p, ec);
        return ec ? 0 : static_cast<std::size_t>(n);
    };
    struct Moment {
        const char* what;
        std::function<bool()> reached;
    };
    std::vector<Moment> moments = {
        {"early in the first bundle", [&] { return size(Temp("a.ab")) > 0; }},
        // Records wait for the barrier at the end of the must step: a bundle
        // renamed into place has none until then, and is fetched again.
        {"the first bundle renamed into place, before the barrier that would give it a record",
         [&] { return fs::exists(Bundle("a.ab")) && !fs::exists(Record("a.ab")); }},
        {"the first bundle in place, the second under way",
         [&] { return fs::exists(Bundle("a.ab")) && size(Temp("b.ab")) > MiB; }},
        {"just after the second bundle moved into place", [&] { return fs::exists(Bundle("b.ab")); }},
        {"the last bundle more than half there", [&] { return size(Temp("c.ab")) > 3 * MiB / 2; }},
    };
    int run = 0;
    // What each restart must ask for: the bundle and the length its partial file held.
    std::vector<std::string> expectedRanges;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        ChildProcess client(ClientArgs(nginx.Url(""), "60"), _dir / ("run" + std::to_string(++run) + ".log"));
        auto deadline = std::chrono::steady_clock::now() + 30s;
        bool reached = false;
        while (std::chrono::steady_clock::now() < deadline && client.Running()) {
            if ((reached = m.reached())) break;
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(reached) << "never reached; the client said:\n" << client.Output();
        client.Signal(SIGKILL);
        EXPECT_EQ(client.Wait(10s), 128 + SIGKILL);
        CheckNothingWrong(site);
        // A partial file killed when it already held every byte is checked
        // and moved into place at the restart, with nothing left to ask for.
        for (const std::string name : {"a.ab", "b.ab", "c.ab"})
            if (std::size_t held = size(Temp(name)); held > 0 && held < site.bundleBytes.at(name).size())
                expectedRanges.push_back("GET " + site.urlPrefix + name +
                                         " 206 range=bytes=" + std::to_string(held) + "-\n");
    }
    ChildProcess last(ClientArgs(nginx.Url(""), "60"), _dir / "last.log");
    ASSERT_EQ(last.Wait(60s), 0) << last.Output();
    EXPECT_EQ(Phases(last.Output()).back(), "GAME");
    for (const std::string name : {"a.ab", "b.ab", "c.ab"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadFileBytes(Bundle(name)) == site.bundleBytes.at(name));
        EXPECT_TRUE(fs::exists(Record(name)));
        EXPECT_FALSE(fs::exists(Temp(name)));
    }
    CheckNothingWrong(site);
    // Each restart that found a partial file continued it from its length.
    std::string log = nginx.AccessLog();
    EXPECT_GE(expectedRanges.size(), 3u) << log;
    for (const auto& line : expectedRanges)
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

}  // namespace
}  // namespace UpdaterTest
