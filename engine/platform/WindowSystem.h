#pragma once
// The desktop window system as the PC channel sees it: a table of windows
// (handle, parent, owning process, title), enumeration of the top-level ones
// with an early stop, queries by handle, find by title, the thread's last
// error, and message boxes, which are recorded rather than shown. Titles are
// UTF-8. Any thread; one lock guards the table.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

using WindowHandle = std::uintptr_t;  // 0: none

struct WindowInfo {
    WindowHandle handle = 0;
    WindowHandle parent = 0;
    std::uint32_t processId = 0;
    std::string title;
};

struct MessageBoxRecord {
    WindowHandle owner = 0;
    std::string text;
    std::string caption;
    std::uint32_t type = 0;
};

class WindowSystem {
public:
    // Return false to stop the enumeration.
    using EnumProc = std::function<bool(WindowHandle, std::intptr_t param)>;

    // A new window; processId 0 means this process.
    static WindowHandle CreateWindow(std::string title, WindowHandle parent = 0, std::uint32_t processId = 0);
    static bool DestroyWindow(WindowHandle window);
    // The game's main window: made once (the first call's title), then returned.
    static WindowHandle CreateMainWindow(const std::string& title);
    static WindowHandle MainWindow();
    // Forgets every window, the main one, the message boxes and the last error.
    static void Reset();

    // Calls `proc` for every top-level window in creation order. True when it
    // ran through all of them; false when `proc` stopped it (the last error is
    // then whatever `proc` left).
    static bool EnumWindows(const EnumProc& proc, std::intptr_t param);
    static WindowHandle GetParent(WindowHandle window);  // 0 for top-level or unknown windows
    // The owning process; 0 (and the last error set) for an unknown window.
    static std::uint32_t GetWindowThreadProcessId(WindowHandle window);
    static int GetWindowTextLength(WindowHandle window);
    // Copies at most maxCount - 1 bytes and a terminator; returns the bytes copied.
    static int GetWindowText(WindowHandle window, char* buffer, int maxCount);
    static std::string GetWindowTitle(WindowHandle window);
    // The first top-level window with this title (className is not kept: it
    // must be empty or it matches nothing); 0 when none.
    static WindowHandle FindWindow(const char* className, const std::string& title);

    static void SetLastError(std::uint32_t code);
    static std::uint32_t GetLastError();
    static constexpr std::uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;

    // Records the box; answers 1 (the first button).
    static int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                          std::uint32_t type);
    static std::vector<MessageBoxRecord> MessageBoxes();
    static std::vector<WindowInfo> Windows();
    static std::uint32_t CurrentProcessId();
};

}  // namespace Engine
