/*
 * Turns timed samples of a running update into text for a writer callback. Update and Finish store
 * the sample and append its received bytes to a sliding window; speed and time left are derived
 * from that window, and Draw puts them on the line beside the file and byte counts. The methods
 * that change state take one mutex, and the private helpers expect it to be held already. The
 * writer also runs under that mutex, so it must not call back into a locking method of the bar.
 */
#include "framework/updater/UpdateProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Framework::Updater {

UpdateProgressBar::UpdateProgressBar(Writer writer, Options options)
    : _writer(std::move(writer)), _options(options) {}

std::string UpdateProgressBar::FormatBytes(std::int64_t bytes) {
    if (bytes < 0) return "?";
    static const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double v = static_cast<double>(bytes);
    // Starts at -1 so that the first division lands on KiB: 5242880 becomes 5120 (u = 0), then 5
    // (u = 1), giving "5.0 MiB". The limit of 3 keeps larger values in TiB instead of indexing
    // past the table.
    int u = -1;
    while (v >= 1024.0 && u < 3) {
        v /= 1024.0;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %s", v, units[u]);
    return buf;
}

std::string UpdateProgressBar::FormatDuration(double seconds) {
    // The negated comparison also catches NaN, which compares false with everything; infinity
    // needs the second test.
    if (!(seconds >= 0) || !std::isfinite(seconds)) return "?";
    // Rounding before the split lets seconds carry over: 59.6 becomes 60 and prints "1:00", not
    // "0:60".
    auto total = static_cast<long long>(std::llround(seconds));
    long long h = total / 3600, m = (total / 60) % 60, s = total % 60;
    char buf[48];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, s);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", m, s);
    return buf;
}

// The slope between the oldest and the newest window entry, read with _mutex held. Entries with
// equal times give 0 instead of a division by zero.
double UpdateProgressBar::SpeedLocked() const {
    if (_window.size() < 2) return 0;
    double dt = _window.back().first - _window.front().first;
    if (dt <= 0) return 0;
    return static_cast<double>(_window.back().second - _window.front().second) / dt;
}

double UpdateProgressBar::SecondsLeftLocked() const {
    double speed = SpeedLocked();
    if (_last.bytesTotal < 0 || speed <= 0) return -1;
    // An estimated total can be lower than what is already done; the clamp then gives 0 seconds,
    // since a negative result would read as unknown.
    return static_cast<double>(std::max<std::int64_t>(0, _last.bytesTotal - _last.bytesDone)) / speed;
}

double UpdateProgressBar::Speed() const {
    std::lock_guard lock(_mutex);
    return SpeedLocked();
}

double UpdateProgressBar::SecondsLeft() const {
    std::lock_guard lock(_mutex);
    return SecondsLeftLocked();
}

bool UpdateProgressBar::Started() const {
    std::lock_guard lock(_mutex);
    return _started;
}

bool UpdateProgressBar::Finished() const {
    std::lock_guard lock(_mutex);
    return _finished;
}

// Counts come from s, but speed and time left come from the window and _last. It takes no lock
// because Draw calls it with the non-recursive mutex held.
std::string UpdateProgressBar::Describe(const UpdateProgressSample& s) const {
    std::string line = std::to_string(s.filesDone) + "/" + std::to_string(s.filesTotal) + " files, ";
    line += FormatBytes(s.bytesDone);
    if (s.bytesTotal >= 0)
        line += " of " + std::string(s.totalIsEstimate ? "~" : "") + FormatBytes(s.bytesTotal);
    double speed = SpeedLocked();
    line += ", " + FormatBytes(static_cast<std::int64_t>(speed)) + "/s";
    double left = SecondsLeftLocked();
    line += ", " + (left >= 0 ? FormatDuration(left) : std::string("?")) + " left";
    return line;
}

void UpdateProgressBar::Draw(double now) {
    _lastDraw = now;
    const UpdateProgressSample& s = _last;
    if (!_options.terminal) {
        _writer("update: " + Describe(s) + "\n");
        return;
    }
    double fraction = 0;
    if (s.bytesTotal > 0)
        fraction = static_cast<double>(s.bytesDone) / static_cast<double>(s.bytesTotal);
    else if (s.filesTotal > 0)
        fraction = static_cast<double>(s.filesDone) / s.filesTotal;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Rounding down keeps the bar and the percentage short of full until the fraction reaches 1:
    // at 0.999 a width of 24 shows 23 marks and 99%.
    int filled = static_cast<int>(std::floor(fraction * _options.barWidth));
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(_options.barWidth - filled), '-');
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%", static_cast<int>(std::floor(fraction * 100)));
    // Carriage return, the line, then erase whatever an older, longer line left.
    _writer("\rupdate [" + bar + "] " + pct + " " + Describe(s) + "\x1b[K");
    _drawnOnTerminal = true;
}

void UpdateProgressBar::Update(const UpdateProgressSample& sample, double now) {
    std::lock_guard lock(_mutex);
    if (_finished) return;
    _last = sample;
    _window.emplace_back(now, sample.receivedBytes);
    // Tests the second entry, so the front stays the newest sample at least speedWindow old. With
    // a window of 3 and samples at 0, 1, 2, 3 and 4, time 4 drops only 0 and measures from 1 to 4.
    // Two entries are kept even after a long pause, or no speed could be computed.
    while (_window.size() > 2 && now - _window[1].first >= _options.speedWindow)
        _window.pop_front();
    if (!_started) {
        _started = true;
        _firstTime = now;
        Draw(now);
        return;
    }
    double interval = _options.terminal ? _options.redrawInterval : _options.lineInterval;
    if (now - _lastDraw >= interval) Draw(now);
}

void UpdateProgressBar::Finish(const UpdateProgressSample& sample, double now, bool completed) {
    std::lock_guard lock(_mutex);
    if (_finished) return;
    _last = sample;
    _window.emplace_back(now, sample.receivedBytes);
    // The final bar stays visible: the newline moves below it, and clearing the flag stops a later
    // WriteAround from erasing the summary line.
    if (_options.terminal && _started) {
        Draw(now);
        _writer("\n");
        _drawnOnTerminal = false;
    }
    _finished = true;
    double elapsed = _started ? now - _firstTime : 0;
    std::string line;
    if (completed) {
        // Averaged over the whole run, unlike the windowed speed: 3 MiB received in 2 seconds
        // gives 1.5 MiB/s. Without an earlier Update, elapsed is 0 and so is the average.
        double average = elapsed > 0 ? static_cast<double>(sample.receivedBytes) / elapsed : 0;
        line = "update: done, " + std::to_string(sample.filesDone) + "/" + std::to_string(sample.filesTotal) +
               " files, " + FormatBytes(sample.bytesDone) + " in " + FormatDuration(elapsed) + " (" +
               FormatBytes(sample.receivedBytes) + " received, " +
               FormatBytes(static_cast<std::int64_t>(average)) + "/s)\n";
    } else {
        line = "update: stopped at " + std::to_string(sample.filesDone) + "/" +
               std::to_string(sample.filesTotal) + " files, " + FormatBytes(sample.bytesDone) + " after " +
               FormatDuration(elapsed) + "\n";
    }
    _writer(line);
}

// The lock is held while write runs, so that no redraw lands between its lines; write must
// therefore not call a locking method of this bar.
void UpdateProgressBar::WriteAround(const std::function<void()>& write) {
    std::lock_guard lock(_mutex);
    if (!_drawnOnTerminal) {
        write();
        return;
    }
    _writer("\r\x1b[K");
    write();
    // Reusing the old draw time leaves the redraw schedule as it was.
    Draw(_lastDraw);
}

}  // namespace Framework::Updater
