/*
 * Builds script bundles from text and sets up the engine surroundings in which the Lua tests run.
 * SetUp prepares folders, a console recorder and a runtime; a test then writes its scripts with
 * UseScripts and calls Started, whose Startup preloads them. The preloaded scripts and the bundle
 * source are static state of ScriptLoaderBase, so they are reset both before and after each test.
 * Scripts must be built before the first Startup, because later restarts reuse what was preloaded;
 * Reload is the way to change them within a test.
 */
#include "tests/lua/LuaHostFixture.h"
#include "framework/app/BindApp.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "tools/content/ContentBuild.h"

namespace fs = std::filesystem;

namespace LuaHostTest {

ConsoleLines::ConsoleLines() {
    _id = Engine::Console::OnLogMessage().Subscribe(
        [this](const std::string& text, const std::string& stack, Engine::LogType type) {
            // The handler and the readers take the same lock, so a line logged on another thread
            // cannot disturb a read. A stack is joined to its text, so Count also finds text that
            // appears only in the stack.
            std::lock_guard lock(_m);
            _lines.emplace_back(type, stack.empty() ? text : text + "\n" + stack);
        });
}

ConsoleLines::~ConsoleLines() {
    // The handler captures this and must not outlive the object.
    Engine::Console::OnLogMessage().Unsubscribe(_id);
}

std::vector<std::string> ConsoleLines::All(Engine::LogType type) const {
    std::lock_guard lock(_m);
    std::vector<std::string> out;
    for (const auto& [t, s] : _lines)
        if (t == type) out.push_back(s);
    return out;
}

std::vector<std::string> ConsoleLines::Errors() const {
    std::lock_guard lock(_m);
    std::vector<std::string> out;
    for (const auto& [t, s] : _lines)
        if (t == Engine::LogType::Error || t == Engine::LogType::Assert || t == Engine::LogType::Exception)
            out.push_back(s);
    return out;
}

// Counts matching lines, not matches: a line that holds the part twice adds one.
std::size_t ConsoleLines::Count(const std::string& part) const {
    std::lock_guard lock(_m);
    std::size_t n = 0;
    for (const auto& line : _lines)
        if (line.second.find(part) != std::string::npos) ++n;
    return n;
}

void ConsoleLines::Clear() {
    std::lock_guard lock(_m);
    _lines.clear();
}

std::vector<Framework::Asset::ABFileInfo> BuildScriptBundles(
    const TestSupport::TempDir& dir, const std::map<std::string, std::string>& scripts, bool downloaded) {
    const fs::path src = dir / "content";
    // Without this, scripts of an earlier build in the same test would stay and be bundled with
    // the new ones.
    fs::remove_all(src);
    std::map<std::string, bool> used;
    for (const auto& [path, text] : scripts) {
        dir.Write("content/assets/scripts/" + path, text);
        // Marks the top folder as used: "game/ui/login.lua" marks "game".
        used[path.substr(0, path.find('/'))] = true;
    }
    std::string manifest = R"({ "version": "1.0.0", "assetRoot": "Assets/AssetsPackages", "assets": "assets",
        "streamingAssets": "StreamingAssets", "addExtension": { ".lua": ".bytes" }, "bundles": [)";
    bool first = true;
    for (const char* folder : {"3rd", "base", "core", "game"}) {
        if (!used[folder]) continue;
        // For the folder game this adds a bundle named "scripts/game.ab" with the location
        // "BuiltIn" or "Must" and the assets "scripts/game/".
        manifest += std::string(first ? "" : ",") + R"({ "name": "scripts/)" + folder +
                    R"(.ab", "location": ")" + (downloaded ? "Must" : "BuiltIn") +
                    R"(", "assets": ["scripts/)" + folder + R"(/"] })";
        first = false;
    }
    manifest += "] }";
    dir.Write("content/manifest.json", manifest);
    Tools::Content::BuildOptions options;
    options.source = src;
    options.output = dir / "site";
    options.streamingAssets = dir / "StreamingAssets";
    options.clean = true;
    Tools::Content::BuildResult built = Tools::Content::Build(options);
    std::vector<Framework::Asset::ABFileInfo> infos;
    for (const auto& b : built.bundles) {
        infos.push_back(b.info);
        if (downloaded) {
            fs::path to = dir / "data" / "AssetBundles" / b.info.ABName;
            // The bundle name contains a folder, as in "scripts/base.ab", so that folder has to
            // exist before the copy.
            fs::create_directories(to.parent_path());
            fs::copy_file(b.file, to, fs::copy_options::overwrite_existing);
        }
    }
    return infos;
}

void LuaHost::SetUp() {
    // The entry component's classes, as the executable has them.
    Framework::AppCore::RegisterLuaClasses();
    _dir = std::make_unique<TestSupport::TempDir>("ember-luahost");
    fs::create_directories(*_dir / "data");
    fs::create_directories(*_dir / "StreamingAssets");
    Engine::Application::SetDataPath((*_dir / "data").string());
    Engine::Application::SetStreamingAssetsPath((*_dir / "StreamingAssets").string());
    Framework::Lua::ScriptLoaderBase::ForgetScripts();
    Framework::Lua::ScriptLoaderBase::SetBundleSource(nullptr);
    // The recorder is created before the runtime and released after it, so it also catches lines
    // logged while the runtime starts and ends.
    _console = std::make_unique<ConsoleLines>();
    _runtime = std::make_unique<Engine::Runtime>();
}

void LuaHost::TearDown() {
    // Services and globals are cleared while the runtime still exists. _lua and _main are plain
    // pointers, so they are set to null once it is gone.
    Framework::Core::Services::ClearAllServices();
    Framework::Core::Global::ClearAll();
    _runtime.reset();
    _lua = nullptr;
    _main = nullptr;
    Framework::Lua::ScriptLoaderBase::ForgetScripts();
    Framework::Lua::ScriptLoaderBase::SetBundleSource(nullptr);
    _console.reset();
    _dir.reset();
}

void LuaHost::UseScripts(const std::map<std::string, std::string>& scripts) {
    BuildScriptBundles(*_dir, scripts);
}

void LuaHost::Reload(const std::map<std::string, std::string>& scripts) {
    BuildScriptBundles(*_dir, scripts);
    // A restart alone would keep serving the preloaded scripts, so they are forgotten before
    // Startup runs again.
    Framework::Lua::ScriptLoaderBase::ForgetScripts();
    Started();
}

Framework::Lua::LuaManager& LuaHost::Manager() {
    // Created on first use; later calls return the same manager, so tests can mix Manager, Started
    // and Eval freely.
    if (!_lua) {
        _main = Engine::GameObject::Create("[Main]");
        _lua = _main->AddComponent<Framework::Lua::LuaManager>();
        Framework::Core::Services::AddService<Framework::Lua::ILuaManager>(_lua);
    }
    return *_lua;
}

Framework::Lua::LuaManager& LuaHost::Started() {
    Manager().Startup();
    return *_lua;
}

Engine::Lua::Value LuaHost::Eval(const std::string& code) {
    auto results = Manager().DoString(code);
    // Code that returns nothing gives a default Value instead of reading an empty list.
    return results.empty() ? Engine::Lua::Value() : results.front();
}

Engine::GameObject* LuaHost::Inactive(const std::string& name, Engine::GameObject* parent) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->SetActive(false);
    if (parent) go->GetTransform()->SetParent(parent->GetTransform(), false);
    return go;
}

}  // namespace LuaHostTest
