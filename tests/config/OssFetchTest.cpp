// The start-up phase fetches the channel configuration record from a real
// loopback server through the one-shot HTTP read and applies it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "api/core/BuildSettings.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/web/WebRequest.h"
#include "framework/app/App.h"
#include "framework/config/AppConst.h"
#include "framework/config/AppConstTools.h"
#include "framework/records/BinaryFileTools.h"
#include "tests/asset/LogCapture.h"
#include "tests/config/ScratchDir.h"
#include "tools/httpserver/HttpServer.h"

using Framework::Asset::BinaryFileTools;
using Framework::Core::ApkConfigInfo;
using Framework::Core::AppConst;
using Framework::Core::AppInfo;
using Framework::Core::BuildSettings;

namespace {

// Runs the application's start-up phase against a loopback HTTP server and checks that the channel
// record it serves ends up in AppConst or leaves the right log line. Each case starts a server,
// points BuildSettings at it, creates the entry component with four scene strings, and pumps web
// requests and frames until the answer has been handled. The handler shares the requested paths
// and an answer counter with the test, guarded by a mutex and an atomic. Settings are reset at the
// end of a round.
std::string Record(const ApkConfigInfo& info) {
    BinaryFileTools::ByteList data;
    BinaryFileTools::ToBytes(data, info);
    return std::string(data.begin(), data.end());
}

// Looks for the text in lines of the given type only, so the same words logged at another level do
// not count.
bool Contains(const TestSupport::LogCapture& log, Engine::LogType type, const std::string& part) {
    for (const auto& l : log.lines)
        if (l.type == type && l.text.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ChannelConfigFetch, StartupPhaseFetchesTheRecordNamedAfterTheSceneAndAppliesIt) {
    const ApkConfigInfo pc{"127.0.0.1", 8300, 7, "quillmerepcgame"};
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool applied;
        Engine::LogType lineType;  // the line the outcome leaves (ignored when applied)
        const char* line;          // nullptr: no line expected
    };
    // The two refused bodies arrive with status 200, so they get past the HTTP read and are turned
    // down by the record check with a warning. The 404 stops earlier, in the read routine, with an
    // error.
    const Case cases[] = {
        {"record", 200, Record(pc), true, Engine::LogType::Log, nullptr},
        {"missing record", 404, "no", false, Engine::LogType::Error, "ReadUrlToBytesRoutine->"},
        {"port out of range", 200, Record({"127.0.0.1", 0, 7, "quillmerepcgame"}), false,
         Engine::LogType::Warning, "port 0"},
        {"not a record", 200, "<html>oops</html>", false, Engine::LogType::Warning,
         "channel configuration from http://127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScratchDir data;
        Engine::Application::SetDataPath(data.Path().string());
        AppConst::ResetRuntimeValues();

        std::mutex mutex;
        std::vector<std::string> paths;
        std::atomic<int> answered{0};
        Tools::HttpServer server([&](const Tools::HttpRequest& rq, Tools::HttpResponse& rs) {
            {
                std::lock_guard lock(mutex);
                paths.push_back(rq.path);
            }
            // Counted before the answer goes out: the client may finish before this thread runs again.
            ++answered;
            rs.Send(c.status, c.body);
        });
        server.Start();
        // Set before the runtime and the entry component exist, because the start-up phase builds
        // its request address from it.
        BuildSettings::SetConfigUrl(server.Url("/configs/"));

        TestSupport::LogCapture log;
        {
            // Lives in an inner scope, so the runtime is gone before the paths and the log are
            // examined.
            Engine::Runtime runtime;
            auto* go = Engine::GameObject::Create("entry");
            auto* app = go->AddComponent<Framework::Core::TestApp>();
            app->_channelName = "quillmere";
            app->_target = "android";
            app->_mode = "release";
            app->_area = "zh_cn";

            // Network time is real time: pump with a short socket wait between
            // frames until the answer was received and handed to the routine.
            const bool done = runtime.RunUntil(
                [&] {
                    Engine::WebRequest::PumpAll(std::chrono::milliseconds(2));
                    // Both conditions are needed. The active count is also 0 before the request
                    // starts, and the counter rises on the server side before the client has
                    // received anything.
                    return answered.load() > 0 && Engine::WebRequest::ActiveCount() == 0;
                },
                5000);
            ASSERT_TRUE(done);
            runtime.RunFrames(3, 1.0f / 30.0f);  // the routine resumes and calls back

            EXPECT_EQ(AppConst::GameAgencyId, c.applied ? pc.Channel : AppInfo::GameAgencyId);
            EXPECT_EQ(AppConst::Host, c.applied ? pc.Host : "");
            EXPECT_EQ(AppConst::Port, c.applied ? pc.Port : 0);
        }
        {
            std::lock_guard lock(mutex);
            // One request per start, also after a 404 or an unusable body: a failed fetch is not
            // repeated.
            ASSERT_EQ(paths.size(), 1u);
            EXPECT_EQ(paths[0], "/configs/quillmere.android.release.zh_cn.bytes");
        }
        if (c.applied) {
            EXPECT_TRUE(Contains(log, Engine::LogType::Log, pc.DebugAll()));
        } else if (c.line) {
            EXPECT_TRUE(Contains(log, c.lineType, c.line));
        } else {
            EXPECT_FALSE(Contains(log, Engine::LogType::Log, "host:"));
        }
        server.Stop();
        BuildSettings::Reset();
        AppConst::ResetRuntimeValues();
    }
}
