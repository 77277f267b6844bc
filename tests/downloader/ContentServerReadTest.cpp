// The one-shot reads and the engine requests against the project's own content
// server, serving a real folder on an ephemeral loopback port.
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/web/WebRequest.h"
#include "framework/downloader/HttpHelper.h"
#include "framework/downloader/HttpTools.h"
#include "tests/support/FaultServer.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentServer.h"

using Framework::Downloader::HttpHelper;
using Framework::Downloader::HttpTools;

namespace {

using namespace std::chrono_literals;

// Starts a fresh server over a temporary folder for each test and gathers error lines from the
// console, so a test can assert both the result and what was logged.
class DownloaderContentServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds this, so TearDown has to reset it before the fixture is destroyed.
        Engine::Console::SetSink([this](Engine::LogType type, std::string_view line) {
            if (type == Engine::LogType::Error) errors.emplace_back(line);
        });
        // The file starts with a UTF-8 byte order mark, which the reads must strip while keeping
        // the newline. The literal is split because a hex escape would otherwise swallow the "1"
        // that follows it.
        dir.Write("Version.txt",
                  "\xEF\xBB\xBF"
                  "1.0.7\n");
        dir.Write("game/demo/fileInfos.bytes", bundle);
        // The explicit length keeps the zero byte and the one after it; a plain C string would
        // stop at three characters.
        dir.Write("config/c.t.m.a.bytes", std::string("ACI\0\x01", 5));
        server = std::make_unique<Tools::Content::ContentServer>(dir.Path());
        server->Start();
    }
    void TearDown() override {
        server->Stop();
        Engine::Console::ResetSink();
        EXPECT_EQ(Engine::WebRequest::ActiveCount(), 0u);
    }
    std::string Url(const std::string& path) const { return server->BaseUrl() + path; }

    // Declared before the server so that it is destroyed after it, as the server reads from this
    // folder.
    TestSupport::TempDir dir;
    const std::string bundle = TestSupport::PatternBytes(300000, 21);
    std::unique_ptr<Tools::Content::ContentServer> server;
    std::vector<std::string> errors;
};

TEST_F(DownloaderContentServer, BlockingReads) {
    EXPECT_EQ(HttpTools::HttpReadString(Url("Version.txt"), "GET", ""), "1.0.7\n");
    auto bytes = HttpTools::HttpReadBytes(Url("game/demo/fileInfos.bytes"), "GET", "");
    ASSERT_TRUE(bytes.has_value());
    // A plain comparison keeps a mismatch from printing 300000 bytes.
    EXPECT_TRUE(std::string(bytes->begin(), bytes->end()) == bundle);
    EXPECT_TRUE(errors.empty());

    EXPECT_EQ(HttpTools::HttpReadString(Url("missing.txt"), "GET", ""), std::nullopt);
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 is a prefix test; the gap after "GET," is the empty request body.
    EXPECT_EQ(errors[0].rfind("HttpReadString(" + Url("missing.txt") + ",GET,) ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("404"), std::string::npos) << errors[0];
}

TEST_F(DownloaderContentServer, RoutineReadsThroughFrames) {
    Engine::Runtime runtime;
    auto* host = Engine::GameObject::Create("reader")->AddComponent<Engine::MonoBehaviour>();
    std::string got;
    int code = 0;
    std::vector<std::uint8_t> record;
    auto a =
        host->StartCoroutine(HttpHelper::ReadUrlRoutine(Url("Version.txt"), [&](int k, const std::string& t) {
            code = k;
            got = t;
        }));
    auto b = host->StartCoroutine(HttpHelper::ReadUrlToBytesRoutine(
        Url("config/c.t.m.a.bytes"),
        [&](std::span<const std::uint8_t> s) { record.assign(s.begin(), s.end()); }));
    // Frames run without waiting, so the loop is limited by wall-clock time and not by a frame
    // count.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((!a.IsDone() || !b.IsDone()) && std::chrono::steady_clock::now() < deadline)
        runtime.Step(1.0f / 30.0f);
    ASSERT_TRUE(a.IsDone() && b.IsDone());
    EXPECT_EQ(code, 200);
    EXPECT_EQ(got, "1.0.7\n");
    EXPECT_EQ(record, (std::vector<std::uint8_t>{'A', 'C', 'I', 0, 1}));
}

TEST_F(DownloaderContentServer, HeadAndResumedFileDownload) {
    auto head = Engine::WebRequest::Head(Url("game/demo/fileInfos.bytes"));
    head->SendWebRequest();
    ASSERT_TRUE(Engine::WebRequest::PumpUntilDone(*head));
    EXPECT_EQ(head->GetResponseHeader("Content-Length"), std::to_string(bundle.size()));

    // Half the file is already on disk: the rest comes as a range and is appended.
    TestSupport::TempDir local;
    const auto part = local.Write("fileInfos.bytes.temp", bundle.substr(0, 123456));
    auto get = Engine::WebRequest::Get(Url("game/demo/fileInfos.bytes"));
    // The offset here, the one given to the file handler and the length already on disk must
    // agree, or the joined file would have a gap or an overlap.
    get->SetRequestHeader("Range", "bytes=123456-");
    get->SetDownloadHandler(std::make_unique<Engine::DownloadHandlerFile>(part, 123456));
    get->SendWebRequest();
    ASSERT_TRUE(Engine::WebRequest::PumpUntilDone(*get));
    EXPECT_EQ(get->Result(), Engine::WebRequestResult::Success) << get->Error();
    // 206 shows that the range was honoured; a 200 would carry the whole file.
    EXPECT_EQ(get->ResponseCode(), 206);
    // Counts only this transfer: 300000 - 123456 = 176544 bytes.
    EXPECT_EQ(get->DownloadedBytes(), bundle.size() - 123456);
    EXPECT_TRUE(TestSupport::ReadFileBytes(part) == bundle);
}

}  // namespace
