/*
 * Keeps windows and recorded message boxes in one process-wide table and answers queries by
 * searching it under its mutex. The public methods lock for themselves and the mutex is not
 * recursive, so none of them may call another locking one while holding it. Results leave as
 * copies or plain values, so nothing handed out points into the table. Failures by handle are
 * reported through a last-error value kept apart for each thread.
 */
#include "engine/platform/WindowSystem.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Engine {

namespace {

struct Table {
    std::mutex mutex;
    std::vector<WindowInfo> windows;
    std::vector<MessageBoxRecord> boxes;
    // Handles rise in steps of 0x10: the first window gets 0x10010, the second 0x10020. Neither
    // DestroyWindow nor Reset winds this back, so an old handle does not come to mean a newer
    // window.
    WindowHandle next = 0x10010;
    WindowHandle main = 0;
};

Table& T() {
    static Table t;
    return t;
}

// Per thread, so it is read and written without needing the table's lock. Reset clears the calling
// thread's value and leaves those of other threads.
thread_local std::uint32_t g_lastError = 0;

// The caller must hold the lock for as long as it uses the result, since adding or erasing a
// window can move the vector's elements.
const WindowInfo* FindLocked(Table& t, WindowHandle h) {
    for (const auto& w : t.windows)
        if (w.handle == h) return &w;
    return nullptr;
}

}  // namespace

std::uint32_t WindowSystem::CurrentProcessId() {
    return static_cast<std::uint32_t>(getpid());
}

WindowHandle WindowSystem::CreateWindow(std::string title, WindowHandle parent, std::uint32_t processId) {
    Table& t = T();
    std::lock_guard lock(t.mutex);
    WindowHandle h = t.next;
    t.next += 0x10;
    t.windows.push_back(WindowInfo{h, parent, processId ? processId : CurrentProcessId(), std::move(title)});
    return h;
}

bool WindowSystem::DestroyWindow(WindowHandle window) {
    Table& t = T();
    std::lock_guard lock(t.mutex);
    auto it = std::find_if(t.windows.begin(), t.windows.end(),
                           [&](const WindowInfo& w) { return w.handle == window; });
    if (it == t.windows.end()) {
        g_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    t.windows.erase(it);
    // Without this the main handle would name an erased window, and CreateMainWindow would go on
    // returning it.
    if (t.main == window) t.main = 0;
    return true;
}

WindowHandle WindowSystem::CreateMainWindow(const std::string& title) {
    {
        // The lock is dropped at the end of this block because CreateWindow takes the same mutex
        // and would otherwise deadlock.
        std::lock_guard lock(T().mutex);
        if (T().main) return T().main;
    }
    WindowHandle h = CreateWindow(title);
    std::lock_guard lock(T().mutex);
    // Checked again because another thread may have set a main window while the lock was free; the
    // first one set stays.
    if (!T().main) T().main = h;
    return T().main;
}

WindowHandle WindowSystem::MainWindow() {
    std::lock_guard lock(T().mutex);
    return T().main;
}

void WindowSystem::Reset() {
    Table& t = T();
    std::lock_guard lock(t.mutex);
    t.windows.clear();
    t.boxes.clear();
    t.main = 0;
    g_lastError = 0;
}

bool WindowSystem::EnumWindows(const EnumProc& proc, std::intptr_t param) {
    // A snapshot of handles: windows made during the enumeration are not visited, and one
    // destroyed meanwhile may still be passed to the callback.
    std::vector<WindowHandle> top;
    {
        std::lock_guard lock(T().mutex);
        for (const auto& w : T().windows)
            if (!w.parent) top.push_back(w.handle);
    }
    // The callback runs without the lock: it queries the table itself.
    for (WindowHandle h : top)
        if (!proc(h, param)) return false;
    return true;
}

WindowHandle WindowSystem::GetParent(WindowHandle window) {
    std::lock_guard lock(T().mutex);
    const WindowInfo* w = FindLocked(T(), window);
    if (!w) g_lastError = ERROR_INVALID_WINDOW_HANDLE;
    return w ? w->parent : 0;
}

std::uint32_t WindowSystem::GetWindowThreadProcessId(WindowHandle window) {
    std::lock_guard lock(T().mutex);
    const WindowInfo* w = FindLocked(T(), window);
    if (!w) g_lastError = ERROR_INVALID_WINDOW_HANDLE;
    return w ? w->processId : 0;
}

int WindowSystem::GetWindowTextLength(WindowHandle window) {
    std::lock_guard lock(T().mutex);
    const WindowInfo* w = FindLocked(T(), window);
    if (!w) g_lastError = ERROR_INVALID_WINDOW_HANDLE;
    return w ? static_cast<int>(w->title.size()) : 0;
}

int WindowSystem::GetWindowText(WindowHandle window, char* buffer, int maxCount) {
    // With no room even for a terminator, the buffer and the last error are left untouched.
    if (!buffer || maxCount <= 0) return 0;
    std::lock_guard lock(T().mutex);
    const WindowInfo* w = FindLocked(T(), window);
    if (!w) {
        g_lastError = ERROR_INVALID_WINDOW_HANDLE;
        buffer[0] = '\0';
        return 0;
    }
    // One byte is kept for the terminator: the title "Hello" with maxCount 4 copies "Hel" and
    // returns 3, and maxCount 1 gives an empty string.
    std::size_t n = std::min<std::size_t>(w->title.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::string WindowSystem::GetWindowTitle(WindowHandle window) {
    std::lock_guard lock(T().mutex);
    const WindowInfo* w = FindLocked(T(), window);
    // Unlike the other lookups by handle, an unknown window leaves the last error as it was.
    return w ? w->title : std::string();
}

WindowHandle WindowSystem::FindWindow(const char* className, const std::string& title) {
    if (className && *className) return 0;
    std::lock_guard lock(T().mutex);
    for (const auto& w : T().windows)
        if (!w.parent && w.title == title) return w.handle;
    return 0;
}

void WindowSystem::SetLastError(std::uint32_t code) {
    g_lastError = code;
}

std::uint32_t WindowSystem::GetLastError() {
    return g_lastError;
}

int WindowSystem::MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                             std::uint32_t type) {
    std::lock_guard lock(T().mutex);
    T().boxes.push_back(MessageBoxRecord{owner, text, caption, type});
    return 1;
}

std::vector<MessageBoxRecord> WindowSystem::MessageBoxes() {
    std::lock_guard lock(T().mutex);
    return T().boxes;
}

std::vector<WindowInfo> WindowSystem::Windows() {
    std::lock_guard lock(T().mutex);
    return T().windows;
}

}  // namespace Engine
