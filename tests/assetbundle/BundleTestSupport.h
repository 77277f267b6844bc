#pragma once
// Helpers of the bundle loading tests: a runtime driven frame by frame, a
// console capture, bundle files written with the container writer, and images.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assetbundle/AssetBundle.h"
#include "engine/assetbundle/AssetBundleFile.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FrameDriver.h"
#include "tests/support/TempDir.h"

namespace BundleTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// A PNG of w x h pixels; pixel (x, y) (y from the bottom) gets colour fn(x, y).
inline Bytes MakePng(int w, int h, const std::function<Engine::Color(int, int)>& fn) {
    Engine::Texture2D tex(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            tex.SetPixel(x, y, fn(x, y));
    return tex.EncodeToPNG();
}

// Every console line with its type, from any thread.
using Console = TestSupport::ConsoleCapture;

// A runtime over a temporary data folder.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = std::make_unique<TestSupport::TempDir>("ember-assetbundle");
        std::filesystem::create_directories(_dir->Path() / "data");
        Engine::Application::SetDataPath((_dir->Path() / "data").string());
        Engine::Application::SetStreamingAssetsPath((_dir->Path() / "builtin").string());
        _console = std::make_unique<Console>();
        _runtime = std::make_unique<Engine::Runtime>();
    }
    void TearDown() override {
        Engine::AssetBundle::UnloadAllAssetBundles(false);
        Engine::SpriteAtlasManager::Reset();
        _runtime.reset();
        _console.reset();
        _dir.reset();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            _runtime->Step(1.0f / 30.0f);
    }
    // Steps frames until pred() holds; worker threads and loopback sockets run
    // in wall time, so this gives up after a wall-clock limit, not a frame count.
    bool StepUntil(const std::function<bool()>& pred, std::chrono::seconds limit = std::chrono::seconds(20)) {
        return TestSupport::StepUntil([this] { Step(); }, pred, limit);
    }
    int Frame() const { return Engine::Time::FrameCount(); }

    std::filesystem::path Path(std::string_view name) const { return _dir->Path() / name; }

    std::unique_ptr<TestSupport::TempDir> _dir;
    std::unique_ptr<Console> _console;
    std::unique_ptr<Engine::Runtime> _runtime;
};

}  // namespace BundleTest
