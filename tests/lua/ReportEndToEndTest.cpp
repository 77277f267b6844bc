// Error reports leave the real executable: the demo content runs into the Lua
// game, whose login fails against a game server address where nothing
// listens. The error lines are collected by the logger's helper and arrive at a
// report server on a loopback port as batched entries carrying the context
// fields the entry script set.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/DemoSite.h"
#include "tests/support/TempDir.h"
#include "tools/httpserver/HttpServer.h"

namespace fs = std::filesystem;

namespace {

fs::path BinDir() {
    return TestSupport::ChildProcess::BinDir();
}

std::string RunCommand(const std::string& cmd, int& status) {
    auto r = TestSupport::RunCommand(cmd);
    status = r.status;
    return r.output;
}

TEST(ReportEndToEnd, TheRunSendsTheCollectedErrorsWithTheScriptsContext) {
    const fs::path bin = BinDir();
    ASSERT_TRUE(fs::exists(bin / "emberstride")) << bin;
    TestSupport::TempDir dir("ember-report");

    std::mutex lock;
    std::vector<Tools::HttpRequest> reports;
    Tools::HttpServer reportServer([&](const Tools::HttpRequest& request, Tools::HttpResponse& response) {
        {
            std::lock_guard g(lock);
            reports.push_back(request);
        }
        response.Send(200, "ok");
    });
    reportServer.Start();

    TestSupport::DemoSite site(dir.Path(), "127.0.0.1",
                               1);  // nothing listens: the login fails with an error line
    const std::string reportUrl = "http://127.0.0.1:" + std::to_string(reportServer.Port()) + "/report";

    int status = -1;
    const std::string out =
        RunCommand((bin / "emberstride").string() + " run" + site.ClientOptions() + " --report-url " +
                       reportUrl + " --app-version 1.0.0 --agree --seconds 4",
                   status);
    EXPECT_EQ(status, 0) << out;
    ASSERT_NE(out.find("login result: failed"), std::string::npos) << out;
    site.Stop();
    reportServer.Stop();

    std::string bodies;
    for (const auto& r : reports) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/report");
        bodies += r.body;
    }
    ASSERT_FALSE(reports.empty()) << out;
    // One entry of the failed login, with the fields the entry script set.
    const std::size_t at = bodies.find("login result: failed");
    ASSERT_NE(at, std::string::npos) << bodies;
    const std::size_t start = bodies.rfind("clientversion:", at);
    ASSERT_NE(start, std::string::npos) << bodies;
    const std::string entry = bodies.substr(start, bodies.find(" | \n", at) - start);
    EXPECT_EQ(entry.rfind("clientversion:1.0.0 uid:  device:", 0), 0u) << entry;
    EXPECT_NE(entry.find(" platChannel:quillmere scenename:Game debug_build_ver:"), std::string::npos)
        << entry;
    EXPECT_EQ(entry.find("platname: "), std::string::npos) << "the script set the platform name: " << entry;
    // Every entry of a batch ends with the separator.
    for (const auto& r : reports)
        EXPECT_EQ(r.body.substr(r.body.size() - 4), " | \n") << r.body;
}

}  // namespace
