#pragma once
// The in-game log console: lists what goes through the engine console (every
// logger's lines) in the framework's virtualised list, filters it by kind and
// shows the full text of a selected entry. Off unless switched on
// (SetEnabled): a console made while off removes its own object at once.
//
// The entry lists and the filters are shared by every console and live for the
// whole run. Main thread, except the feed, which hands lines logged on other
// threads to the main thread.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/Serialization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "framework/ui/DynamicInfinityList.h"

namespace Framework::Logger {

// A row of the console's list: a text child at position 0 and the error,
// warning and log icons at positions 1, 2 and 3. A click on its button selects it.
class LogConsoleRow : public Framework::UI::DynamicInfinityItem {
public:
    Engine::Ref<Engine::UI::Button> button;
    EMBER_COMPONENT(LogConsoleRow, "Framework.Logger.LogConsoleRow",
                    EMBER_BASE(Framework::UI::DynamicInfinityItem), EMBER_FIELD(button));

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::UI::UIEvent<>::ListenerId _click = 0;
};

class LogConsolrForm : public Engine::MonoBehaviour {
public:
    // Kind labels (engine rich text).
    static constexpr const char* RED = "[<color=#FF0000>ERROR</color>]";
    static constexpr const char* WHITE = "[<color=#A0A0A0>LOG</color>]";
    static constexpr const char* YELLOW = "[<color=#FFFF00>WARN</color>]";
    // The oldest entries are dropped beyond this many.
    static constexpr std::size_t MAX_LOGS = 5000;

    // Engine log kinds: 0 error, 1 assert, 2 warning, 3 log, 4 exception.
    struct Entry {
        std::string message;
        std::string stackTrace;
        int type = 3;
    };

    // Scene references, set by Build or by a template.
    Engine::Ref<Engine::UI::Text> _logInfo;
    Engine::Ref<Engine::UI::ScrollRect> _scrollRect;
    // Renders the shown entries; sits on the scroll view's content, its items
    // are LogConsoleRows (or any item with the same children). A reusable list
    // (DynamicInfinityListRenderTools) is set up again when its view is resized.
    Engine::Ref<Framework::UI::DynamicInfinityListRender> _dynamicInfinityListRender;
    // Filter switches shown on the form (optional); they follow the filters.
    Engine::Ref<Engine::UI::Toggle> _logToggle, _warnToggle, _errorToggle;
    // Over the whole console (optional): switches its input on and off.
    Engine::Ref<Engine::UI::CanvasGroup> _group;

    EMBER_COMPONENT(LogConsolrForm, "Framework.Logger.LogConsolrForm", EMBER_FIELD(_logInfo),
                    EMBER_FIELD(_scrollRect), EMBER_FIELD(_dynamicInfinityListRender),
                    EMBER_FIELD(_logToggle), EMBER_FIELD(_warnToggle), EMBER_FIELD(_errorToggle),
                    EMBER_FIELD(_group));

    ~LogConsolrForm() override;

    // Whether consoles may exist (off at start).
    static void SetEnabled(bool enabled);
    static bool Enabled();

    // Filters: set the flag, then rebuild the shown list (also when unchanged).
    static void SetLogVisible(bool isVisible);
    static void SetWarnVisible(bool isVisible);
    static void SetErrorVisible(bool isVisible);
    static bool LogVisible();
    static bool WarnVisible();
    static bool ErrorVisible();
    // Empties both lists and refreshes.
    static void Clear();

    // Main thread. Appends one entry; open consoles refresh in their next frame.
    static void AddLog(std::string message, std::string stackTrace, int type);
    static const std::deque<Entry>& Logs();
    static std::size_t ShowedCount();
    static const Entry& ShowedAt(std::size_t index);

    // The feed: every line of the engine console becomes an entry (lines from
    // other threads arrive on the main thread's next drain). Idempotent.
    static void AttachFeed();
    static void DetachFeed();
    static bool FeedAttached();

    // Switches consoles on and opens the built-in one on its own overlay
    // canvas, kept across scene loads; the open one when there is one.
    // `catchInput` false makes it a view that pointers pass through to the
    // game below (headless runs answer the game's forms through it).
    static LogConsolrForm* Open(bool catchInput = true);
    void SetCatchInput(bool catchInput);
    bool CatchInput() const;
    // The built-in console's objects under a new root (not yet switched on or
    // opened); returns its component. Used by Open.
    static LogConsolrForm* Build();
    static LogConsolrForm* Current();

    // Row callbacks of the list.
    void onCreate(int id, Framework::UI::DynamicInfinityItem* item);
    void onUpdate(int index, Framework::UI::DynamicInfinityItem* item);
    void onSelect(int index, Framework::UI::DynamicInfinityItem* item);

    // Refresh: re-render with the shown count; a view within half a row of
    // the bottom (or an empty list) goes to the bottom.
    void UpdateLogItem();
    // Sets the list up (at the first frame, or at once). A list that refuses
    // its set-up (logged by the list) is not tried again.
    void InitList();
    bool IsInit() const { return _isInit; }
    Framework::UI::DynamicInfinityListRender* List() const { return _dynamicInfinityListRender.Get(); }

protected:
    void Awake() override;
    void Start() override { InitList(); }
    void Update() override;
    void OnDestroy() override;

private:
    static void SetShowedLogs();
    static void RefreshAll();
    void SyncToggles();
    void Unlist();
    void ListenToScroll(bool on);
    // The list measures its view once, at set-up: a view resized since then
    // (a taller screen would show more rows than it pooled) sets it up again.
    void FollowViewSize();

    bool _isInit = false;
    bool _initRefused = false;
    Engine::Ref<Engine::UI::ScrollRect> _listenedScroll;
    Engine::UI::UIEvent<Engine::Vector2>::ListenerId _scrollListener = 0;
    bool _dirty = false;
    bool _listed = false;
};

}  // namespace Framework::Logger
