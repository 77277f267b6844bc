// Debian's nginx as the content server: its generated configuration stays in the
// test's folder, it serves ranges, and the updater's full and resumed updates
// work against it as against our own servers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "framework/downloader/HttpTools.h"
#include "framework/updater/UpdaterManager.h"
#include "tests/support/NginxServer.h"
#include "tests/updater/UpdaterFixture.h"

namespace UpdaterTest {
namespace {

using Framework::Downloader::HttpTools;
using Framework::Updater::UpdaterManager;
using TestSupport::NginxOptions;
using TestSupport::NginxServer;
using TestSupport::PatternBytes;
using TestSupport::ReadFileBytes;

// The first tests look at NginxServer alone, its generated text and then a running process; the
// later ones put the updater in front of it. StartSite builds the content, starts nginx on it and
// points the content root at its address, and has to run before a manager fetches the list. The
// access log then tells which requests were really made. The check for nginx is a macro because
// GTEST_SKIP returns from the function it stands in, and it comes before anything that starts the
// server.
#define REQUIRE_NGINX()                                     \
    if (!NginxServer::Available())                          \
    GTEST_SKIP() << NginxServer::Binary() << " is missing " \
                 << "(./dev test installs Debian's nginx)"

// Only the text is generated here and nothing is started, so this test needs no installed nginx
// and port 12345 need not be free.
TEST(NginxServer, GeneratedConfigurationKeepsEveryPathInsideTheTestFolder) {
    TestSupport::TempDir dir("ember-nginx");
    fs::create_directories(dir / "root");
    NginxOptions o{.root = dir / "root", .limitRate = "2m"};
    std::string config = NginxServer::MakeConfig(dir / "nginx", o, 12345);
    // Every quoted string in the configuration is taken for a path; group 1 is the text without
    // its quotes.
    std::regex quoted("\"([^\"]*)\"");
    int paths = 0;
    for (auto it = std::sregex_iterator(config.begin(), config.end(), quoted); it != std::sregex_iterator();
         ++it) {
        std::string p = (*it)[1];
        // The count guards the loop itself: with no match at all it would pass without checking
        // anything.
        ++paths;
        // rfind with position 0 is a "starts with" test. The slash at the end keeps out a
        // neighbour such as "/tmp/ab/x" when the folder is "/tmp/a".
        EXPECT_EQ(p.rfind(dir.Path().string() + "/", 0), 0u) << p;
    }
    // pid, lock, error log, access log, five temporary folders and the root.
    EXPECT_EQ(paths, 10);
    EXPECT_NE(config.find("listen 127.0.0.1:12345;"), std::string::npos);
    EXPECT_NE(config.find("limit_rate 2m;"), std::string::npos);
    // nginx uses the user directive only when its master process runs as root, so the line must be
    // there exactly in that case.
    EXPECT_EQ(config.find("user root;") != std::string::npos, ::geteuid() == 0);
    EXPECT_EQ(config.find("include"), std::string::npos) << "nothing read from /etc";
    // A quote inside the path would end the quoted string early and turn the rest into
    // configuration text, so such a path has to be refused.
    EXPECT_THROW(NginxServer::MakeConfig(dir / "nginx", {.root = dir / "a\"b"}, 1), std::runtime_error);
}

TEST(NginxServer, ServesFilesAndRangesThenStops) {
    REQUIRE_NGINX();
    TestSupport::TempDir dir("ember-nginx");
    const std::string bytes = PatternBytes(100000, 3);
    dir.Write("root/files/x.bin", bytes);
    NginxServer nginx(dir.Path(), {.root = dir / "root"});
    ASSERT_TRUE(nginx.Running());
    auto got = HttpTools::HttpReadBytes(nginx.Url("/files/x.bin"));
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(std::string(got->begin(), got->end()) == bytes);
    EXPECT_EQ(HttpTools::HttpReadBytes(nginx.Url("/files/missing.bin")), std::nullopt);
    // The log gives the status and then the number of body bytes sent, so this also shows that the
    // whole file went out.
    EXPECT_NE(nginx.AccessLog().find("\"GET /files/x.bin HTTP/1.1\" 200 100000"), std::string::npos)
        << nginx.AccessLog();
    // The URL is taken while the server runs, so that the request after Stop goes to the address
    // that answered before.
    std::string url = nginx.Url("/files/x.bin");
    nginx.Stop();
    EXPECT_FALSE(nginx.Running());
    // The request below is meant to fail, so console output is dropped meanwhile. The sink is
    // shared by the whole process and has to be reset afterwards.
    Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
    EXPECT_EQ(HttpTools::HttpReadBytes(url), std::nullopt) << "stopped";
    Engine::Console::ResetSink();
    // Nothing was written outside the work folder's nginx state folder.
    EXPECT_TRUE(fs::exists(dir / "nginx" / "error.log"));
    // A master process that was killed would leave its pid file behind, so its absence shows an
    // orderly exit.
    EXPECT_FALSE(fs::exists(dir / "nginx" / "nginx.pid")) << "removed by nginx on exit";
}

class NginxUpdateTest : public UpdaterFixture {
protected:
    // The order matters: nginx needs the finished output folder as its root, and its address can
    // be asked for only once the server object exists.
    void StartSite(const std::vector<BundleDef>& bundles) {
        _site = BuildSite(_dir.Path() / "content", bundles);
        _nginx = std::make_unique<NginxServer>(_dir.Path(), NginxOptions{.root = _site.output});
        Framework::Core::BuildSettings::SetContentRoot(_nginx->Url(""));
    }
    Site _site;
    std::unique_ptr<NginxServer> _nginx;
};

TEST_F(NginxUpdateTest, FullUpdateThenNothingToDo) {
    REQUIRE_NGINX();
    StartSite({{"scripts/base.ab", ABLocationType::Must, 1, PatternBytes(300000, 1)},
               {"ui/login.ab", ABLocationType::Must, 2, PatternBytes(120000, 2)},
               {"maps/world.ab", ABLocationType::Default, 0, PatternBytes(200000, 3)}});
    {
        // The block ends the first manager before the second one is made, so the second start has
        // only the files on disk to go by.
        UpdaterManager m;
        ASSERT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
        ASSERT_EQ(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
        RunToEnd(m.StartDefaultUpdate());
        // The end of StartDefaultUpdate does not mean that the default bundles have arrived, so
        // the test keeps stepping until their queue has stopped.
        ASSERT_TRUE(StepUntil([&] { return !m.DefaultQueue()->IsRunning(); }));
    }
    for (const auto& [name, bytes] : _site.bundleBytes) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadFileBytes(BundlePath(name)) == bytes);
        ABFileInfo record;
        ASSERT_TRUE(ReadRecord(name, record));
        EXPECT_EQ(record, _site.Info(name));
    }
    // A second start finds everything current.
    std::string before = _nginx->AccessLog();
    UpdaterManager again;
    ASSERT_EQ(ErrorOf(RunToEnd(again.UpdateFileInfos())), "");
    EXPECT_EQ(again.MustQueue()->TotalCount(), 0);
    EXPECT_EQ(again.DefaultQueue()->TotalCount(), 0);
    // The log only grows, so cutting off its earlier length leaves the requests of the second
    // start. Those for the list are allowed; ".ab " with the space matches the end of a bundle's
    // path in a request line.
    std::string after = _nginx->AccessLog().substr(before.size());
    EXPECT_EQ(after.find(".ab "), std::string::npos) << after;
}

TEST_F(NginxUpdateTest, ResumesAPartialDownloadWithARange) {
    REQUIRE_NGINX();
    StartSite({{"big.ab", ABLocationType::Must, 0, PatternBytes(900000, 7)}});
    const std::string& bytes = _site.bundleBytes.at("big.ab");
    // 300000 of the 900000 bytes are in place before the update starts, which leaves 600000 to
    // fetch.
    const std::size_t held = bytes.size() / 3;
    _dir.Write(fs::relative(TempPath("big.ab"), _dir.Path()).string(), bytes.substr(0, held));

    UpdaterManager m;
    ASSERT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    ASSERT_EQ(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
    EXPECT_TRUE(ReadFileBytes(BundlePath("big.ab")) == bytes);
    EXPECT_FALSE(fs::exists(TempPath("big.ab")));
    // nginx answered the resumed request with the rest only.
    std::string log = _nginx->AccessLog();
    // The expected text ends in "206 600000": a partial answer with just the missing bytes. A full
    // download would show 200 and 900000.
    std::string expect = "big.ab HTTP/1.1\" 206 " + std::to_string(bytes.size() - held);
    EXPECT_NE(log.find(expect), std::string::npos) << log;
    // The queue counts what came over the network, so the 300000 bytes held before are not in it.
    EXPECT_EQ(m.MustQueue()->ReceivedBytes(), static_cast<std::int64_t>(bytes.size() - held));
}

}  // namespace
}  // namespace UpdaterTest
