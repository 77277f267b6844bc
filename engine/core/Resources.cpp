/*
 * Turns resource names into file paths under one root folder and loads them as cached prefabs or
 * as raw bytes. A name is checked by SafeName before it reaches the file system. The root override
 * and the prefab cache share one mutex, which is held only briefly and is released before files
 * are read or parsed.
 */
#include "engine/core/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/Serialization.h"

namespace Engine {
namespace {
struct ResourceState {
    std::mutex mutex;
    std::string root;
    bool rootSet = false;
    std::map<std::string, std::shared_ptr<Prefab>, std::less<>> cache;
};
ResourceState& R() {
    static ResourceState s;
    return s;
}

// Names are relative paths inside the root: no "..", no absolute paths, no empty segments.
bool SafeName(std::string_view name) {
    // Backslashes are refused so they cannot act as separators on Windows, and a NUL because it
    // would cut the path short in C string calls.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The test is <= so that a trailing slash yields one last empty segment: for "ui/" the second
    // pass starts at 3, equal to the size, and refuses the name. For "ui/Toast" start becomes 9,
    // past the size of 8, and the loop ends.
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view seg = name.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}
}  // namespace

void Resources::SetRoot(std::string dir) {
    std::lock_guard lock(R().mutex);
    R().root = std::move(dir);
    R().rootSet = true;
    // Cache keys hold no root, so entries from the old folder would otherwise answer for the new
    // one.
    R().cache.clear();
}

std::string Resources::Root() {
    {
        std::lock_guard lock(R().mutex);
        if (R().rootSet) return R().root;
    }
    return Application::StreamingAssetsPath() + "/Resources";
}

std::shared_ptr<Prefab> Resources::Load(std::string_view name) {
    if (!SafeName(name)) {
        Console::LogError("Resources.Load: refused the name \"" + std::string(name) +
                          "\" (it would leave the resource folder)");
        return nullptr;
    }
    {
        // This scope ends before Root() is called, because Root() locks the same non-recursive
        // mutex and would deadlock.
        std::lock_guard lock(R().mutex);
        if (auto it = R().cache.find(name); it != R().cache.end()) return it->second;
    }
    std::string root = Root();
    std::string path = root + "/" + std::string(name) + ".json";
    std::string text;
    if (!ReadFile(path, text)) {
        Console::LogError("Resources.Load: no resource \"" + std::string(name) + "\" in " + root);
        return nullptr;
    }
    std::shared_ptr<Prefab> prefab;
    // Parse errors become a logged nullptr. Failures are not cached, so a later call reads the
    // file again.
    try {
        Prefab::LoadOptions options;
        options.name = std::string(name);
        prefab = Prefab::FromJson(text, options);
    } catch (const std::exception& e) {
        Console::LogError("Resources.Load: " + std::string(e.what()));
        return nullptr;
    }
    std::lock_guard lock(R().mutex);
    R().cache[std::string(name)] = prefab;
    return prefab;
}

bool Resources::LoadBytes(std::string_view nameWithExtension, std::string& out) {
    if (!SafeName(nameWithExtension)) {
        Console::LogError("Resources.LoadBytes: refused the name \"" + std::string(nameWithExtension) + "\"");
        return false;
    }
    std::string path = Root() + "/" + std::string(nameWithExtension);
    // Bytes are not cached: each call reads the file. On failure the output string keeps its old
    // content.
    if (!ReadFile(path, out)) {
        Console::LogError("Resources.LoadBytes: no resource \"" + std::string(nameWithExtension) + "\" in " +
                          Root());
        return false;
    }
    return true;
}

bool Resources::Exists(std::string_view name) {
    if (!SafeName(name)) return false;
    // With an error_code, a file system error reads as "does not exist" instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(Root() + "/" + std::string(name) + ".json", ec);
}

void Resources::UnloadAll() {
    std::lock_guard lock(R().mutex);
    // Drops only the cache's references; prefabs that callers still hold stay alive.
    R().cache.clear();
}

void Resources::Reset() {
    std::lock_guard lock(R().mutex);
    R().cache.clear();
    R().root.clear();
    R().rootSet = false;
}

}  // namespace Engine
