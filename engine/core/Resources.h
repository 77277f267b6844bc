#pragma once
// Built-in resources shipped with the executable: templates loaded by name from
// a folder. Load("[UISystem]") reads "<root>/[UISystem].json" (names may contain
// sub-folders, "ui/Toast"); the result is cached until UnloadAll() or Runtime
// shutdown. Names that would leave the root ("..", absolute paths) are refused.
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class Prefab;

class Resources {
public:
    // Default: Application::StreamingAssetsPath() + "/Resources" (read at use).
    static void SetRoot(std::string dir);
    static std::string Root();
    // The template, or nullptr (logged) when missing or malformed.
    static std::shared_ptr<Prefab> Load(std::string_view name);
    // Raw bytes of "<root>/<name>" (extension included); false (logged) when missing.
    static bool LoadBytes(std::string_view nameWithExtension, std::string& out);
    static bool Exists(std::string_view name);
    static void UnloadAll();
    // Clears the cache and the root override (Runtime shutdown).
    static void Reset();
};

}  // namespace Engine
