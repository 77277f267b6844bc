#pragma once
// The adapter of the publisher's PC client (channel 7) over its SDK library and
// the desktop window functions. The library is opened by path (a build
// setting the executable can override) when initialisation runs.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "engine/platform/DynamicLibrary.h"
#include "engine/platform/WindowSystem.h"
#include "sdk/SDKBaseBehaviour.h"

namespace SDK::QuillmereGame {

struct QuillmereGameSDKConstKey {
    static constexpr const char* INIT = "Init";
    static constexpr const char* RESULT = "result";
    static constexpr const char* ERROR = "error";
    static constexpr const char* LOGIN = "Login";
    static constexpr const char* LOGINMSG = "LoginMsg";
    static constexpr const char* LOGOUT = "Logout";
    static constexpr const char* PAY = "Pay";
    static constexpr const char* PAY_TYPE = "type";
    static constexpr const char* PAY_CHUSERID = "chUserID";
    static constexpr const char* PAY_CHSKEY = "chSkey";
    static constexpr const char* PAY_CHAMOUNT = "chAmount";
    static constexpr const char* PAY_CHRID = "chRid";
    static constexpr const char* PAY_CHPID = "chPid";
    static constexpr const char* PAY_STREXTSCP = "strExtscp";
    static constexpr const char* PAY_STRPAYKEY = "strPayKey";
};

// The library's functions: plain C linkage, booleans as int32, handles
// pointer-sized, zero-terminated 8-bit texts.
extern "C" {
using GameEngine_Init_t = std::int32_t (*)(const char* gameKey, std::int32_t gameType, void* window);
using GameEngine_GetInterface_t = void* (*)();
using IGetGameParam_t = std::int32_t (*)(void* iface, char* buffer, std::int32_t size);
using GameEngine_Release_t = std::int32_t (*)(void* iface);
using BShowIapPayWnd_t = std::int32_t (*)(void* iface, const char* chUserID, const char* chSkey,
                                          const char* chAmount);
using BShowMiniPayWnd_t = std::int32_t (*)(void* iface, const char* chUserID, const char* chSkey,
                                           const char* chAmount, const char* chRid, const char* chPid,
                                           const char* strExtscp, const char* strPayKey);
}

class QuillmereGameSDK : public SDKBaseBehaviour {
public:
    static constexpr const char* ObjectName = "[QuillmereGameSDK]";
    static constexpr std::int32_t GameType = 2;
    // Longest login parameter text taken from the library.
    static constexpr std::int32_t MaxGameParamSize = 64 * 1024;

    // Build settings.
    static std::string GameKey();
    static std::string DisplayName();
    // The library path; relative paths are taken from the executable's folder.
    static std::string LibraryPath();
    static void SetLibraryPath(std::string path);

    static Engine::WindowHandle gameMainptrWnd;
    // The top-level window of this process titled with the display name; 0 if none.
    static Engine::WindowHandle GetProcessWnd();

    // Scripts' safe forms of the library and window calls.
    std::string GetGameParam();
    static int MessageBox(const std::string& text, const std::string& caption);

    void* NativeObject() const { return m_pNativeObject; }
    bool Initialised() const { return m_pNativeObject != nullptr; }

protected:
    void Awake() override;
    void DoInit() override;
    void DoRequestPermissions(const SDKParams&) override {}
    void DoLogin() override;
    void DoLogout() override;
    void DoUninit() override {}
    void DoShowPage(const SDKParams&) override {}
    // Throws std::invalid_argument when "type" is not a number or a text the
    // window needs is missing; nothing reaches the library then.
    void DoPay(const SDKParams& args) override;

private:
    Engine::Routine InitRoutine();
    bool LoadLibrary(std::string& error);
    bool Live(const char* operation) const;
    void ReportInit(bool ok, const std::string& error);

    void* m_pNativeObject = nullptr;
    std::unique_ptr<Engine::DynamicLibrary> _library;
    GameEngine_Init_t _init = nullptr;
    GameEngine_GetInterface_t _getInterface = nullptr;
    IGetGameParam_t _getGameParam = nullptr;
    GameEngine_Release_t _release = nullptr;
    BShowIapPayWnd_t _iapPay = nullptr;
    BShowMiniPayWnd_t _miniPay = nullptr;
    bool _initStarted = false;
};

}  // namespace SDK::QuillmereGame
