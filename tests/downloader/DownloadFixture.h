#pragma once
// Shared by the transfer, queue and downloader tests: a runtime driven frame by
// frame, the fault server on loopback, a temporary data folder, the console
// lines and the dialogs shown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/ui/IDialogPresenter.h"
#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/web/WebRequest.h"
#include "tests/support/FaultServer.h"
#include "tests/support/FrameDriver.h"
#include "tests/support/TempDir.h"

namespace DownloadTest {

class RecordingPresenter : public Framework::UI::IDialogPresenter {
public:
    void Present(const Framework::UI::DialogRequest& request) override { shown.push_back(request); }
    std::vector<Framework::UI::DialogRequest> shown;
};

class DownloadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Console::SetSink([this](Engine::LogType type, std::string_view line) {
            std::lock_guard lock(_m);
            _lines.push_back({type, std::string(line)});
        });
        dialogs = std::make_shared<RecordingPresenter>();
        Framework::UI::DialogPresenter::SetPresenter(dialogs);
        host = Engine::GameObject::Create("download host")->AddComponent<Engine::MonoBehaviour>();
    }
    void TearDown() override {
        Framework::UI::DialogPresenter::SetPresenter(nullptr);
        Engine::Console::ResetSink();
        EXPECT_EQ(Engine::WebRequest::ActiveCount(), 0u);
    }

    // Steps frames until `done` holds; the network decides how many. Fails the
    // test when it takes longer than `limit` of wall time.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        if (TestSupport::StepUntil(runtime, done, limit)) return true;
        ADD_FAILURE() << "did not finish in time";
        return false;
    }
    template <typename T>
    bool Finish(const Engine::Task<T>& task) {
        return StepUntil([&] { return task.IsCompleted(); });
    }
    bool Finish(const Engine::Coroutine& routine) {
        return StepUntil([&] { return routine.IsDone(); });
    }

    std::vector<std::string> Lines(Engine::LogType type) {
        std::lock_guard lock(_m);
        std::vector<std::string> out;
        for (auto& [t, l] : _lines)
            if (t == type) out.push_back(l);
        return out;
    }
    bool Logged(const std::string& part) {
        std::lock_guard lock(_m);
        for (auto& [t, l] : _lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    void ClearLines() {
        std::lock_guard lock(_m);
        _lines.clear();
    }

    // GET requests the server saw for a path, with their Range header ("" when none).
    std::vector<std::string> GetRanges(const std::string& path) {
        std::vector<std::string> out;
        for (auto& r : server.RequestsFor(path, "GET")) {
            const std::string* range = r.Header("Range");
            out.push_back(range ? *range : "");
        }
        return out;
    }

    Engine::Runtime runtime;
    TestSupport::FaultServer server;
    TestSupport::TempDir dir{"ember-downloads"};
    Engine::MonoBehaviour* host = nullptr;
    std::shared_ptr<RecordingPresenter> dialogs;

private:
    std::mutex _m;
    std::vector<std::pair<Engine::LogType, std::string>> _lines;
};

// Equal byte strings; on a difference says where, without printing the bytes.
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    return ::testing::AssertionFailure()
           << "got " << got.size() << " bytes, want " << want.size() << "; first difference at byte " << at;
}

}  // namespace DownloadTest
