/*
 * Drives a native SDK library loaded at run time and turns its results into reports to the
 * listeners. Initialisation runs as a coroutine: it waits, finds the game window, loads the
 * library, initialises it and keeps the interface handle it returns. Login, logout and payment
 * pass that handle back to the library, so they first go through Live, which demands both the
 * library and the handle. A successful logout gives the handle up, and from then on Live refuses.
 */
#include "sdk/quillmere/QuillmereGameSDK.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "sdk/SdkText.h"

#ifndef EMBER_PC_GAME_KEY
#define EMBER_PC_GAME_KEY "fhzt"
#endif
#ifndef EMBER_GAME_DISPLAY_NAME
#define EMBER_GAME_DISPLAY_NAME "烽火征途"
#endif
#ifndef EMBER_PC_SDK_LIBRARY
#define EMBER_PC_SDK_LIBRARY "QuillmereGameEngine.so"
#endif

namespace SDK::QuillmereGame {

namespace {

using K = QuillmereGameSDKConstKey;

// Holds the library path in a function-local static, built on first use. A new path matters only
// until LoadLibrary has succeeded, because later calls return early.
std::string& PathSlot() {
    static std::string path = EMBER_PC_SDK_LIBRARY;
    return path;
}

// Takes a relative path from the executable's directory, not the working directory: for
// /opt/game/run, a.so becomes /opt/game/a.so. If the link can't be read, the path is returned
// unchanged.
std::string Resolve(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty() || fs::path(path).is_absolute()) return path;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? path : (exe.parent_path() / path).string();
}

void Trace(const std::string& line) {
    Engine::Console::Log(line);
}

std::string Decimal(const void* p) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(p));
}

// Called for each window; true goes on to the next one, false ends the search. A match has no
// parent, belongs to the given process and has exactly the display name as its title.
bool OnWindowEnum(Engine::WindowHandle hwnd, std::intptr_t processId) {
    using W = Engine::WindowSystem;
    if (W::GetParent(hwnd) != 0) return true;
    if (W::GetWindowThreadProcessId(hwnd) != static_cast<std::uint32_t>(processId)) return true;
    int length = W::GetWindowTextLength(hwnd);
    // One byte more than the title for the closing zero: a length of 4 gives 5 bytes. A negative
    // length counts as 0.
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    W::GetWindowText(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    std::string title(buffer.data());
    Trace("---------------获取游戏窗口  3----" + title);
    if (title != QuillmereGameSDK::DisplayName()) return true;
    QuillmereGameSDK::gameMainptrWnd = hwnd;
    // EnumWindows returns false both when this callback stops it and when it fails. A cleared
    // error code lets GetProcessWnd tell a match from a failure.
    W::SetLastError(0);
    return false;
}

}  // namespace

Engine::WindowHandle QuillmereGameSDK::gameMainptrWnd = 0;

std::string QuillmereGameSDK::GameKey() {
    return EMBER_PC_GAME_KEY;
}
std::string QuillmereGameSDK::DisplayName() {
    return EMBER_GAME_DISPLAY_NAME;
}
std::string QuillmereGameSDK::LibraryPath() {
    return PathSlot();
}
void QuillmereGameSDK::SetLibraryPath(std::string path) {
    PathSlot() = std::move(path);
}

// A true result means the callback never stopped the search, so no window matched. Both that and a
// failure return 0, which InitRoutine takes as not found.
Engine::WindowHandle QuillmereGameSDK::GetProcessWnd() {
    using W = Engine::WindowSystem;
    const auto pid = static_cast<std::intptr_t>(W::CurrentProcessId());
    if (W::EnumWindows(&OnWindowEnum, pid)) return 0;
    if (W::GetLastError() != 0) return 0;
    return gameMainptrWnd;
}

int QuillmereGameSDK::MessageBox(const std::string& text, const std::string& caption) {
    return Engine::WindowSystem::MessageBox(gameMainptrWnd, text, caption, 0);
}

void QuillmereGameSDK::Awake() {
    Trace("SDK-------Quillmere------创建");
    GetGameObject()->SetName(ObjectName);
    Engine::Object::DontDestroyOnLoad(GetGameObject());
}

void QuillmereGameSDK::DoInit() {
    Trace("SDK-------Quillmere------初始化");
    if (_initStarted) {
        Engine::Console::LogWarning("SDK-------Quillmere: initialisation already runs once; ignored");
        return;
    }
    // Set before the coroutine starts, so a second call during the wait can't start another. A
    // failed initialisation does not clear it.
    _initStarted = true;
    StartCoroutine(InitRoutine());
}

// Stores the library only after all six functions are found. If one is missing, _library stays
// null and the function pointers already set must not be used; Live checks for that.
bool QuillmereGameSDK::LoadLibrary(std::string& error) {
    if (_library) return true;
    auto lib = Engine::DynamicLibrary::Open(Resolve(LibraryPath()), error);
    if (!lib) return false;
    if (!(_init = lib->Function<GameEngine_Init_t>("GameEngine_Init_f", error))) return false;
    if (!(_getInterface = lib->Function<GameEngine_GetInterface_t>("GameEngine_GetInterface_f", error)))
        return false;
    if (!(_getGameParam = lib->Function<IGetGameParam_t>("IGetGameParam_f", error))) return false;
    if (!(_release = lib->Function<GameEngine_Release_t>("GameEngine_Release_f", error))) return false;
    if (!(_iapPay = lib->Function<BShowIapPayWnd_t>("BShowIapPayWnd_f", error))) return false;
    if (!(_miniPay = lib->Function<BShowMiniPayWnd_t>("BShowMiniPayWnd_f", error))) return false;
    _library = std::move(lib);
    return true;
}

// The error field is filled on success too, then with a success text, so listeners must judge by
// the result field.
void QuillmereGameSDK::ReportInit(bool ok, const std::string& error) {
    SDKResult r;
    r.Set(K::RESULT, ok);
    r.Set(K::ERROR, error);
    ForAllCallback(K::INIT, r);
}

Engine::Routine QuillmereGameSDK::InitRoutine() {
    Trace("SDK-------Quillmere--延时1秒后初始化");
    co_await Engine::WaitForSeconds(1.0f);
    Trace("SDK-------Quillmere--延时1----初始化");
    gameMainptrWnd = GetProcessWnd();
    // Falls back to a lookup by title alone, without the process check. If that finds nothing
    // either, initialisation still goes on with a window handle of 0.
    if (gameMainptrWnd == 0) gameMainptrWnd = Engine::WindowSystem::FindWindow(nullptr, DisplayName());
    Trace("SDK-------Quillmere--延时1----初始化 gameMainptrWnd " + std::to_string(gameMainptrWnd));

    std::string error;
    if (!LoadLibrary(error)) {
        Engine::Console::LogError("SDK-------Quillmere: " + error);
        ReportInit(false, error);
        co_return;
    }
    const std::string key = GameKey();
    const bool ok = _init(key.c_str(), GameType, reinterpret_cast<void*>(gameMainptrWnd)) != 0;
    Trace(std::string("SDK-------Quillmere--延时state----初始化   ") + (ok ? "True" : "False"));
    // The interface is taken only from a library that initialised.
    void* handle = ok ? _getInterface() : nullptr;
    Trace("SDK-------Quillmere--延时m_pNativeObject----初始化   " + Decimal(handle));
    // Covers two failures: the library refused to initialise, or it initialised but returned a
    // null interface. The reported text tells them apart.
    if (!ok || !handle) {
        Engine::Console::LogError(std::string(ok ? "True" : "False") +
                                  "  -----state--------异常-----m_pNativeObject------ " + Decimal(handle));
        ReportInit(false, ok ? "the SDK library gave no interface" : "GameEngine_Init_f failed");
        co_return;
    }
    // Set only after both checks, since a non-null handle is what opens the other operations
    // through Live.
    m_pNativeObject = handle;
    Trace("SDK-------Quillmere--延时2----初始化成功     ");
    ReportInit(true, "初始化成功");
}

bool QuillmereGameSDK::Live(const char* operation) const {
    if (m_pNativeObject && _library) return true;
    Engine::Console::LogError(std::string("SDK-------Quillmere: ") + operation +
                              " without an initialised SDK; the library is not called");
    return false;
}

// Asks the library twice: a call with a null buffer returns the size, a second one fills the
// buffer. Returns an empty text when the SDK is not live or the size is not positive.
std::string QuillmereGameSDK::GetGameParam() {
    if (!Live("IGetGameParam_f")) return {};
    std::int32_t size = _getGameParam(m_pNativeObject, nullptr, 0);
    if (size <= 0) return {};
    if (size > MaxGameParamSize) {
        Engine::Console::LogWarning("SDK-------Quillmere: login parameters of " + std::to_string(size) +
                                    " bytes are cut to " + std::to_string(MaxGameParamSize));
        size = MaxGameParamSize;
    }
    // One byte more than the library may write, zeroed: the text always ends.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    _getGameParam(m_pNativeObject, buffer.data(), size);
    // The text ends at the first zero byte, or at size if there is none.
    return std::string(buffer.data(), strnlen(buffer.data(), static_cast<std::size_t>(size)));
}

void QuillmereGameSDK::DoLogin() {
    if (!Live("Login")) {
        SDKResult r;
        r.Set(K::RESULT, false);
        r.Set(K::ERROR, "SDK未初始化");
        ForAllCallback(K::LOGIN, r);
        return;
    }
    const std::string text = GetGameParam();
    // The parameters carry the player's credentials: only their length is logged.
    Trace("SDK-------Quillmere--1----登录:(" + std::to_string(text.size()) + " bytes):");
    // With no parameters the login ends here, and listeners get no report.
    if (text.empty()) return;
    Trace("SDK-------Quillmere----2--登录");
    SDKResult r;
    r.Set(K::RESULT, true);
    r.Set(K::LOGINMSG, text);
    ForAllCallback(K::LOGIN, r);
}

void QuillmereGameSDK::DoLogout() {
    if (!Live("Logout")) return;
    // Zero means refusal. The handle is then kept, so the SDK stays usable and no logout is
    // reported.
    if (_release(m_pNativeObject) == 0) {
        Engine::Console::LogWarning("SDK-------Quillmere: GameEngine_Release_f refused the logout");
        return;
    }
    m_pNativeObject = nullptr;  // released: never passed to the library again
    SDKResult r;
    r.Set(K::RESULT, true);
    r.Set(K::ERROR, "注销成功");
    ForAllCallback(K::LOGOUT, r);
}

// Arguments are checked before Live, so bad ones throw even without an initialised SDK. Type 1
// opens one payment window, any other integer the other. The library's return value only decides
// whether an error is logged; listeners get no report from here.
void QuillmereGameSDK::DoPay(const SDKParams& args) {
    auto typeText = ArgText(args, K::PAY_TYPE);
    auto type = typeText ? ParseInt32(*typeText) : std::nullopt;
    if (!type)
        throw std::invalid_argument("payment \"type\" is not a 32-bit integer: \"" + typeText.value_or("") +
                                    "\"");
    // The order of the keys is the order of the library's parameters, as texts is passed on by
    // index. Type 1 needs these three, the other types all seven.
    std::vector<const char*> keys = {K::PAY_CHUSERID, K::PAY_CHSKEY, K::PAY_CHAMOUNT};
    if (*type != 1) keys.insert(keys.end(), {K::PAY_CHRID, K::PAY_CHPID, K::PAY_STREXTSCP, K::PAY_STRPAYKEY});
    // Owns the strings, so the c_str pointers stay valid during the library call.
    std::vector<std::string> texts;
    for (const char* key : keys) {
        auto t = ArgText(args, key);
        if (!t) throw std::invalid_argument(std::string("payment argument \"") + key + "\" is missing");
        texts.push_back(*t);
    }
    if (!Live("Pay")) return;
    std::int32_t shown = 0;
    if (*type == 1) {
        shown = _iapPay(m_pNativeObject, texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
    } else {
        shown = _miniPay(m_pNativeObject, texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
                         texts[3].c_str(), texts[4].c_str(), texts[5].c_str(), texts[6].c_str());
    }
    if (shown == 0)
        Engine::Console::LogError(std::string("SDK-------Quillmere: the library refused the ") +
                                  (*type == 1 ? "BShowIapPayWnd_f" : "BShowMiniPayWnd_f") +
                                  " payment window");
}

}  // namespace SDK::QuillmereGame
