#pragma once
// `emberstride test DIR`: the client boots headless as `run` does, then every
// *_test.lua below DIR runs in the game's Lua state. Frames are stepped with
// injected time, so waits of frames or seconds inside a test are exact.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace Engine {
class Runtime;
}

namespace Emberstride {

struct TestOptions {
    std::string dir;
    std::optional<std::string> junit;
    // A glob (* and ?) over FILE.TEST, FILE being the file's path below dir without ".lua".
    std::optional<std::string> filter;
    // Real seconds the boot may take before the run gives up (a guard against a hang).
    double bootLimit = 120;
    // Real seconds one test may take (its teardown as much again): a guard
    // against a test that never ends, never a measure of game time.
    double testLimit = 60;
};

// Splits the command line of `emberstride test` into its own options and those
// of the client it starts. Throws std::invalid_argument with a one-line reason.
TestOptions ParseTestOptions(const std::vector<std::string>& args, RunOptions& run);
std::string TestUsage();

// Whether `glob` (* any run, ? one character) matches all of `text`.
bool GlobMatch(const std::string& glob, const std::string& text);

// Exit statuses of `emberstride test`.
constexpr int kTestsFailed = 1;
constexpr int kTestsBootFailed = 4;

// Boots to the game phase by stepping `runtime`, runs the tests, prints a line
// per test and a summary, writes the JUnit file. `failure` says why the client
// cannot go on ("" while it can). Returns 0 when every test passed.
int DriveTests(Engine::Runtime& runtime, const TestOptions& options,
               const std::function<std::string()>& failure);

}  // namespace Emberstride
