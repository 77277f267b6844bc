// The routine-driven downloaders: attempts and pauses in game time, states and
// events, the temporary file of the file kind, the HEAD query and pooling.
#include "engine/core/Time.h"
#include "framework/downloader/EngineWebDownloaders.h"
#include "tests/downloader/DownloadFixture.h"
#include "tests/support/ClosedPort.h"

using Framework::Downloader::DecodeText;
using Framework::Downloader::DownloaderHelper;
using Framework::Downloader::DownloaderState;
using Framework::Downloader::IDownloader;
using Framework::Downloader::IFileDownloader;
using Framework::Downloader::TextEncoding;
using TestSupport::Fault;
using TestSupport::PatternBytes;
using TestSupport::ReadFileBytes;

using DownloadTest::SameBytes;

namespace {

namespace fs = std::filesystem;

// What a downloader reported, with the game time of each state change.
struct Trace {
    std::vector<DownloaderState> states;
    std::vector<float> stateTimes;
    std::vector<float> progress;
    int overs = 0;
    float overTime = -1;
    // The handlers hold the address of this Trace, so it has to stay in place for as long as the
    // downloader can raise events. Attach it before the routine starts, or the first state change
    // may be missed.
    void Attach(IDownloader& d) {
        d.OnStateChange().Subscribe([this](IDownloader&, DownloaderState s) {
            states.push_back(s);
            stateTimes.push_back(Engine::Time::GetTime());
        });
        d.OnProgressChange().Subscribe([this](IDownloader&, float p) { progress.push_back(p); });
        d.OnDownOver().Subscribe([this](IDownloader&) {
            ++overs;
            overTime = Engine::Time::GetTime();
        });
    }
};

class EngineDownloaderTest : public DownloadTest::DownloadFixture {
protected:
    // The base SetUp runs first because it creates the host that every routine here is started on.
    // The served file is 50000 bytes long, the number the length checks below rely on.
    void SetUp() override {
        DownloadFixture::SetUp();
        source = PatternBytes(50000, 3);
        server.AddFile("/f.ab", source);
        dest = dir / "out" / "f.ab";
    }
    std::string source;
    fs::path dest;
};

// A limit of 3 is passed on purpose: the server did answer, so the downloader gives up after one
// attempt even though the limit would allow more.
TEST_F(EngineDownloaderTest, AnHttpErrorIsOneAttemptWithoutPause) {
    server.SetFault(Fault::NotFound());
    auto d = DownloaderHelper::CreateFileDownloader(server.Url("/f.ab"), "f", dest.string());
    Trace t;
    t.Attach(*d);
    auto run = host->StartCoroutine(d->StartDownload(3));
    ASSERT_TRUE(Finish(run));
    EXPECT_EQ(t.states,
              (std::vector<DownloaderState>{DownloaderState::Downloading, DownloaderState::HttpError}));
    EXPECT_EQ(t.overs, 1);
    // An HTTP error leaves the retry counter at 0, while a network error counts every attempt, the
    // first one included. RetriesNumber just keeps the limit that was passed in.
    EXPECT_EQ(d->RetriesCount(), 0);
    EXPECT_EQ(d->RetriesNumber(), 3);
    EXPECT_NE(d->Error().find("404"), std::string::npos) << d->Error();
    // Over in the frame of the failed attempt: no pause.
    EXPECT_EQ(t.overTime, t.stateTimes.back());
    EXPECT_EQ(server.RequestsFor("/f.ab", "GET").size(), 1u);
    EXPECT_FALSE(fs::exists(dest));
    d->Dispose();
}

// The limit is the total number of attempts, not the number of extra ones. With 3 the states are
// Downloading, NetworkError and then twice Redownloading, NetworkError, six in all.
TEST_F(EngineDownloaderTest, ANetworkErrorIsTriedRetriesNumberTimesThreeGameSecondsApart) {
    TestSupport::ClosedPort closed;
    struct Case {
        int retries;
        int attempts;
    };
    // A limit of 0 still makes one attempt, so 0 and 1 lead to the same states and the same
    // counter.
    for (const Case c : {Case{3, 3}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.retries);
        auto d = DownloaderHelper::CreateFileDownloader(closed.Url("/f.ab"), "f", dest.string());
        Trace t;
        t.Attach(*d);
        auto run = host->StartCoroutine(d->StartDownload(c.retries));
        ASSERT_TRUE(Finish(run));
        // The first attempt reports Downloading and each later one Redownloading, so an attempt
        // adds two states: the starts sit at even indexes and the errors at odd ones. The time
        // check below depends on this: for three attempts it compares entry 2 with 1 and entry 4
        // with 3, and for a single attempt it compares nothing. The small tolerance absorbs the
        // rounding of summed frame times.
        std::vector<DownloaderState> expected{DownloaderState::Downloading, DownloaderState::NetworkError};
        for (int i = 1; i < c.attempts; ++i) {
            expected.push_back(DownloaderState::Redownloading);
            expected.push_back(DownloaderState::NetworkError);
        }
        EXPECT_EQ(t.states, expected);
        EXPECT_EQ(t.overs, 1);
        EXPECT_EQ(d->State(), DownloaderState::NetworkError);
        EXPECT_EQ(d->RetriesCount(), c.attempts);
        // Each new attempt starts at least 3 seconds of game time after the previous one ended.
        for (std::size_t i = 2; i + 1 < t.states.size(); i += 2)
            EXPECT_GE(t.stateTimes[i] - t.stateTimes[i - 1], 3.0f - 1e-4f);
        d->Dispose();
    }
}

// Two downloads in turn: one that gets a 404 and has to clear the old temporary file anyway, then
// one that succeeds with both an old temporary file and an old destination in the way.
TEST_F(EngineDownloaderTest, TheFileKindStartsEachAttemptFromZeroAndMovesTheFileIntoPlace) {
    // A temporary file from an earlier attempt is deleted even when the new attempt
    // writes nothing.
    dir.Write("out/f.ab.tmp", "left over");
    server.SetFault(Fault::NotFound());
    auto d = DownloaderHelper::CreateFileDownloader(server.Url("/f.ab"), "f", dest.string());
    ASSERT_TRUE(Finish(host->StartCoroutine(d->StartDownload(1))));
    EXPECT_FALSE(fs::exists(dest.string() + ".tmp"));
    EXPECT_TRUE(Logged("准备下载:" + dest.string()));
    EXPECT_TRUE(Logged("_tmpFilePath:" + dest.string() + ".tmp"));
    d->Dispose();

    // Both leftovers must be gone afterwards. If the temporary file were continued, the result
    // would start with its text and the byte comparison with the source would fail.
    dir.Write("out/f.ab.tmp", "left over");
    dir.Write("out/f.ab", "old version");
    // The body comes in five pieces of 10000 bytes with a pause between them, so frames run while
    // it is partly there and the progress can be seen between 0 and 1.
    server.SetFault(Fault::Trickle(10000, std::chrono::milliseconds(10)));
    auto e = DownloaderHelper::CreateFileDownloader(server.Url("/f.ab"), "f", dest.string());
    Trace t;
    t.Attach(*e);
    ASSERT_TRUE(Finish(host->StartCoroutine(e->StartDownload(3))));
    EXPECT_EQ(e->State(), DownloaderState::Done);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
    EXPECT_FALSE(fs::exists(dest.string() + ".tmp"));
    EXPECT_TRUE(Logged("文件下载器下载完成:" + dest.string()));
    EXPECT_EQ(t.states, (std::vector<DownloaderState>{DownloaderState::Downloading, DownloaderState::Done}));
    // Progress starts at 0 and is seen between 0 and 1 while the body arrives.
    ASSERT_FALSE(t.progress.empty());
    EXPECT_TRUE(std::any_of(t.progress.begin(), t.progress.end(), [](float p) { return p > 0 && p < 1; }));
    // Equal neighbours pass, so frames may repeat a value, but progress must not fall within one
    // attempt.
    EXPECT_TRUE(std::is_sorted(t.progress.begin(), t.progress.end()));
    e->Dispose();
}

// The transfer itself succeeds here and the failure comes at the final move. Unlike an HTTP error,
// this one uses up the limit: 2 allows two attempts.
TEST_F(EngineDownloaderTest, AFailedMoveIsAnIoErrorAndIsTriedAgain) {
    // A non-empty folder where the file should go cannot be replaced by a file.
    dir.Write("out/f.ab/inside", "x");
    auto d = DownloaderHelper::CreateFileDownloader(server.Url("/f.ab"), "f", dest.string());
    Trace t;
    t.Attach(*d);
    ASSERT_TRUE(Finish(host->StartCoroutine(d->StartDownload(2))));
    EXPECT_EQ(t.states,
              (std::vector<DownloaderState>{DownloaderState::Downloading, DownloaderState::IoError,
                                            DownloaderState::Redownloading, DownloaderState::IoError}));
    EXPECT_FALSE(d->Error().empty());
    // Each attempt fetches the body again; the bytes received before the failed move are not
    // reused.
    EXPECT_EQ(server.RequestsFor("/f.ab", "GET").size(), 2u);
    d->Dispose();
}

// One downloader runs all three queries, so the order of the cases matters: the first stores 50000
// and the other two show that a missing length or a 404 leaves that value alone. Moved to the
// front, they would find the 0 of a fresh downloader.
TEST_F(EngineDownloaderTest, TheHeadQuerySetsContentLengthOnlyFromAValidHeader) {
    auto d = DownloaderHelper::CreateFileDownloader(server.Url("/f.ab"), "f", dest.string());
    struct Case {
        const char* name;
        Fault fault;
        std::uint32_t length;
    };
    const Case cases[] = {
        {"length", Fault::Normal(), 50000},
        {"no length keeps the last value", Fault::NoContentLengthOnHead(), 50000},
        {"404 keeps it", Fault::NotFound(), 50000},
    };
    int headerDone = 0;
    d->OnGetResponseHeaderInfoDone().Subscribe([&](IDownloader&) { ++headerDone; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault(c.fault);
        ASSERT_TRUE(Finish(host->StartCoroutine(d->GetResponseHeaderInfo())));
        EXPECT_EQ(d->ContentLength(), c.length);
    }
    // None of the three queries raises this event, the successful one included, so a caller has to
    // wait for the routine to end.
    EXPECT_EQ(headerDone, 0);
    EXPECT_EQ(server.RequestsFor("/f.ab", "HEAD").size(), 3u);
    // The query moves no body bytes, so the remaining length is 50000 - 0.
    EXPECT_EQ(d->AlreadyDownloadedLength(), 0u);
    EXPECT_EQ(d->NotYetDownloadedLength(), 50000u);
    d->Dispose();
}

// The downloader is first given a length, a progress, a state, a path and handlers, so that each
// reset checked below has something to clear.
TEST_F(EngineDownloaderTest, ADisposedDownloaderComesBackFromItsFactoryClean) {
    server.SetFault(Fault::Trickle(10000, std::chrono::milliseconds(10)));
    auto d = DownloaderHelper::CreateFileDownloader(server.Url("/f.ab"), "f", dest.string());
    Trace t;
    t.Attach(*d);
    ASSERT_TRUE(Finish(host->StartCoroutine(d->GetResponseHeaderInfo())));
    ASSERT_TRUE(Finish(host->StartCoroutine(d->StartDownload(3))));
    ASSERT_EQ(d->State(), DownloaderState::Done);
    ASSERT_GT(d->Progress(), 0.0f);
    const std::uint32_t id = d->PoolId();
    EXPECT_TRUE(d->IsActive());
    // With the earlier lines dropped, the line looked for next can only come from Dispose.
    ClearLines();
    d->Dispose();
    EXPECT_TRUE(Logged("回收下载器"));
    EXPECT_FALSE(d->IsActive());

    // From here on d and again are the same object. An old pointer kept after Dispose would
    // therefore act on the next user's download, which is why d is not touched any more.
    auto again = DownloaderHelper::CreateFileDownloader();
    EXPECT_EQ(again.get(), d.get());  // reused from the pool
    EXPECT_EQ(again->PoolId(), id);
    EXPECT_EQ(again->State(), DownloaderState::Unknown);
    EXPECT_EQ(again->Progress(), 0.0f);
    EXPECT_EQ(again->ContentLength(), 0u);
    EXPECT_EQ(again->Error(), "");
    EXPECT_EQ(again->FilePath(), "");
    EXPECT_EQ(again->RetriesCount(), 0);
    EXPECT_EQ(again->RetriesNumber(), 0);
    // The handlers must go with the reset: they still point at the Trace of the previous use,
    // which may not outlive the next download.
    EXPECT_TRUE(again->OnStateChange().Empty());
    EXPECT_TRUE(again->OnProgressChange().Empty());
    EXPECT_TRUE(again->OnDownOver().Empty());
    // A second one while the first is out is a new object with the next id.
    auto other = DownloaderHelper::CreateFileDownloader();
    EXPECT_NE(other.get(), again.get());
    EXPECT_GT(other->PoolId(), id);
    again->Dispose();
    other->Dispose();
}

// First the body of a real download, raw and as text, then the decoder on its own with input that
// is hard to serve or not valid in its encoding.
TEST_F(EngineDownloaderTest, TheBufferKindKeepsTheBodyAndDecodesIt) {
    const std::string text = "\xE6\x9B\xB4\xE6\x96\xB0 ok";  // 更新 ok
    server.AddFile("/t.txt", text);
    auto d = DownloaderHelper::CreateBufferDownloader(server.Url("/t.txt"));
    ASSERT_TRUE(Finish(host->StartCoroutine(d->StartDownload(1))));
    EXPECT_EQ(d->State(), DownloaderState::Done);
    EXPECT_EQ(std::string(d->Data().begin(), d->Data().end()), text);
    EXPECT_EQ(d->ToText(), text);
    d->Dispose();
    // Dispose empties the buffer even though d still points at the object, so the data has to be
    // copied out before.
    EXPECT_TRUE(d->Data().empty());

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        TextEncoding encoding;
        std::string text;
    };
    // The invalid 0xFF becomes one U+FFFD and the bytes around it survive, while ASCII replaces a
    // byte above 127 with a question mark. The units D83D DE00 join to U+1F600, four bytes in
    // UTF-8. The expected strings are split before a and b because those letters are hex digits
    // and would otherwise extend the escape in front of them.
    const Case cases[] = {
        {"utf-8",
         {0xE6, 0x9B, 0xB4, 'a'},
         TextEncoding::UTF8,
         "\xE6\x9B\xB4"
         "a"},
        {"bad utf-8",
         {'a', 0xFF, 'b'},
         TextEncoding::UTF8,
         "a\xEF\xBF\xBD"
         "b"},
        {"utf-16le",
         {0x34, 0x66, 'a', 0},
         TextEncoding::Unicode,
         "\xE6\x98\xB4"
         "a"},
        {"utf-16be surrogates", {0xD8, 0x3D, 0xDE, 0x00}, TextEncoding::BigEndianUnicode, "\xF0\x9F\x98\x80"},
        {"ascii", {'o', 0xE9, 'k'}, TextEncoding::ASCII, "o?k"},
        {"latin-1", {'o', 0xE9}, TextEncoding::Latin1, "o\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.text);
    }
}

}  // namespace
