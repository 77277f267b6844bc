#pragma once
// A real runtime in a temporary data folder, a console capture and the
// framework's static state reset between tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/core/BuildSettings.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "framework/app/App.h"
#include "framework/app/ManagerFactories.h"
#include "framework/config/AppConstTools.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TempDir.h"

namespace FoundationTest {

// Every console line (rich text stripped), from any thread.
using ConsoleCapture = TestSupport::ConsoleCapture;
using Line = TestSupport::ConsoleCapture::Line;

inline std::filesystem::path MakeTempDir(const std::string& tag) {
    return TestSupport::MakeTempFolder("ember-" + tag);
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A runtime over a temporary data folder and built-in folder.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = MakeTempDir("foundation");
        Engine::Application::SetDataPath((_dir / "data").string());
        std::filesystem::create_directories(_dir / "data");
        Engine::Application::SetStreamingAssetsPath((_dir / "builtin").string());
        Engine::Resources::SetRoot((_dir / "builtin" / "Resources").string());
        Engine::PlayerPrefs::Unload();
        Framework::Core::BuildSettings::Reset();
        Framework::GameProcess::ManagerFactories::Current() = {};
        // Hermetic: the channel configuration fetch of "SETAKPDATA" goes nowhere.
        Framework::Core::AppConstTools::SetFetchStarter([](const std::string&, auto) {});
        _console = std::make_unique<ConsoleCapture>();
        _runtime = std::make_unique<Engine::Runtime>();
    }
    void TearDown() override {
        _runtime.reset();
        Framework::Core::Services::ClearAllServices();
        Framework::Core::Global::ClearAll();
        Framework::GameProcess::ManagerFactories::Current() = {};
        Engine::PlayerPrefs::Unload();
        Engine::Permission::Reset();
        Framework::Core::AppConstTools::SetFetchStarter(nullptr);
        _console.reset();
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }

    // A new runtime over the same folders (a second start of the app).
    void Restart() {
        _runtime.reset();
        Framework::Core::Services::ClearAllServices();
        Framework::Core::Global::ClearAll();
        Engine::PlayerPrefs::Unload();
        _runtime = std::make_unique<Engine::Runtime>();
    }

    void Step(int frames = 1, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < frames; ++i)
            _runtime->Step(dt);
    }

    // The entry component on a fresh object, fields set before it wakes.
    Framework::Core::App* MakeApp(const std::string& script = "main") {
        Engine::GameObject* go = Engine::GameObject::Create("App");
        go->SetActive(false);
        auto* app = go->AddComponent<Framework::Core::App>();
        app->_startScriptName = script;
        app->_channelName = "c";
        app->_target = "t";
        app->_mode = "m";
        app->_area = "a";
        go->SetActive(true);
        return app;
    }

    std::filesystem::path _dir;
    std::unique_ptr<ConsoleCapture> _console;
    std::unique_ptr<Engine::Runtime> _runtime;
};

}  // namespace FoundationTest
