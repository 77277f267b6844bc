#pragma once
// Shared set-up of the updater tests: a real runtime over a temporary data
// folder, content sites built by the content tool's library and served on
// loopback, a recording dialog presenter, and helpers that drive routines
// frame by frame until they end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/core/BuildSettings.h"
#include "api/ui/IDialogPresenter.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/web/WebRequest.h"
#include "framework/config/UpdaterConst.h"
#include "framework/records/ABFileInfo.h"
#include "framework/records/BinaryFileTools.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FaultServer.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentBuild.h"

namespace UpdaterTest {

namespace fs = std::filesystem;
using Framework::Asset::ABFileInfo;
using Framework::Asset::ABLocationType;

// One bundle of a content site: a single asset file of the given bytes.
struct BundleDef {
    std::string name;
    ABLocationType location = ABLocationType::Must;
    int priority = 0;
    std::string bytes;
};

// A content source built into a server folder below `root`.
struct Site {
    fs::path output;        // the tool's OUT: "game/..." below it
    fs::path updateFolder;  // OUT/game/emberstride/zh_cn/quillmere/android/release
    std::string urlPrefix;  // "/game/emberstride/zh_cn/quillmere/android/release/"
    std::vector<ABFileInfo> infos;
    std::map<std::string, std::string> bundleBytes;  // name -> bundle file bytes

    const ABFileInfo& Info(const std::string& name) const;
};

// Writes a manifest with the bundles and builds it with the content tool.
Site BuildSite(const fs::path& root, const std::vector<BundleDef>& bundles,
               const std::string& version = "1.0.0");
// Registers every file of the site's update folder on the fault server.
void Serve(TestSupport::FaultServer& server, const Site& site);

// Every console line, any thread.
class LogCapture : public TestSupport::ConsoleCapture {
public:
    std::vector<std::string> Lines(Engine::LogType type) const { return Texts(type); }
    std::vector<std::string> All() const { return AllTexts(); }
};

// Records every dialog; a test may press a button of one.
class DialogRecorder : public Framework::UI::IDialogPresenter {
public:
    void Present(const Framework::UI::DialogRequest& request) override { requests.push_back(request); }
    std::vector<Framework::UI::DialogRequest> requests;
    std::size_t CountText(const std::string& text) const;
};

class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    fs::path Data() const { return _dir.Path() / "data"; }
    fs::path Bundles() const { return Framework::Updater::UpdaterConst::PATH_UPDATE_FILE(); }
    fs::path BundlePath(const std::string& name) const { return Bundles() / name; }
    fs::path RecordPath(const std::string& name) const { return Bundles() / (name + "FileInfo.bytes"); }
    fs::path TempPath(const std::string& name) const { return Bundles() / (name + ".temp"); }
    // Points the build settings at the fault server.
    void UseServer(TestSupport::FaultServer& server);

    // Starts the routine on a host object and steps frames until it ends (or a
    // generous wall-clock bound passes, which fails the test).
    Engine::Coroutine RunToEnd(Engine::Routine routine,
                               std::chrono::seconds bound = std::chrono::seconds(30));
    // Steps frames until pred holds (bounded as above); false if it never did.
    bool StepUntil(const std::function<bool()>& pred, std::chrono::seconds bound = std::chrono::seconds(30));
    // The error message that ended a routine, "" when none.
    static std::string ErrorOf(const Engine::Coroutine& c);

    // A record file read back; false when it is missing or does not read.
    bool ReadRecord(const std::string& name, ABFileInfo& out) const;

    TestSupport::TempDir _dir{"ember-updater"};
    std::unique_ptr<LogCapture> _log;
    std::shared_ptr<DialogRecorder> _dialogs;
    std::unique_ptr<Engine::Runtime> _runtime;
    Engine::MonoBehaviour* _host = nullptr;
};

}  // namespace UpdaterTest
