#pragma once
// Build constants of the client and the few values that the channel
// configuration replaces at run time (channel id and name, game server address).
// Read on the main thread; written there by the configuration fetch.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "framework/config/AppInfo.h"
#include "framework/records/ApkConfigInfo.h"

namespace Framework::Core {

class AppConst {
public:
    static constexpr std::string_view GameDefineName = "emberstride";
    static inline std::string Versions = AppInfo::GameVersion.ToString();
    static constexpr bool DebugMode = false;

    // Service app ids: build settings.
    static std::string BuglyAppID;
    static std::string AnalyticsAppID;

    // Game server; empty host and port 0 until the channel configuration arrives.
    static inline std::string Host;
    static inline int Port = 0;
    static inline int GameAgencyId = AppInfo::GameAgencyId;
    static inline std::string GameAgency = std::string(AppInfo::GameAgencyName);

    static constexpr bool ASSET_HOT_UPDATE_MODE = true;
    static constexpr std::string_view Platform = "Android";
    static constexpr std::string_view REPORT_ERROR_URL = "";
    static constexpr std::string_view DownloadFileExtension = ".tmp";
    static inline std::string LANGUAGES = "zh-cn";
    static constexpr int FPS = 30;

    static constexpr int UI_LAYER_DEFAULT = 1;
    static constexpr int UI_LAYER_TOP = 4;
    static inline std::array<std::string, 5> UI_LAYER_NAMES = {"[BOTTOM]", "[DEFAULT]", "[ANIMATE]",
                                                               "[SYSTEM]", "[TOP]"};
    static inline std::array<bool, 5> UI_LAYER_IS_STACK = {true, true, false, false, false};
    static constexpr std::string_view UI_TWEEN_AMIN_DEFAULT = "DefaultTweenAmin";

    static constexpr float AutoMemFreeInterval = 15.0f;
    static constexpr float LuaAutoMemFreeInterval = 10.0f;

    static constexpr std::string_view AssetRoot = "Assets/AssetsPackages";
    static constexpr std::string_view PATH_AB_FILE_INFO = "fileInfos.json";
    static constexpr std::string_view PATH_VERSIONS_FILE_INFO = "versions.config";
    static constexpr std::string_view PrefabsRootPath = "prefabs/";
    static constexpr std::string_view SoundsRootPath = "sounds/";
    static constexpr std::string_view SpriteRootPath = "scripte/";
    static constexpr std::string_view SpriteAtlasRootPath = "atlas/";
    static constexpr std::string_view UIRootPath = "ui/";
    static constexpr std::string_view EffectPath = "effects/";
    static constexpr std::string_view PATH_UISPRITE_HEROICON = "scripte/HeroIcon";
    static constexpr std::string_view PATH_CITY_TITEL = "ui/CityTitel/CityTitel";
    static constexpr std::string_view PATH_DIALOG_BOX = "ui/DialogBox/DialogBox";
    static constexpr std::string_view PATH_TIPS_FORM = "ui/TipsForm/TipsForm";
    static constexpr std::string_view PATH_HERO_SLIDER = "ui/HeroSlider/HeroSlider";
    static constexpr std::string_view PATH_SKILL_TITLE = "ui/SkillTitle/SkillTitle";

    static constexpr std::string_view HURT_FONT_TYPE_TYPE_1 = "1";
    static constexpr std::string_view HURT_FONT_TYPE_TYPE_2 = "2";
    static constexpr std::string_view HURT_FONT_TYPE_TYPE_3 = "3";
    static constexpr std::string_view HURT_FONT_TYPE_PATH_1 = "ui/HurtFont/HurtFont1";
    static constexpr std::string_view HURT_FONT_TYPE_PATH_2 = "ui/HurtFont/HurtFont2";
    static constexpr std::string_view HURT_FONT_TYPE_PATH_3 = "ui/HurtFont/HurtFont3";

    static constexpr int EDITOR_PORT = 8200;

    struct GameAgencyType {
        static constexpr int TARVO_ID = 0;
        static constexpr int QUILLMERE_QQ_ID = 5;
        static constexpr int QUILLMERE_ID = 6;
        static constexpr int QUILLMERE_PC_ID = 7;
        static constexpr int QUILLMERE_ZHANZHANG_ID = 8;
        static constexpr std::string_view TARVO = "tarvo";
        static constexpr std::string_view QUILLMERQQGAME = "quillmereqqgame";
        static constexpr std::string_view QUILLMERGAME = "quillmeregame";
        static constexpr std::string_view QUILLMERPCGAME = "quillmerepcgame";
        static constexpr std::string_view QUILLMERZHANZHANGGAME = "quillmerezhanzhanggame";
    };

    struct GameProcess {
        static constexpr std::string_view NAME_SETAKPDATA = "SETAKPDATA";
        static constexpr std::string_view NAME_INIT = "INIT";
        static constexpr std::string_view NAME_UPDATE = "UPDATE";
        static constexpr std::string_view NAME_GAME = "GAME";
    };

    // Channel id and name, game server address and port from the record.
    static void SetApkInfo(const ApkConfigInfo& info);
    // Development server (a build setting) on port 8200; for editor-style runs.
    static void SetEditorApkInfo();
    // The hurt-font template path for "1", "2" or "3"; none otherwise.
    static std::optional<std::string_view> GetHurtFontPath(std::string_view type);
    // Trace hook of the channel SDK callbacks; the text is discarded.
    static void DebugInfo(std::string_view text);

    // Puts the values that the channel configuration replaces back to their
    // compiled form (for a second boot in the same process, and for tests).
    static void ResetRuntimeValues();
};

}  // namespace Framework::Core
