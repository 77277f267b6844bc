#pragma once
// The progress of a running update as a terminal shows it: files done of
// total, bytes, speed and time left. On a terminal one line is redrawn in place
// (at most every RedrawInterval); otherwise a plain line is written every
// LineInterval, so that a log file gets a readable trace. Time is passed in by
// the caller (seconds from any fixed origin), so the bar is driven by any clock.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace Framework::Updater {

struct UpdateProgressSample {
    int filesDone = 0;
    int filesTotal = 0;
    // Bytes of the update in place: finished files and what the current file holds.
    std::int64_t bytesDone = 0;
    // All bytes of the update; -1 while unknown. An estimate until every size is known.
    std::int64_t bytesTotal = -1;
    bool totalIsEstimate = false;
    // Bytes received over the network so far (the speed is measured on these, so
    // bytes resumed from an earlier run do not count as speed).
    std::int64_t receivedBytes = 0;
};

class UpdateProgressBar {
public:
    using Writer = std::function<void(std::string_view)>;

    struct Options {
        bool terminal = false;
        int barWidth = 24;
        double redrawInterval = 0.1;
        double lineInterval = 2.0;
        // The speed is averaged over this much time.
        double speedWindow = 3.0;
    };

    UpdateProgressBar(Writer writer, Options options);

    // Records the sample; draws when the interval has passed (the first sample
    // always draws).
    void Update(const UpdateProgressSample& sample, double now);
    // The last line: the summary of a finished update, or where it stopped.
    // Later Update calls draw nothing.
    void Finish(const UpdateProgressSample& sample, double now, bool completed);
    // On a terminal: wipes the bar, runs write (which prints whole lines) and
    // draws the bar again below them. Elsewhere just runs write. Any thread.
    void WriteAround(const std::function<void()>& write);

    bool Started() const;
    bool Finished() const;
    // Bytes per second over the speed window; 0 until two samples are apart.
    double Speed() const;
    // Seconds left at the current speed; negative when unknown.
    double SecondsLeft() const;

    // The text of one line for a sample (no control characters).
    std::string Describe(const UpdateProgressSample& sample) const;

    // 1536 -> "1.5 KiB"; below 1 KiB in bytes.
    static std::string FormatBytes(std::int64_t bytes);
    // 75.4 -> "1:15", 3725 -> "1:02:05".
    static std::string FormatDuration(double seconds);

private:
    void Draw(double now);
    double SpeedLocked() const;
    double SecondsLeftLocked() const;

    mutable std::mutex _mutex;
    Writer _writer;
    Options _options;
    UpdateProgressSample _last;
    std::deque<std::pair<double, std::int64_t>> _window;  // (time, received bytes)
    bool _started = false;
    bool _finished = false;
    bool _drawnOnTerminal = false;  // a bar is on the current terminal line
    double _firstTime = 0;
    double _lastDraw = 0;
};

}  // namespace Framework::Updater
