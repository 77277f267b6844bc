#pragma once
// Command line of `emberstride run`.
#include <optional>
#include <string>
#include <vector>

namespace Emberstride {

struct SceneFields {
    std::string startScriptName = "main";
    std::string channelName = "quillmere";
    std::string target = "android";
    std::string mode = "release";
    std::string area = "zh_cn";
    bool isNewWelfare = false;
};

// A picture of the UI to write: at a phase, after some seconds of game time,
// or (neither) when the run ends.
struct SnapshotRequest {
    std::string path;
    std::optional<std::string> phase;
    std::optional<double> seconds;
};

struct RunOptions {
    std::string dataDir;     // empty: the platform default
    std::string builtinDir;  // empty: <exe dir>/builtin
    std::optional<std::string> scenePath;
    std::optional<std::string> contentRoot, configUrl, reportUrl, appVersion;
    bool agree = false;
    // Captions of buttons to click when they appear (--press, repeatable).
    std::vector<std::string> press;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::optional<std::string> until;
    std::string logLevel = "info";
    // A template to instantiate and describe once the game phase has begun.
    std::optional<std::string> loadPrefab;
    // Channel SDKs: the channel id (0, 6, 7 or 8) over the compiled one, the
    // channel hub stand-in's answer script, the PC SDK library, the analytics
    // recording.
    std::optional<int> channel;
    std::optional<std::string> sdkScript, pcSdk, analyticsLog;
    // Where the whole run's mix goes (48 kHz stereo WAV).
    std::optional<std::string> audioOut;
    std::vector<SnapshotRequest> snapshots;
    // Development: a folder of loose scripts that come before the script bundles.
    std::optional<std::string> scriptsDir;
    // Open the in-game log console over the UI from the start (it shows in snapshots).
    bool console = false;
};

// Throws std::invalid_argument with a one-line reason.
RunOptions ParseRunOptions(const std::vector<std::string>& args);
// Reads a scene description (a JSON object with the entry component's fields)
// over the defaults. Throws std::runtime_error with a one-line reason.
SceneFields LoadScene(const std::string& path, SceneFields defaults = {});
// The same for the file's text; `path` names it in messages.
SceneFields ParseScene(const std::string& text, const std::string& path, SceneFields defaults = {});
std::string Usage();

}  // namespace Emberstride
