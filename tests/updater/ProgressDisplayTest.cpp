// The terminal progress bar and the headless loading form: what they write, and
// when, driven by an injected clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/updater/HeadlessLodingForm.h"
#include "framework/updater/UpdateProgressBar.h"
#include "tests/updater/UpdaterFixture.h"

namespace UpdaterTest {
namespace {

using Framework::Updater::HeadlessLodingForm;
using Framework::Updater::UpdateProgressBar;
using Framework::Updater::UpdateProgressSample;

// The bar gets snapshots of the counters together with a time in seconds and hands its text to a
// callback, so these tests need no waiting, no terminal and no download. The small format tests
// fix how numbers are written; the bar tests build on them and compare whole lines. The form takes
// no callback and writes to the log, which its fixture captures from before the form is made. In
// both, much of what is tested is when nothing is written.
constexpr std::int64_t MiB = 1024 * 1024;

// Units change at powers of 1024 and carry one decimal, so 1536 gives "1.5 KiB", while plain bytes
// have none. A negative count means unknown.
TEST(ProgressFormat, Bytes) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},           {1023, "1023 B"},         {1024, "1.0 KiB"},           {1536, "1.5 KiB"},
        {5 * MiB, "5.0 MiB"}, {256 * MiB, "256.0 MiB"}, {3 * 1024 * MiB, "3.0 GiB"}, {-1, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateProgressBar::FormatBytes(c.bytes), c.text) << c.bytes;
}

// Seconds are rounded before they are split: 59.6 becomes 60 and so "1:00", not "0:60". Hours
// appear only when needed: 3725 is 3600 + 2 * 60 + 5.
TEST(ProgressFormat, Durations) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"}, {9.4, "0:09"}, {59.6, "1:00"}, {75.4, "1:15"}, {3725, "1:02:05"}, {-1, "?"}};
    for (const auto& c : cases)
        EXPECT_EQ(UpdateProgressBar::FormatDuration(c.seconds), c.text) << c.seconds;
}

// Values above 1 are not clamped, so 1.25 shows as "125.00%".
TEST(ProgressFormat, Percentages) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{0, "0.00%"}, {0.375f, "37.50%"}, {1, "100.00%"}, {0.12345f, "12.35%"}, {1.25f, "125.00%"}};
    for (const auto& c : cases)
        EXPECT_EQ(HeadlessLodingForm::FormatPercent(c.value), c.text) << c.value;
}

// bytes and received differ when part of the data was held from an earlier run: bytes drives the
// bar, received the speed. A totalBytes of -1 stands for an unknown total.
UpdateProgressSample Sample(int done, int total, std::int64_t bytes, std::int64_t totalBytes,
                            std::int64_t received, bool estimate = false) {
    UpdateProgressSample s;
    s.filesDone = done;
    s.filesTotal = total;
    s.bytesDone = bytes;
    s.bytesTotal = totalBytes;
    s.receivedBytes = received;
    s.totalIsEstimate = estimate;
    return s;
}

TEST(ProgressBar, PlainLinesArePeriodicAndEndWithASummary) {
    std::vector<std::string> out;
    UpdateProgressBar bar([&](std::string_view s) { out.emplace_back(s); },
                          {.terminal = false, .lineInterval = 2});
    // With an interval of 2 the calls at 100 and 102 write a line. Those at 101 and 103.9 come 1
    // and 1.9 seconds after the last line and stay silent, and Finish writes whatever the time.
    bar.Update(Sample(0, 10, 0, 10 * MiB, 0), 100.0);
    bar.Update(Sample(2, 10, 2 * MiB, 10 * MiB, 2 * MiB), 101.0);
    bar.Update(Sample(4, 10, 4 * MiB, 10 * MiB, 4 * MiB), 102.0);
    bar.Update(Sample(5, 10, 5 * MiB, 10 * MiB, 5 * MiB), 103.9);
    bar.Finish(Sample(10, 10, 10 * MiB, 10 * MiB, 10 * MiB), 105.0, true);
    ASSERT_EQ(out.size(), 3u);
    // One sample gives no time span to measure, so the speed is 0 and the time left unknown.
    EXPECT_EQ(out[0], "update: 0/10 files, 0 B of 10.0 MiB, 0 B/s, ? left\n");
    // 4 MiB in 2 seconds is 2.0 MiB/s, and the 6 MiB still missing take 3 seconds at that speed.
    EXPECT_EQ(out[1], "update: 4/10 files, 4.0 MiB of 10.0 MiB, 2.0 MiB/s, 0:03 left\n");
    EXPECT_EQ(out[2], "update: done, 10/10 files, 10.0 MiB in 0:05 (10.0 MiB received, 2.0 MiB/s)\n");
    // Plain output may end up in a file, so it must hold no carriage return and no escape
    // sequence.
    for (const auto& l : out)
        EXPECT_EQ(l.find_first_of("\r\x1b"), std::string::npos) << l;
    // 95 seconds have passed, so the interval would allow a line; it is the finished state that
    // keeps the bar silent.
    bar.Update(Sample(10, 10, 10 * MiB, 10 * MiB, 10 * MiB), 200.0);
    EXPECT_EQ(out.size(), 3u) << "nothing after the end";
    EXPECT_TRUE(bar.Finished());
}

TEST(ProgressBar, SpeedIsMeasuredOnReceivedBytesOverTheWindow) {
    std::vector<std::string> out;
    UpdateProgressBar bar([&](std::string_view s) { out.emplace_back(s); },
                          {.terminal = false, .lineInterval = 1000, .speedWindow = 3});
    // 40 MiB already held from an earlier run: they do not count as speed.
    bar.Update(Sample(0, 1, 40 * MiB, 100 * MiB, 0), 0);
    bar.Update(Sample(0, 1, 41 * MiB, 100 * MiB, 1 * MiB), 1);
    // 1 MiB received in 1 second. Counting the bytes done since zero would give 41 MiB/s.
    EXPECT_DOUBLE_EQ(bar.Speed(), 1.0 * MiB);
    // A burst: the window forgets the slow start.
    for (int t = 2; t <= 10; ++t)
        bar.Update(Sample(0, 1, (41 + 4 * (t - 1)) * MiB, 100 * MiB, (1 + 4 * (t - 1)) * MiB), t);
    // At 10 seconds 37 MiB have been received, at 7 seconds 25: 12 MiB in the 3 second window. The
    // average since the start would be 3.7 MiB/s and fail the check.
    EXPECT_NEAR(bar.Speed(), 4.0 * MiB, 1.0);
    // The time left uses the bytes done, held ones included: 77 of 100 MiB are there, and 23 / 4
    // is 5.75 seconds.
    EXPECT_NEAR(bar.SecondsLeft(), (100.0 - 77.0) / 4.0, 1e-6);
}

TEST(ProgressBar, TerminalRedrawsInPlaceAndMakesRoomForLogLines) {
    std::string screen;
    UpdateProgressBar bar([&](std::string_view s) { screen += s; },
                          {.terminal = true, .barWidth = 10, .redrawInterval = 0.1});
    bar.Update(Sample(1, 4, 5 * MiB, 10 * MiB, 5 * MiB), 0.0);
    // The bar fills by bytes, 5 of 10 MiB, and not by files, which would be 25%. The escape at the
    // end clears the rest of the row, where a longer earlier text could otherwise show through.
    EXPECT_EQ(screen, "\rupdate [#####-----]  50% 1/4 files, 5.0 MiB of 10.0 MiB, 0 B/s, ? left\x1b[K");
    screen.clear();
    bar.Update(Sample(1, 4, 6 * MiB, 10 * MiB, 6 * MiB), 0.05);
    EXPECT_EQ(screen, "") << "redraws are spaced";
    // 2 MiB more than at the start, in 0.5 seconds, is 4.0 MiB/s; the 0.75 seconds left are
    // rounded to "0:01".
    bar.Update(Sample(2, 4, 7 * MiB, 10 * MiB, 7 * MiB), 0.5);
    EXPECT_EQ(
        screen.rfind("\rupdate [#######---]  70% 2/4 files, 7.0 MiB of 10.0 MiB, 4.0 MiB/s, 0:01 left", 0),
        0u)
        << screen;
    screen.clear();
    // The callback writes to the same screen, so the result shows the order: wipe the bar, let the
    // log line out, draw the bar again below it.
    bar.WriteAround([&] { screen += "a log line\n"; });
    EXPECT_EQ(screen.rfind("\r\x1b[Ka log line\n\rupdate [#######---]", 0), 0u) << screen;
    screen.clear();
    bar.Finish(Sample(3, 4, 8 * MiB, 10 * MiB, 8 * MiB), 1.0, false);
    // The summary goes on a row of its own after the bar, so only the text behind the first
    // newline is compared.
    auto newline = screen.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(screen.substr(newline + 1), "update: stopped at 3/4 files, 8.0 MiB after 0:01\n");
    screen.clear();
    bar.WriteAround([&] { screen += "after\n"; });
    EXPECT_EQ(screen, "after\n") << "no bar to wipe once finished";
}

TEST(ProgressBar, UnknownAndEstimatedTotals) {
    std::string screen;
    // This callback assigns instead of appending, so screen holds just the latest write.
    UpdateProgressBar bar([&](std::string_view s) { screen = s; }, {.terminal = true, .barWidth = 4});
    bar.Update(Sample(1, 4, 3000, -1, 3000), 0);
    // Without a total the share of files takes over: 1 of 4 fills one of the four cells. The "of"
    // part is left out, and 3000 bytes are 2.9 KiB.
    EXPECT_NE(screen.find("[#---]  25% 1/4 files, 2.9 KiB,"), std::string::npos) << screen;
    UpdateProgressBar estimated([&](std::string_view s) { screen = s; }, {.terminal = false});
    estimated.Update(Sample(1, 4, 2 * MiB, 8 * MiB, 0, true), 0);
    EXPECT_NE(screen.find("2.0 MiB of ~8.0 MiB"), std::string::npos) << screen;
}

class LodingFormTest : public ::testing::Test {
protected:
    LogCapture _log;
    // Only lines that begin with the form's own prefix are kept, so other log output cannot upset
    // the exact comparisons.
    std::vector<std::string> FormLines() const {
        std::vector<std::string> out;
        for (const auto& l : _log.All())
            if (l.rfind("LodingForm", 0) == 0) out.push_back(l);
        return out;
    }
};

// Three calls must leave no line: the repeated title, the empty text, which is what the form
// starts with, and the second Show.
TEST_F(LodingFormTest, TextsAreLoggedWhenTheyChange) {
    HeadlessLodingForm form;
    form.Show();
    form.SetTitle("检测游戏版本...");
    form.SetTitle("检测游戏版本...");
    form.SetText("");
    form.SetText("hello");
    form.Show();
    EXPECT_EQ(FormLines(), (std::vector<std::string>{"LodingForm: shown", "LodingForm title: 检测游戏版本...",
                                                     "LodingForm text: hello"}));
    EXPECT_TRUE(form.IsShown());
    EXPECT_EQ(form.Title(), "检测游戏版本...");
}

TEST_F(LodingFormTest, ProgressIsLoggedOncePerTenth) {
    HeadlessLodingForm form;
    // A line appears when the value enters another tenth: 0.05, 0.11, 0.5 and 1.0 do, while 0.06
    // and 0.19 stay in the tenth already logged. The second bar keeps its own count.
    for (float v : {0.05f, 0.06f, 0.11f, 0.11f, 0.19f, 0.5f, 1.0f, 1.0f})
        form.SetProgress1(v);
    form.SetProgress2(0.3f);
    EXPECT_EQ(FormLines(),
              (std::vector<std::string>{"LodingForm progress1: 5.00%", "LodingForm progress1: 11.00%",
                                        "LodingForm progress1: 50.00%", "LodingForm progress1: 100.00%",
                                        "LodingForm progress2: 30.00%"}));
    EXPECT_EQ(form.Progress1(), 1.0f);
    EXPECT_EQ(form.ProgressText2(), "30.00%");
    // 0.19 falls in a tenth that was logged before, but the label has to follow the value whether
    // or not a line is written.
    form.SetProgress1(0.19f);
    EXPECT_EQ(form.ProgressText1(), "19.00%") << "the label follows every change";
    form.Reset();
    EXPECT_EQ(form.Progress1(), 0.0f);
    EXPECT_EQ(form.Title(), "");
    EXPECT_EQ(form.ProgressText1(), "0.00%");
}

}  // namespace
}  // namespace UpdaterTest
