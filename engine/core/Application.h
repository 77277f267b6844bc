#pragma once
// Application and device services of the platform: folders, version, frame
// rate, quitting, opening addresses, the screen, device identity and runtime
// permissions. Everything is settable so that boot code and tests can describe
// the device. Safe to call from any thread unless noted.
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Application {
public:
    // Writable data folder. Default: $XDG_DATA_HOME/emberstride, else
    // $HOME/.local/share/emberstride, else ./data.
    static std::string DataPath();
    static void SetDataPath(std::string path);
    // Built-in (read-only) content folder. Default: "<executable folder>/StreamingAssets".
    static std::string StreamingAssetsPath();
    static void SetStreamingAssetsPath(std::string path);
    // Temporary folder for caches. Default: DataPath() + "/cache".
    static std::string TemporaryCachePath();

    // Installed app version (default "1.0.0").
    static std::string Version();
    static void SetVersion(std::string version);
    static std::string ProductName();
    static void SetProductName(std::string name);
    static std::string Identifier();
    static void SetIdentifier(std::string id);

    // -1: the platform default (the runtime uses 60 fps).
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool RunInBackground();
    static void SetRunInBackground(bool v);

    // Platform name as content paths use it (default "Android"); settable.
    static std::string Platform();
    static void SetPlatform(std::string platform);
    static bool IsEditor() { return false; }
    static bool IsMobilePlatform();
    static bool IsPlaying();  // a Runtime exists

    // Records the address and logs it; never starts a program.
    static void OpenURL(std::string_view url);
    static std::vector<std::string> OpenedURLs();

    // Asks the runtime loop to stop after the current frame.
    static void Quit(int exitCode = 0);
    static bool IsQuitRequested();
    static int ExitCode();

    // Clears the quit request, opened URLs and the frame-rate setting (done by Runtime::Shutdown).
    static void ResetRunState();
};

enum class FullScreenMode {
    ExclusiveFullScreen = 0,
    FullScreenWindow = 1,
    MaximizedWindow = 2,
    Windowed = 3
};

enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class Screen {
public:
    static int Width();   // default 1280
    static int Height();  // default 720
    static void SetResolution(int width, int height);
    static void SetResolution(int width, int height, FullScreenMode mode);
    static float Dpi();  // default 160
    static void SetDpi(float dpi);
    static int GetSleepTimeout();  // default SleepTimeout::SystemSetting
    static void SetSleepTimeout(int value);
    static FullScreenMode GetFullScreenMode();  // default Windowed
    static void SetFullScreenMode(FullScreenMode mode);
    static bool FullScreen();
    static ScreenOrientation Orientation();
    static void SetOrientation(ScreenOrientation o);
    static void ResetRunState();
};

class SystemInfo {
public:
    static std::string DeviceModel();  // default "PC"
    static void SetDeviceModel(std::string model);
    static std::string DeviceName();
    static void SetDeviceName(std::string name);
    // Stable per machine by default (derived from /etc/machine-id or the host name).
    static std::string DeviceUniqueIdentifier();
    static void SetDeviceUniqueIdentifier(std::string id);
    static std::string OperatingSystem();
    static void SetOperatingSystem(std::string os);
    static int SystemMemorySize();  // MB
};

// Runtime permissions. By default nothing is granted and a request only records
// itself; with GrantOnRequest a request grants the permission at once.
class Permission {
public:
    static constexpr const char* ExternalStorageWrite = "android.permission.WRITE_EXTERNAL_STORAGE";
    static constexpr const char* ExternalStorageRead = "android.permission.READ_EXTERNAL_STORAGE";
    static constexpr const char* Camera = "android.permission.CAMERA";
    static constexpr const char* Microphone = "android.permission.RECORD_AUDIO";

    static bool HasUserAuthorizedPermission(std::string_view name);
    static void RequestUserPermission(std::string_view name);

    static void SetGranted(std::string_view name, bool granted);
    static void SetGrantOnRequest(bool grant);
    static bool GrantOnRequest();
    // Every request in order (repeats included).
    static std::vector<std::string> RequestLog();
    // Forgets grants, requests and the policy.
    static void Reset();
};

}  // namespace Engine
