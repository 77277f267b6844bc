// The stored settings file: whatever loads must give values that save and load
// back the same; nothing may crash on a damaged file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/PlayerPrefs.h"
#include "fuzz/FuzzCommon.h"

namespace {

// Writes the input as the settings file, loads it through PlayerPrefs, saves it and loads it
// again, comparing the keys and string values of both loads. Folder sets the data path once per
// process, and the process id in its name keeps fuzzers running in parallel off each other's file.
std::string Folder() {
    static std::string folder = [] {
        std::string dir =
            (std::filesystem::temp_directory_path() / ("ember-fuzz-prefs-" + std::to_string(::getpid())))
                .string();
        std::filesystem::create_directories(dir);
        Engine::Application::SetDataPath(dir);
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::QuietConsole();
    Folder();
    using Engine::PlayerPrefs;
    // PlayerPrefs state outlives one call, so the previous input's values have to go before the
    // new file is read.
    PlayerPrefs::Unload();
    {
        // The inner block closes the stream, which flushes the file before Keys() is called.
        std::ofstream out(PlayerPrefs::FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& key : PlayerPrefs::Keys()) {
        (void)PlayerPrefs::GetInt(key);
        (void)PlayerPrefs::GetFloat(key);
        seen.emplace_back(key, PlayerPrefs::GetString(key));
    }
    if (!PlayerPrefs::Save()) return 0;
    // Without this second unload the checks below would compare the values in memory with
    // themselves.
    PlayerPrefs::Unload();
    FuzzSupport::Check(PlayerPrefs::Keys().size() == seen.size(), "saved settings lost or gained keys");
    for (const auto& [key, value] : seen)
        FuzzSupport::Check(PlayerPrefs::GetString(key) == value, "a saved setting came back changed");
    return 0;
}
