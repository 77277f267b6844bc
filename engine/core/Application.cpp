/*
 * Answers questions about the application, screen, device and permissions from in-process state
 * instead of a real mobile platform. Each group has its own function-local static with its own
 * mutex, and getters return copies made under that lock. Defaults that depend on the machine, such
 * as paths, host name and device id, are worked out when asked for and give way to values that
 * were set. Since the mutexes are not recursive, a method that calls another locking method of its
 * group must not hold the lock.
 */
#include "engine/core/Application.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/Runtime.h"

namespace Engine {
namespace {

// Prefers XDG_DATA_HOME, then HOME, then a folder relative to the working directory. A variable
// that is set but empty counts as unset, which avoids a path starting at the root.
std::string DefaultDataPath() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/emberstride";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/emberstride";
    return "data";
}

std::string ExecutableFolder() {
    std::error_code ec;
    // The error_code overload does not throw; if the link cannot be read, the working directory
    // stands in.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

struct AppState {
    std::mutex mutex;
    std::string dataPath, streamingAssetsPath, version = "1.0.0", productName = "emberstride",
                                               identifier = "com.emberstride.client", platform = "Android";
    // Separate flags let an explicitly set empty path differ from one that was never set.
    bool dataPathSet = false, streamingSet = false;
    int targetFrameRate = -1;
    bool runInBackground = false;
    std::vector<std::string> openedUrls;
    // Atomic so that quit requests and checks need no lock.
    std::atomic<bool> quit{false};
    std::atomic<int> exitCode{0};
};
AppState& App() {
    static AppState s;
    return s;
}

struct ScreenState {
    std::mutex mutex;
    int width = 1280, height = 720;
    float dpi = 160;
    int sleepTimeout = SleepTimeout::SystemSetting;
    FullScreenMode mode = FullScreenMode::Windowed;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};
ScreenState& Scr() {
    static ScreenState s;
    return s;
}

// Uses the machine id when it can be read and has at least 16 characters, else a hexadecimal hash
// of the host name. The fallback therefore changes when the host is renamed.
std::string DefaultDeviceId() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    if (in >> id && id.size() >= 16) return id;
    char host[256] = {};
    // The zeroed buffer and the length reduced by one guarantee a terminating null even if the
    // name is truncated.
    gethostname(host, sizeof host - 1);
    std::ostringstream os;
    os << std::hex << std::hash<std::string>()(std::string("emberstride:") + host);
    return os.str();
}

struct DeviceState {
    std::mutex mutex;
    std::string model = "PC", name, uniqueId, os = "Linux";
    bool idSet = false;
};
DeviceState& Dev() {
    static DeviceState s;
    return s;
}

struct PermissionState {
    std::mutex mutex;
    // The transparent comparator allows lookups by string_view without a temporary string.
    std::set<std::string, std::less<>> granted;
    std::vector<std::string> requests;
    bool grantOnRequest = false;
};
PermissionState& Perm() {
    static PermissionState s;
    return s;
}

}  // namespace

// ---- Application

std::string Application::DataPath() {
    auto& s = App();
    std::lock_guard lock(s.mutex);
    // The default is computed on each call and not stored, so environment changes show until a
    // path is set.
    return s.dataPathSet ? s.dataPath : DefaultDataPath();
}
void Application::SetDataPath(std::string path) {
    auto& s = App();
    std::lock_guard lock(s.mutex);
    s.dataPath = std::move(path);
    s.dataPathSet = true;
}
std::string Application::StreamingAssetsPath() {
    auto& s = App();
    std::lock_guard lock(s.mutex);
    return s.streamingSet ? s.streamingAssetsPath : ExecutableFolder() + "/StreamingAssets";
}
void Application::SetStreamingAssetsPath(std::string path) {
    auto& s = App();
    std::lock_guard lock(s.mutex);
    s.streamingAssetsPath = std::move(path);
    s.streamingSet = true;
}
std::string Application::TemporaryCachePath() {
    // Takes no lock here because DataPath locks the same mutex. The folder follows SetDataPath and
    // is only named, not created.
    return DataPath() + "/cache";
}

// Generates a locked getter and setter for one string field. The getter returns by value, since a
// reference would outlive the lock.
#define EMBER_APP_STRING(Getter, Setter, field) \
    std::string Application::Getter() {         \
        std::lock_guard lock(App().mutex);      \
        return App().field;                     \
    }                                           \
    void Application::Setter(std::string v) {   \
        std::lock_guard lock(App().mutex);      \
        App().field = std::move(v);             \
    }
EMBER_APP_STRING(Version, SetVersion, version)
EMBER_APP_STRING(ProductName, SetProductName, productName)
EMBER_APP_STRING(Identifier, SetIdentifier, identifier)
EMBER_APP_STRING(Platform, SetPlatform, platform)
#undef EMBER_APP_STRING

int Application::TargetFrameRate() {
    std::lock_guard lock(App().mutex);
    return App().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    std::lock_guard lock(App().mutex);
    App().targetFrameRate = fps;
}
bool Application::RunInBackground() {
    std::lock_guard lock(App().mutex);
    return App().runInBackground;
}
void Application::SetRunInBackground(bool v) {
    std::lock_guard lock(App().mutex);
    App().runInBackground = v;
}
bool Application::IsMobilePlatform() {
    // The platform starts as "Android", so this is true until SetPlatform names something else.
    auto p = Platform();
    return p == "Android" || p == "IPhonePlayer" || p == "iOS";
}
bool Application::IsPlaying() {
    return Runtime::Current() != nullptr;
}

void Application::OpenURL(std::string_view url) {
    {
        // The inner scope ends the lock before Console::Log, so logging does not run with the
        // mutex held.
        std::lock_guard lock(App().mutex);
        App().openedUrls.emplace_back(url);
    }
    // Recorded only: a headless client never starts a browser or any other program.
    Console::Log("OpenURL: " + std::string(url));
}
std::vector<std::string> Application::OpenedURLs() {
    std::lock_guard lock(App().mutex);
    return App().openedUrls;
}

void Application::Quit(int exitCode) {
    // The code is stored before the flag, so a thread that sees the quit request also sees this
    // exit code or a newer one.
    App().exitCode.store(exitCode);
    App().quit.store(true);
}
bool Application::IsQuitRequested() {
    return App().quit.load();
}
int Application::ExitCode() {
    return App().exitCode.load();
}

// Clears only what belongs to one run: quit state, opened URLs, frame rate and background flag.
// Paths, version, product name, identifier and platform survive.
void Application::ResetRunState() {
    auto& s = App();
    s.quit.store(false);
    s.exitCode.store(0);
    std::lock_guard lock(s.mutex);
    s.openedUrls.clear();
    s.targetFrameRate = -1;
    s.runInBackground = false;
}

// ---- Screen

int Screen::Width() {
    std::lock_guard lock(Scr().mutex);
    return Scr().width;
}
int Screen::Height() {
    std::lock_guard lock(Scr().mutex);
    return Scr().height;
}
void Screen::SetResolution(int width, int height) {
    std::lock_guard lock(Scr().mutex);
    // Both sides are kept at 1 or more, so code dividing by the size does not meet zero; 0 x -5
    // becomes 1 x 1.
    Scr().width = std::max(1, width);
    Scr().height = std::max(1, height);
}
void Screen::SetResolution(int width, int height, FullScreenMode mode) {
    // Each call locks for itself, so no lock may be held here.
    SetResolution(width, height);
    SetFullScreenMode(mode);
}
float Screen::Dpi() {
    std::lock_guard lock(Scr().mutex);
    return Scr().dpi;
}
void Screen::SetDpi(float dpi) {
    std::lock_guard lock(Scr().mutex);
    Scr().dpi = dpi;
}
int Screen::GetSleepTimeout() {
    std::lock_guard lock(Scr().mutex);
    return Scr().sleepTimeout;
}
void Screen::SetSleepTimeout(int value) {
    std::lock_guard lock(Scr().mutex);
    Scr().sleepTimeout = value;
}
FullScreenMode Screen::GetFullScreenMode() {
    std::lock_guard lock(Scr().mutex);
    return Scr().mode;
}
void Screen::SetFullScreenMode(FullScreenMode mode) {
    std::lock_guard lock(Scr().mutex);
    Scr().mode = mode;
}
bool Screen::FullScreen() {
    return GetFullScreenMode() != FullScreenMode::Windowed;
}
ScreenOrientation Screen::Orientation() {
    std::lock_guard lock(Scr().mutex);
    return Scr().orientation;
}
void Screen::SetOrientation(ScreenOrientation o) {
    std::lock_guard lock(Scr().mutex);
    Scr().orientation = o;
}
// Restores the sleep timeout and window mode only; resolution, DPI and orientation carry over to
// the next run.
void Screen::ResetRunState() {
    std::lock_guard lock(Scr().mutex);
    Scr().sleepTimeout = SleepTimeout::SystemSetting;
    Scr().mode = FullScreenMode::Windowed;
}

// ---- SystemInfo

std::string SystemInfo::DeviceModel() {
    std::lock_guard lock(Dev().mutex);
    return Dev().model;
}
void SystemInfo::SetDeviceModel(std::string model) {
    std::lock_guard lock(Dev().mutex);
    Dev().model = std::move(model);
}
std::string SystemInfo::DeviceName() {
    std::lock_guard lock(Dev().mutex);
    // An empty name means not yet looked up. The host name is then cached, and setting an empty
    // name brings the lookup back.
    if (Dev().name.empty()) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        Dev().name = host;
    }
    return Dev().name;
}
void SystemInfo::SetDeviceName(std::string name) {
    std::lock_guard lock(Dev().mutex);
    Dev().name = std::move(name);
}
std::string SystemInfo::DeviceUniqueIdentifier() {
    std::lock_guard lock(Dev().mutex);
    // The default id is worked out once and kept, so it stays the same for the process. A set id
    // wins even when empty, because the flag decides and not the text.
    if (!Dev().idSet) {
        Dev().uniqueId = DefaultDeviceId();
        Dev().idSet = true;
    }
    return Dev().uniqueId;
}
void SystemInfo::SetDeviceUniqueIdentifier(std::string id) {
    std::lock_guard lock(Dev().mutex);
    Dev().uniqueId = std::move(id);
    Dev().idSet = true;
}
std::string SystemInfo::OperatingSystem() {
    std::lock_guard lock(Dev().mutex);
    return Dev().os;
}
void SystemInfo::SetOperatingSystem(std::string os) {
    std::lock_guard lock(Dev().mutex);
    Dev().os = std::move(os);
}
int SystemInfo::SystemMemorySize() {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 when a value is unavailable; 0 then reports an unknown size.
    if (pages <= 0 || size <= 0) return 0;
    // Widened before multiplying so the byte count fits even where long has 32 bits. For example,
    // 4194304 pages of 4096 bytes give 16384 MiB.
    return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}

// ---- Permission

bool Permission::HasUserAuthorizedPermission(std::string_view name) {
    auto& s = Perm();
    std::lock_guard lock(s.mutex);
    return s.granted.find(name) != s.granted.end();
}
// Logs every request, repeats included, and answers it at once: the permission is granted only if
// grantOnRequest is set, and an earlier grant is never withdrawn.
void Permission::RequestUserPermission(std::string_view name) {
    auto& s = Perm();
    std::lock_guard lock(s.mutex);
    s.requests.emplace_back(name);
    if (s.grantOnRequest) s.granted.emplace(name);
}
void Permission::SetGranted(std::string_view name, bool granted) {
    auto& s = Perm();
    std::lock_guard lock(s.mutex);
    // Granting twice or revoking something not granted changes nothing. Revoking goes through find
    // because erasing by a string_view key needs C++23.
    if (granted)
        s.granted.emplace(name);
    else if (auto it = s.granted.find(name); it != s.granted.end())
        s.granted.erase(it);
}
void Permission::SetGrantOnRequest(bool grant) {
    std::lock_guard lock(Perm().mutex);
    Perm().grantOnRequest = grant;
}
bool Permission::GrantOnRequest() {
    std::lock_guard lock(Perm().mutex);
    return Perm().grantOnRequest;
}
std::vector<std::string> Permission::RequestLog() {
    std::lock_guard lock(Perm().mutex);
    return Perm().requests;
}
// Also turns automatic granting off, so later requests are only logged until it is enabled again.
void Permission::Reset() {
    auto& s = Perm();
    std::lock_guard lock(s.mutex);
    s.granted.clear();
    s.requests.clear();
    s.grantOnRequest = false;
}

}  // namespace Engine
