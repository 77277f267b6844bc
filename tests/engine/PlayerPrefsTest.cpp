// Stored settings: typed values, persistence, atomic writes, corrupt files, folder changes.
#include <fstream>
#include <sstream>

#include "EngineTestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/PlayerPrefs.h"

using namespace Engine;
using namespace EngineTest;

namespace {
// Gives each test a data folder of its own. It creates no runtime, since PlayerPrefs is used
// without one here; the test of saves on focus loss makes its own.
class PlayerPrefsTest : public ::testing::Test {
protected:
    // The path is switched before the unload, so whatever was in memory is dropped and the first
    // access reads from the new folder.
    void SetUp() override {
        previous = Application::DataPath();
        Application::SetDataPath(dir.Str());
        PlayerPrefs::Unload();
    }
    void TearDown() override {
        // Unload discards unsaved values. It comes before the path is restored because a change of
        // folder saves pending values first.
        PlayerPrefs::Unload();
        Application::SetDataPath(previous);
    }
    // Binary mode keeps the bytes as they are on disk for exact comparison; a file that cannot be
    // opened reads as an empty string.
    std::string ReadFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteFile(const std::filesystem::path& p, const std::string& text) {
        std::ofstream out(p, std::ios::binary);
        out << text;
    }
    std::filesystem::path File() const { return dir.Path() / PlayerPrefs::FileName; }

    TempDir dir;
    std::string previous;
    ConsoleCapture console;
};
}  // namespace

TEST_F(PlayerPrefsTest, TypedValuesPersistAcrossReloads) {
    PlayerPrefs::SetInt("UnlimitWar", 1);
    PlayerPrefs::SetFloat("volume", 0.75f);
    PlayerPrefs::SetString("Permissions", "1,0,0,0,0,0,0,0,0,0,0");
    PlayerPrefs::SetString("名字", "玩家\n\"quoted\"");
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    PlayerPrefs::SetInt("negative", -2147483647 - 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(std::filesystem::exists(File()));
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp")) << "the temporary file is renamed away";

    PlayerPrefs::Unload();  // as at the next start
    EXPECT_EQ(PlayerPrefs::GetInt("UnlimitWar"), 1);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("Permissions"), "1,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(PlayerPrefs::GetString("名字"), "玩家\n\"quoted\"");
    EXPECT_EQ(PlayerPrefs::GetInt("negative"), -2147483647 - 1);

    struct Case {
        const char* key;
        bool has;
        int asInt;
        float asFloat;
        std::string asString;
    };
    // A getter of another type than the stored one gives its default.
    for (const Case& c : {Case{"UnlimitWar", true, 1, -1.0f, "d"}, Case{"volume", true, -1, 0.75f, "d"},
                          Case{"Permissions", true, -1, -1.0f, "1,0,0,0,0,0,0,0,0,0,0"},
                          Case{"missing", false, -1, -1.0f, "d"}}) {
        SCOPED_TRACE(c.key);
        // HasKey ignores the stored type: volume exists although GetInt falls back to -1 for it.
        EXPECT_EQ(PlayerPrefs::HasKey(c.key), c.has);
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.asInt);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(c.key, -1.0f), c.asFloat);
        EXPECT_EQ(PlayerPrefs::GetString(c.key, "d"), c.asString);
    }
}

TEST_F(PlayerPrefsTest, DeleteAndOverwriteAreSaved) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::Save();
    PlayerPrefs::DeleteKey("a");
    PlayerPrefs::SetString("b", "now a string");
    PlayerPrefs::Save();
    PlayerPrefs::Unload();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetString("b"), "now a string");
    // The overwrite replaced the type along with the value, so the int getter returns the default
    // 7 and not the old 2.
    EXPECT_EQ(PlayerPrefs::GetInt("b", 7), 7);
    PlayerPrefs::DeleteAll();
    // Without this save the unload would drop the deletion and b would be read back from disk.
    PlayerPrefs::Save();
    PlayerPrefs::Unload();
    EXPECT_TRUE(PlayerPrefs::Keys().empty());
}

TEST_F(PlayerPrefsTest, UnsavedChangesAreNotOnDisk) {
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::Save();
    std::string before = ReadFile(File());
    PlayerPrefs::SetInt("pending", 2);
    EXPECT_EQ(ReadFile(File()), before);
    // Unload forgets the pending value without writing it, so the next read sees only what Save
    // stored.
    PlayerPrefs::Unload();
    EXPECT_FALSE(PlayerPrefs::HasKey("pending"));
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
}

TEST_F(PlayerPrefsTest, CorruptFilesAreLoggedKeptAsideAndReadAsEmpty) {
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"not json", "{{{ nope"}, Case{"no values", "{\"format\":1}"},
                          Case{"wrong type", "{\"values\":{\"k\":{\"type\":\"int\",\"value\":\"x\"}}}"},
                          Case{"truncated", "{\"format\":1,\"values\":{\"k\":{\"type\":\"int\",\"val"}}) {
        SCOPED_TRACE(c.name);
        // Forces a fresh load for each case; values kept in memory would hide the file written
        // below.
        PlayerPrefs::Unload();
        std::filesystem::remove(File().string() + ".corrupt");
        WriteFile(File(), c.text);
        // The capture gathers lines over all cases, so the counts are compared with those taken
        // just before the load.
        int errorsBefore = console.CountType(LogType::Error);
        int corruptBefore = console.Count(LogType::Error, "corrupt");
        // This first access is what loads the file, and thereby logs the error and sets the bad
        // file aside.
        EXPECT_FALSE(PlayerPrefs::HasKey("k"));
        EXPECT_EQ(console.CountType(LogType::Error), errorsBefore + 1);
        EXPECT_EQ(console.Count(LogType::Error, "corrupt"), corruptBefore + 1);
        EXPECT_EQ(ReadFile(File().string() + ".corrupt"), c.text) << "the bad file is kept for inspection";
        PlayerPrefs::SetInt("k", 3);
        EXPECT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Unload();
        EXPECT_EQ(PlayerPrefs::GetInt("k"), 3);
        std::filesystem::remove(File());
    }
}

TEST_F(PlayerPrefsTest, AStaleTemporaryFileFromACrashIsIgnored) {
    PlayerPrefs::SetInt("good", 1);
    PlayerPrefs::Save();
    PlayerPrefs::Unload();
    // Written after the unload, so the next load finds the good file and the leftover side by
    // side. The later save must also get past the leftover and leave no temporary file.
    WriteFile(File().string() + ".tmp", "half written garb");
    EXPECT_EQ(PlayerPrefs::GetInt("good"), 1);
    PlayerPrefs::SetInt("good", 2);
    PlayerPrefs::Save();
    PlayerPrefs::Unload();
    EXPECT_EQ(PlayerPrefs::GetInt("good"), 2);
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp"));
}

TEST_F(PlayerPrefsTest, ChangingTheDataFolderSavesPendingChangesAndReloads) {
    TempDir other;
    PlayerPrefs::SetInt("first", 1);  // pending, not saved
    Application::SetDataPath(other.Str());
    EXPECT_FALSE(PlayerPrefs::HasKey("first")) << "values belong to their folder";
    PlayerPrefs::SetInt("second", 2);
    PlayerPrefs::Save();
    Application::SetDataPath(dir.Str());
    EXPECT_EQ(PlayerPrefs::GetInt("first"), 1) << "saved to the old folder on the switch";
    EXPECT_FALSE(PlayerPrefs::HasKey("second"));
    EXPECT_TRUE(std::filesystem::exists(other.Path() / PlayerPrefs::FileName));
}

TEST_F(PlayerPrefsTest, TheRuntimeSavesOnFocusLossAndAtShutdown) {
    {
        Runtime rt;
        PlayerPrefs::SetInt("focus", 1);
        rt.SetFocus(false);
        EXPECT_TRUE(std::filesystem::exists(File()));
        // Set after the focus loss was saved, so only the end of the runtime at the closing brace
        // can write it.
        PlayerPrefs::SetInt("shutdown", 2);
    }
    // Drops the values in memory, so both checks read what reached the disk.
    PlayerPrefs::Unload();
    EXPECT_EQ(PlayerPrefs::GetInt("focus"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("shutdown"), 2);
}

TEST_F(PlayerPrefsTest, AnUnwritableFolderFailsTheSaveAndKeepsTheValues) {
    // A regular file where the data folder should be: the folder cannot be created.
    auto blocker = dir.Path() / "blocked";
    WriteFile(blocker, "x");
    Application::SetDataPath((blocker / "sub").string());
    PlayerPrefs::SetInt("v", 5);
    // The failure shows as a false result and a logged error, not an exception, and the value
    // stays readable from memory.
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_GE(console.Count(LogType::Error, "PlayerPrefs"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("v"), 5);
    Application::SetDataPath(dir.Str());
}
