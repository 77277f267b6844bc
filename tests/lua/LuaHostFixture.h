#pragma once
// A Lua host in a temporary device: script bundles built by the content tool
// from scripts given as text, a Runtime driven by Step, a main object with the
// LuaManager registered as ILuaManager, and the console lines of the test.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "framework/lua/LuaManager.h"
#include "framework/lua/ScriptLoaders.h"
#include "framework/records/ABFileInfo.h"
#include "tests/support/TempDir.h"

namespace LuaHostTest {

// Console lines seen while it lives.
class ConsoleLines {
public:
    ConsoleLines();
    ~ConsoleLines();
    std::vector<std::string> All(Engine::LogType type) const;
    // Lines of any of the error kinds (error, assert, exception).
    std::vector<std::string> Errors() const;
    std::size_t Count(const std::string& part) const;
    void Clear();

private:
    Engine::SubscriptionId _id = 0;
    mutable std::mutex _m;
    std::vector<std::pair<Engine::LogType, std::string>> _lines;
};

// scripts: path below the scripts folder, without ".bytes" ("game/ui/login.lua")
// -> text. Each of the four bundles holds its folder (3rd, base, core, game)
// and is built as a built-in bundle into <dir>/StreamingAssets/AssetBundles.
// Bundles without scripts are not built.
// With `downloaded`, the bundles are Must bundles instead, copied to where the
// update puts them (<dir>/data/AssetBundles). Returns the file list records.
std::vector<Framework::Asset::ABFileInfo> BuildScriptBundles(
    const TestSupport::TempDir& dir, const std::map<std::string, std::string>& scripts,
    bool downloaded = false);

// Counts the bundle reads of the preload.
class CountingSource : public Framework::Lua::IScriptBundleSource {
public:
    bool ReadBundle(const std::string& name, std::vector<Asset>& assets, std::string& error) override {
        ++reads;
        return _files.ReadBundle(name, assets, error);
    }
    int reads = 0;

private:
    Framework::Lua::BundleFileScriptSource _files;
};

class LuaHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the bundles and points the device's folders at them.
    void UseScripts(const std::map<std::string, std::string>& scripts);
    // Rebuilds the bundles, forgets the preloaded scripts and restarts the state
    // (a new device image within one test).
    void Reload(const std::map<std::string, std::string>& scripts);
    // The main object with its LuaManager, registered (not started).
    Framework::Lua::LuaManager& Manager();
    // Manager().Startup().
    Framework::Lua::LuaManager& Started();
    // Runs Lua in the global environment and returns its first result.
    Engine::Lua::Value Eval(const std::string& code);
    // A new inactive scene object (activate it after setting its components up).
    Engine::GameObject* Inactive(const std::string& name, Engine::GameObject* parent = nullptr);

    std::unique_ptr<TestSupport::TempDir> _dir;
    std::unique_ptr<Engine::Runtime> _runtime;
    std::unique_ptr<ConsoleLines> _console;
    Engine::GameObject* _main = nullptr;
    Framework::Lua::LuaManager* _lua = nullptr;
};

}  // namespace LuaHostTest
