#pragma once
// Stored key-value settings, persisted in one file in Application::DataPath()
// ("playerprefs.json"). Values are typed (int, float, string): a getter of
// another type than the stored one returns its default. Loaded lazily from the
// current DataPath (reloaded when DataPath changes; pending changes are first
// saved to the old folder). Written atomically: temporary file, flush, fsync,
// rename. A corrupt file is logged, kept aside as "playerprefs.json.corrupt",
// and read as empty. Saved by Save(), when the app loses focus or pauses, and at
// Runtime shutdown. Thread-safe.
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class PlayerPrefs {
public:
    static constexpr const char* FileName = "playerprefs.json";

    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file when something changed since the last save or load.
    // Returns false (and logs) if writing failed; the values stay in memory.
    static bool Save();
    static std::vector<std::string> Keys();

    // Drops the in-memory copy without saving; the next call reloads the file.
    static void Unload();
    // Path of the file for the current DataPath.
    static std::string FilePath();
};

}  // namespace Engine
