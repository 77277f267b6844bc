// Loose scripts for development: a folder of script files that come before the
// script bundles, through the same loaders, candidates and chunk names; files
// whose real path leaves the folder are refused.
#include <filesystem>
#include <fstream>

#include "tests/lua/LuaHostFixture.h"
#include "tests/support/ConsoleCapture.h"

namespace fs = std::filesystem;
using namespace LuaHostTest;
using Engine::Lua::LuaException;
using Framework::Lua::ScriptLoaderBase;

namespace {

// Puts labelled copies of scripts into the bundles and into a loose folder, then checks which copy
// the script manager runs and under what chunk name. The scripts built here return their label and
// their own chunk name, which Which() joins into one string. The folder is listed when the manager
// starts or on a rescan, while a file's text is read when it is run, so several tests change files
// between those two moments. The folder setting is static, so it is cleared after each test.
std::string Identity(const std::string& copy) {
    return "return { copy = '" + copy + "', source = debug.getinfo(1, 'S').source }";
}

class LooseScriptsTest : public LuaHost {
protected:
    // The base class has to run first, because the loose folder lies below its _dir. The folder is
    // created here but not yet set, so each test chooses when it takes effect.
    void SetUp() override {
        LuaHost::SetUp();
        _loose = *_dir / "loose";
        fs::create_directories(_loose);
    }
    void TearDown() override {
        ScriptLoaderBase::SetLooseScriptsFolder("");
        LuaHost::TearDown();
    }
    // Binary mode keeps the bytes as given, which the compiled chunk in a later test needs. An
    // existing file is replaced, so a second call stands for an edited script.
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    void WriteLoose(const std::string& rel, const std::string& text) { Write(_loose / rel, text); }
    // The copy and chunk name of the module as `require` finds it.
    std::string Which(const std::string& module) {
        // The first result is the table built by Identity(), giving for example "loose
        // game/UI/Login.lua".
        auto r = Manager().DoFile(module).at(0).AsTable();
        return r.Get<std::string>("copy") + " " + r.Get<std::string>("source");
    }

    fs::path _loose;
};

TEST_F(LooseScriptsTest, ALooseFileComesBeforeTheBundlesCopyUnderTheSameChunkNameAndCandidateOrder) {
    // The bundles and the folder overlap on purpose: login is in both at the same path, both is in
    // each under a different folder, util is only here and wins is only loose.
    UseScripts({{"game/ui/login.lua", Identity("bundle")},
                {"base/util.lua", Identity("bundle")},
                {"base/both.lua", Identity("bundle")}});
    // As the content's source folder has them: mixed case, no ".bytes".
    WriteLoose("game/ui/Login.lua", Identity("loose"));
    WriteLoose("game/both.lua", Identity("loose"));
    // This name already ends in ".bytes" and must not get the suffix twice, as the key list at the
    // end of the test shows.
    WriteLoose("3rd/sproto/wins.lua.bytes", Identity("loose"));
    ScriptLoaderBase::SetLooseScriptsFolder(_loose.string());
    Started();
    // Lookup ignores case; the chunk name keeps the caller's, as for bundles.
    EXPECT_EQ(Which("UI.Login"), "loose game/UI/Login.lua");
    EXPECT_EQ(Which("util"), "bundle base/util.lua") << "the bundles serve what the folder lacks";
    // The candidates keep their order across both sources: base/ before game/.
    EXPECT_EQ(Which("both"), "bundle base/both.lua");
    EXPECT_EQ(Which("wins"), "loose 3rd/sproto/wins.lua");
    // A run with an environment table resolves the same file.
    auto env = Manager().NewTableAtGlobal();
    auto r = Manager().DoFileWithResults("ui.login", *env).at(0).AsTable();
    EXPECT_EQ(r.Get<std::string>("copy"), "loose");
    // Keys are lower case, sorted and carry the ".bytes" suffix, so game/ui/Login.lua is listed as
    // game/ui/login.lua.bytes.
    EXPECT_EQ(ScriptLoaderBase::LooseScriptKeys(),
              (std::vector<std::string>{"3rd/sproto/wins.lua.bytes", "game/both.lua.bytes",
                                        "game/ui/login.lua.bytes"}));
}

TEST_F(LooseScriptsTest, AChangedOrAddedFileIsPickedUpAtTheNextStart) {
    WriteLoose("game/m.lua", "return 1");
    ScriptLoaderBase::SetLooseScriptsFolder(_loose.string());
    Started();
    EXPECT_EQ(Manager().DoFile("m").at(0).AsInteger(), 1);
    EXPECT_FALSE(Manager().ExistsScript("n"));
    WriteLoose("game/m.lua", "return 2");
    WriteLoose("game/n.lua", "return 'new'");
    // Starting again lists the folder anew, which makes n known and lets m give 2 instead of 1.
    Manager().Startup();
    EXPECT_EQ(Manager().DoFile("m").at(0).AsInteger(), 2);
    EXPECT_EQ(Manager().DoFile("n").at(0).AsString(), "new");
    // Removed after the listing: said once, and nothing stale runs.
    fs::remove(_loose / "game" / "m.lua");
    _console->Clear();
    // The key of m is still in the listing although its file is gone, so the failure comes from
    // the read and not from the lookup.
    auto env = Manager().NewTableAtGlobal();
    EXPECT_THROW(Manager().DoFileWithResults("m", *env), LuaException);
    EXPECT_EQ(_console->Count("m.lua cannot be read"), 1u);
}

TEST_F(LooseScriptsTest, WithoutTheFolderNothingChanges) {
    UseScripts({{"game/m.lua", "return 'bundle'"}});
    WriteLoose("game/m.lua", "return 'loose'");
    Started();
    EXPECT_EQ(ScriptLoaderBase::LooseScriptsFolder(), "");
    EXPECT_EQ(Manager().DoFile("m").at(0).AsString(), "bundle");
    // Turned off again after use: the bundles alone.
    ScriptLoaderBase::SetLooseScriptsFolder(_loose.string());
    Manager().Startup();
    EXPECT_EQ(Manager().DoFile("m").at(0).AsString(), "loose");
    // The tests start the manager again after every change of this setting before they look at its
    // effect.
    ScriptLoaderBase::SetLooseScriptsFolder("");
    Manager().Startup();
    EXPECT_EQ(Manager().DoFile("m").at(0).AsString(), "bundle");
}

TEST_F(LooseScriptsTest, FilesAndNamesThatLeadOutsideTheFolderAreRefused) {
    UseScripts({{"game/fallback.lua", "return 'bundle'"}});
    Write(*_dir / "secret.lua", "return 'secret'");
    Write(*_dir / "outside" / "x.lua", "return 'outside folder'");
    WriteLoose("game/real.lua", "return 'real'");
    // Four links follow: two to a file outside, of which only fallback has a bundle copy to use
    // instead, one to a folder outside, and one to a file that stays inside.
    fs::create_symlink(*_dir / "secret.lua", _loose / "game" / "linked.lua");
    fs::create_symlink(*_dir / "secret.lua", _loose / "game" / "fallback.lua");
    fs::create_directory_symlink(*_dir / "outside", _loose / "game" / "outdir");
    fs::create_symlink(_loose / "game" / "real.lua", _loose / "game" / "alias.lua");
    ScriptLoaderBase::SetLooseScriptsFolder(_loose.string());
    Started();
    // Both file links must be reported; the lower bound leaves room for further lines.
    EXPECT_GE(_console->Count("resolves outside"), 2u);
    EXPECT_FALSE(Manager().ExistsScript("linked"));
    EXPECT_FALSE(Manager().ExistsScript("outdir.x")) << "links to folders are not followed";
    EXPECT_EQ(Manager().DoFile("fallback").at(0).AsString(), "bundle") << "the bundle's copy instead";
    EXPECT_EQ(Manager().DoFile("alias").at(0).AsString(), "real") << "a link that stays inside is fine";
    // Names that spell a way out find nothing: keys come from the folder's listing.
    const std::vector<std::string> ways = {
        "..secret", "../secret", "/secret", "game/../../secret", (*_dir / "secret").string(), "..\\secret"};
    // Lookup and run are both tried for each spelling, among them dots, parent steps, a backslash
    // and an absolute path.
    for (const std::string& name : ways) {
        EXPECT_FALSE(Manager().ExistsScript(name)) << name;
        EXPECT_THROW(Manager().DoFile(name), LuaException) << name;
    }
    // A file swapped for a link that leads out after the listing: refused at the read.
    fs::remove(_loose / "game" / "real.lua");
    fs::create_symlink(*_dir / "secret.lua", _loose / "game" / "real.lua");
    // Clears the lines from the listing, so that the count below sees just the refusal at the
    // read.
    _console->Clear();
    EXPECT_THROW(Manager().DoFile("real"), LuaException);
    EXPECT_EQ(_console->Count("resolves outside"), 1u);
}

TEST_F(LooseScriptsTest, OnlyTextChunksAsFromTheBundles) {
    WriteLoose("game/text.lua", "return 'text'");
    ScriptLoaderBase::SetLooseScriptsFolder(_loose.string());
    Started();
    // Dumping in the running state gives a chunk in this Lua's own binary format, so the format
    // itself is no reason for it to be turned down.
    std::string binary = Eval("return string.dump(function() return 'binary' end)").AsString();
    WriteLoose("game/bin.lua", binary);
    // bin.lua was written after the first start, so another one is needed to list it.
    Manager().Startup();
    EXPECT_EQ(Manager().DoFile("text").at(0).AsString(), "text");
    try {
        Manager().DoFile("bin");
        ADD_FAILURE() << "a binary chunk ran";
    } catch (const LuaException& e) {
        // The message must name the binary chunk; otherwise any failure to load, such as an
        // unknown module, would pass.
        EXPECT_NE(std::string(e.what()).find("binary"), std::string::npos) << e.what();
    }
}

TEST_F(LooseScriptsTest, AFolderThatGivesNoModuleSaysSoAtTheStart) {
    struct Case {
        std::vector<std::string> files;
        std::string says;  // "" for no warning
    };
    const std::string none = "gives no module: none of its ";
    // One file in a known folder is enough to stay quiet, so notes.lua beside game/main.lua gives
    // no warning. In the second case main.lua lies under assets/scripts, and the warning suggests
    // that folder.
    const std::vector<Case> cases = {
        {{}, none + "0 script files is below 3rd/, base/, core/ or game/"},
        // The content's folder instead of its scripts folder.
        {{"assets/scripts/game/main.lua"},
         none +
             "1 script files is below 3rd/, base/, core/ or game/ as in the "
             "content's scripts folder; did you mean " +
             (_loose / "assets/scripts").string() + "?"},
        {{"game/main.lua", "notes.lua"}, ""},
        {{"base/util.lua"}, ""},
    };
    for (const auto& c : cases) {
        // Files of the previous case would change the count in the warning, so each case starts
        // from an empty folder. It must exist again before it is set, since a path that is no
        // folder throws.
        fs::remove_all(_loose);
        fs::create_directories(_loose);
        for (const auto& file : c.files)
            WriteLoose(file, "return 1");
        ScriptLoaderBase::SetLooseScriptsFolder(_loose.string());
        // Capturing starts after the folder is set, so that just the output of the rescan is
        // judged.
        TestSupport::ConsoleCapture console;
        ScriptLoaderBase::RescanLooseScripts();
        std::string warned;
        for (const auto& line : console.Lines())
            if (line.text.find("loose scripts folder") != std::string::npos) warned += line.text;
        if (c.says.empty())
            EXPECT_EQ(warned, "") << c.files.size();
        else
            EXPECT_NE(warned.find("loose scripts folder " + fs::canonical(_loose).string() + " " + c.says),
                      std::string::npos)
                << warned;
    }
}

TEST_F(LooseScriptsTest, AFolderThatIsNotOneIsRefused) {
    WriteLoose("file.lua", "return 1");
    EXPECT_THROW(ScriptLoaderBase::SetLooseScriptsFolder((*_dir / "missing").string()), std::runtime_error);
    EXPECT_THROW(ScriptLoaderBase::SetLooseScriptsFolder((_loose / "file.lua").string()), std::runtime_error);
    // A refused path leaves the setting as it was, here still empty.
    EXPECT_EQ(ScriptLoaderBase::LooseScriptsFolder(), "");
}

}  // namespace
