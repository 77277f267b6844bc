// Application, screen, device and permission services.
#include "EngineTestSupport.h"
#include "engine/core/Application.h"

using namespace Engine;
using namespace EngineTest;

// Exercises static services: opened URLs, the quit request, screen settings, device data and
// permissions. They can be called with no Runtime alive, so the tests watch which values a Runtime
// resets when it ends and which outlast it. State that outlasts it is put back by hand so that the
// next test finds the defaults.
TEST(ApplicationTest, OpenUrlIsRecordedAndLoggedButNothingRuns) {
    ConsoleCapture console;
    Runtime rt;
    Application::OpenURL("http://127.0.0.1:1/UserProtocol.txt");
    Application::OpenURL("$(touch /tmp/should-not-exist)");
    EXPECT_EQ(Application::OpenedURLs(), (std::vector<std::string>{"http://127.0.0.1:1/UserProtocol.txt",
                                                                   "$(touch /tmp/should-not-exist)"}));
    EXPECT_EQ(console.Count(LogType::Log, "UserProtocol.txt"), 1);
    // Had the text been passed to a shell, the command substitution in it would have created this
    // file.
    EXPECT_FALSE(std::filesystem::exists("/tmp/should-not-exist"));
}

TEST(ApplicationTest, QuitEndsRunWithTheExitCodeAndTheRunStateIsReset) {
    struct Quitter : MonoBehaviour {
        int frames = 0;
        void Update() override {
            // Asks to quit during the third update. Run returns the code 7 after that frame, so
            // the counter stops at 3.
            if (++frames == 3) Application::Quit(7);
        }
    };
    {
        // The inner scope ends the Runtime before the checks below, which expect its destruction
        // to have cleared the application and screen state.
        Runtime rt;
        Application::SetTargetFrameRate(1000);  // keep the real-time loop short
        Application::SetRunInBackground(true);
        Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
        Screen::SetFullScreenMode(FullScreenMode::ExclusiveFullScreen);
        auto* q = GameObject::Create("q")->AddComponent<Quitter>();
        EXPECT_EQ(rt.Run(), 7);
        EXPECT_EQ(q->frames, 3);
        EXPECT_TRUE(Application::IsQuitRequested());
        // Adds an entry after Run has returned, so that the empty list below proves a reset.
        Application::OpenURL("http://127.0.0.1:1/");
    }
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_EQ(Application::ExitCode(), 0);
    EXPECT_TRUE(Application::OpenedURLs().empty());
    EXPECT_EQ(Application::TargetFrameRate(), -1);
    EXPECT_FALSE(Application::RunInBackground());
    EXPECT_EQ(Screen::GetSleepTimeout(), SleepTimeout::SystemSetting);
    EXPECT_EQ(Screen::GetFullScreenMode(), FullScreenMode::Windowed);
}

TEST(ApplicationTest, PermissionsFollowGrantsAndThePolicy) {
    // Grants are kept statically and outlive a Runtime, so the test starts from an empty set.
    Permission::Reset();
    const char* wifi = "android.permission.ACCESS_WIFI_STATE";
    EXPECT_FALSE(Permission::HasUserAuthorizedPermission(wifi));
    Permission::RequestUserPermission(wifi);
    EXPECT_FALSE(Permission::HasUserAuthorizedPermission(wifi)) << "a request alone grants nothing";
    // With this policy on, a request grants the permission; the grant can still be withdrawn
    // directly afterwards.
    Permission::SetGrantOnRequest(true);
    Permission::RequestUserPermission(wifi);
    EXPECT_TRUE(Permission::HasUserAuthorizedPermission(wifi));
    Permission::SetGranted(wifi, false);
    EXPECT_FALSE(Permission::HasUserAuthorizedPermission(wifi));
    Permission::SetGranted(Permission::Camera, true);
    EXPECT_TRUE(Permission::HasUserAuthorizedPermission("android.permission.CAMERA"));
    // Both requests are logged, including the one that granted nothing; SetGranted leaves no
    // entry.
    EXPECT_EQ(Permission::RequestLog(), (std::vector<std::string>{wifi, wifi}));
    {
        Runtime rt;  // a restart keeps device grants
    }
    EXPECT_TRUE(Permission::HasUserAuthorizedPermission(Permission::Camera));
    Permission::Reset();
    EXPECT_FALSE(Permission::HasUserAuthorizedPermission(Permission::Camera));
    EXPECT_TRUE(Permission::RequestLog().empty());
    EXPECT_FALSE(Permission::GrantOnRequest());
}

TEST(ApplicationTest, ScreenAndDeviceDefaultsAndOverrides) {
    EXPECT_EQ(Screen::Width(), 1280);
    EXPECT_EQ(Screen::Height(), 720);
    Screen::SetResolution(800, 600, FullScreenMode::Windowed);
    EXPECT_EQ(Screen::Width(), 800);
    EXPECT_EQ(Screen::Height(), 600);
    // Puts the default size back, as no Runtime exists here whose end could reset it. The device
    // model below is restored for the same reason.
    Screen::SetResolution(1280, 720);
    std::string id = SystemInfo::DeviceUniqueIdentifier();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(SystemInfo::DeviceUniqueIdentifier(), id) << "stable";
    SystemInfo::SetDeviceModel("Pixel Test");
    EXPECT_EQ(SystemInfo::DeviceModel(), "Pixel Test");
    SystemInfo::SetDeviceModel("PC");
    EXPECT_EQ(Application::Version(), "1.0.0");
    EXPECT_FALSE(Application::IsEditor());
    // Playing depends on a living Runtime, so the answer changes as soon as one is constructed
    // below.
    EXPECT_FALSE(Application::IsPlaying());
    Runtime rt;
    EXPECT_TRUE(Application::IsPlaying());
}
