#pragma once
// A runtime driven by Step, the channel id of the test, the reports the
// listener saw, and the console lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/sdk/ISDK.h"
#include "engine/core/Runtime.h"
#include "framework/config/AppConst.h"
#include "sdk/GameSDK.h"
#include "tests/support/ConsoleCapture.h"

namespace SdkTest {

struct Report {
    std::string api;
    SDK::SDKResult result;
};

class SdkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        _runtime = std::make_unique<Engine::Runtime>();
        _listener = SDK::MakeListener([this](const std::string& api, const SDK::SDKResult& r) {
            reports.push_back({api, r});
        });
    }
    void TearDown() override {
        SDK::GameSDK::Reset();
        _runtime.reset();
        Framework::Core::AppConst::GameAgencyId = Framework::Core::AppConst::GameAgencyType::TARVO_ID;
    }
    void Channel(int id) { Framework::Core::AppConst::GameAgencyId = id; }
    void Step(int frames = 1, float dt = 1.0f / 30) {
        for (int i = 0; i < frames; ++i)
            _runtime->Step(dt);
    }
    // Steps until `done` holds, at most `frames` frames; true when it held.
    bool StepUntil(const std::function<bool()>& done, int frames = 100) {
        for (int i = 0; i < frames && !done(); ++i)
            Step();
        return done();
    }
    std::size_t ReportsOf(const std::string& api) const {
        std::size_t n = 0;
        for (const auto& r : reports)
            n += r.api == api;
        return n;
    }

    TestSupport::ConsoleCapture console;
    std::unique_ptr<Engine::Runtime> _runtime;
    SDK::SDKListener _listener;
    std::vector<Report> reports;
};

}  // namespace SdkTest
