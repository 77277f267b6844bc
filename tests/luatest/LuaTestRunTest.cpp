// `emberstride test` and `emberstride run --scripts` through the real
// executable: the demo content is built and served from a content server on a
// loopback port with its channel configuration, and the demo game server runs
// as its own process, as for the other end-to-end tests.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/DemoGameServer.h"
#include "tests/support/DemoSite.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The 1-based line of the first line of `file` that holds `part`, 0 when none does.
int LineOf(const fs::path& file, const std::string& part) {
    // The expected line numbers come from markers in the fixture, so lines can be added there
    // without editing the tests. A file that cannot be opened also gives 0, and a text expected
    // with ":0:" then fails its check.
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.find(part) != std::string::npos) return n;
    }
    return 0;
}

// Counts matches that do not overlap, as the search goes on behind the last match: "aa" is found
// twice in "aaaa". The part must not be empty, because the search moves on by its length.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Every test gets its own folder, game server and content site. The commands it runs are separate
// processes, so results are judged by exit status, printed output and the files they write.
class LuaTestRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("EMBER_SOURCE_DIR");
        // A fatal failure here skips the test body, but TearDown still runs. The pointers set
        // further down can then still be null, which is why TearDown checks _content.
        ASSERT_NE(source, nullptr);
        _source = source;
        const fs::path bin = TestSupport::ChildProcess::BinDir();
        ASSERT_TRUE(fs::exists(bin / "emberstride")) << bin;

        // The game server comes first because its port is only known once it exists, and the site
        // is built with that port.
        _gameServer = std::make_unique<TestSupport::DemoGameServer>(_dir / "game-server.log");
        const int gamePort = _gameServer->Port();

        _content = std::make_unique<TestSupport::DemoSite>(_dir.Path(), "127.0.0.1", gamePort);
    }
    void TearDown() override {
        if (_content) _content->Stop();
    }

    // The client's options for this device and these servers.
    std::string Client() const { return _content->ClientOptions(); }
    // The command runs from the source folder, so relative paths such as demo/tests resolve and
    // are printed in that short form. The arguments go to a shell as they are, so patterns need
    // their own quotes. Callers append Client() without a space, which means its text has to begin
    // with one.
    TestSupport::CommandResult Emberstride(const std::string& args) const {
        return TestSupport::RunCommand("cd " + _source.string() + " && " +
                                       (TestSupport::ChildProcess::BinDir() / "emberstride").string() + " " +
                                       args);
    }
    // A copy of the demo's scripts folder to edit.
    fs::path LooseCopy(const std::string& name) const {
        // The name must be new within the test: copying onto files that already exist is an error
        // with these options. Edits go to the copy, so the demo's own scripts stay unchanged.
        fs::path to = _dir / name;
        fs::copy(_source / "demo" / "content" / "assets" / "scripts", to, fs::copy_options::recursive);
        return to;
    }
    // Changes the first occurrence only. A text that is not found fails the test, so a demo script
    // that has changed cannot lead to a run with unedited scripts. The fatal check leaves only
    // this function; the calling test goes on.
    static void Replace(const fs::path& file, const std::string& from, const std::string& to) {
        std::string text = TestSupport::ReadFileBytes(file);
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << file;
        text.replace(at, from.size(), to);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the next command starts. Binary mode keeps the line ends as they were read.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // Declared first and so destroyed last: the site and the game server, which keep files in this
    // folder, are gone before it is.
    TestSupport::TempDir _dir{"ember-luatest"};
    fs::path _source;
    std::unique_ptr<TestSupport::DemoGameServer> _gameServer;
    std::unique_ptr<TestSupport::DemoSite> _content;
};

TEST_F(LuaTestRunTest, TheDemoTestsPassAndTheJUnitFileSaysSo) {
    const fs::path junit = _dir / "out.xml";
    auto r = Emberstride("test demo/tests --junit " + junit.string() + Client());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(
                  "PASS  login_test.test_the_handshake_agrees_a_key_and_the_server_echoes_encrypted_text"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("PASS  timer_test.test_a_scaled_timer_fires_once_its_second_has_passed"),
              std::string::npos);
    EXPECT_NE(r.output.find("PASS  asset_test.test_a_text_asset_loads_from_the_login_bundle"),
              std::string::npos);
    // The match refers into r.output, so r must stay alive and unchanged while m is in use.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.output, m, std::regex(R"(emberstride test: (\d+) tests, (\d+) passed, 0 failed, 0 errors)")))
        << r.output;
    // The number of demo tests is not fixed here, so tests can be added without a change. All of
    // them must have passed, there must be at least 10, and the printed lines and the XML must
    // give the same total.
    EXPECT_EQ(m[1], m[2]);
    EXPECT_GE(std::stoi(m[1]), 10);
    // The newline in front counts only lines that begin with PASS, not the word elsewhere in a
    // message.
    EXPECT_EQ(Count(r.output, "\nPASS  "), std::stoi(m[1]));
    const std::string xml = TestSupport::ReadFileBytes(junit);
    EXPECT_NE(
        xml.find("<testsuites name=\"emberstride\" tests=\"" + m[1].str() + "\" failures=\"0\" errors=\"0\""),
        std::string::npos)
        << xml;
    EXPECT_NE(
        xml.find("<testcase classname=\"timer_test\" name=\"test_a_looping_timer_fires_once_a_period\""),
        std::string::npos)
        << xml;
    // The opening bracket matters: the attributes failures="0" and errors="0" are always in the
    // file, while "<failure" and "<error" appear only as elements.
    EXPECT_EQ(xml.find("<failure"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<error"), std::string::npos) << xml;
}

TEST_F(LuaTestRunTest, AFailingTestGivesItsLineAJUnitFailureAndANonZeroExit) {
    // The full path is for reading the marker lines in this process. The output is compared with
    // the relative path below, the form in which the folder was given to the command.
    const fs::path fixture = _source / "tests" / "luatest" / "fixtures" / "failing" / "failing_test.lua";
    const fs::path junit = _dir / "failing.xml";
    auto r = Emberstride("test tests/luatest/fixtures/failing --junit " + junit.string() + Client());
    // Status 1 means that the run took place but did not pass. The other tests expect 2 for bad
    // options and 4 when the client itself failed or was stopped.
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string shown = "tests/luatest/fixtures/failing/failing_test.lua";
    const std::string failLine = std::to_string(LineOf(fixture, "-- the failing line"));
    const std::string errorLine = std::to_string(LineOf(fixture, "-- the erring line"));
    const std::string callbackLine = std::to_string(LineOf(fixture, "-- the callback's line"));
    EXPECT_NE(r.output.find("PASS  failing_test.test_passes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("FAIL  failing_test.test_fails_a_check: " + shown + ":" + failLine +
                            ": arithmetic: expected 5, got 4"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("ERROR failing_test.test_raises_an_error: " + shown + ":" + errorLine +
                            ": attempt to index a nil value"),
              std::string::npos)
        << r.output;
    // A check that fails inside a timer callback counts against the test that was running, and the
    // line given is the callback's own, not that of the test function.
    EXPECT_NE(r.output.find("FAIL  failing_test.test_fails_in_a_timer_callback: " + shown + ":" +
                            callbackLine + ": inside the timer: expected a true value, got false"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("not reached"), std::string::npos) << r.output;
    // 1 passed, 2 failed and 1 in error make up the 4. A failed check and a raised error are
    // counted apart, here and in the XML.
    EXPECT_NE(r.output.find("emberstride test: 4 tests, 1 passed, 2 failed, 1 errors"), std::string::npos)
        << r.output;
    const std::string xml = TestSupport::ReadFileBytes(junit);
    EXPECT_NE(xml.find("tests=\"4\" failures=\"2\" errors=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<failure message=\"" + shown + ":" + failLine + ": arithmetic: expected 5, got 4\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<error message=\"" + shown + ":" + errorLine), std::string::npos) << xml;
    // A passing test has no failing line to point to, so its line attribute is that of the
    // function's definition.
    EXPECT_NE(xml.find("<testcase classname=\"failing_test\" name=\"test_passes\" file=\"" + shown +
                       "\" line=\"" + std::to_string(LineOf(fixture, "function test_passes()")) + "\""),
              std::string::npos)
        << xml;
}

TEST_F(LuaTestRunTest, TheFilterPicksTestsByFileAndName) {
    // The single quotes keep the shell from expanding the star, so the runner gets the pattern
    // itself.
    auto one =
        Emberstride("test tests/luatest/fixtures/failing --filter 'failing_test.test_pass*'" + Client());
    EXPECT_EQ(one.status, 0) << one.output;
    // The fixture has 4 tests: 1 matches and 3 are filtered out. The failing ones never run, so
    // the status is 0.
    EXPECT_NE(one.output.find("emberstride test: 1 tests, 1 passed, 0 failed, 0 errors, 3 filtered out"),
              std::string::npos)
        << one.output;
    auto none = Emberstride("test tests/luatest/fixtures/failing --filter 'nothing.*'" + Client());
    // A filter that matches nothing must not look like success, or a misspelt pattern in a script
    // would pass unnoticed.
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_NE(none.output.find("no test ran (none matched --filter nothing.*"), std::string::npos)
        << none.output;
    // The file's name alone is not FILE.TEST.
    auto file = Emberstride("test tests/luatest/fixtures/failing --filter failing_test" + Client());
    EXPECT_EQ(file.status, 1) << file.output;
    EXPECT_NE(file.output.find("no test ran (none matched --filter failing_test, which must match the whole "
                               "FILE.TEST, as in failing_test.*)"),
              std::string::npos)
        << file.output;
    const fs::path empty = _dir / "no-tests";
    fs::create_directories(empty);
    // The function is local and its name does not begin with test_, so the file is read but offers
    // nothing to run. The output has to name such a file.
    std::ofstream(empty / "helpers_test.lua") << "local function helper() end\n";
    auto none2 = Emberstride("test " + empty.string() + Client());
    EXPECT_EQ(none2.status, 1) << none2.output;
    EXPECT_NE(none2.output.find((empty / "helpers_test.lua").string() + " has no test_* functions"),
              std::string::npos)
        << none2.output;
    EXPECT_NE(none2.output.find("no test ran (the test files define no test_* functions)"), std::string::npos)
        << none2.output;
}

TEST_F(LuaTestRunTest, UnrulyTestFilesEndWithTheirFileAndLine) {
    const fs::path dir = _dir / "unruly";
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "spin_test.lua") << "function test_spins()\n"
                                            "  local n = 0\n"
                                            "  while true do n = n + 1 end\n"
                                            "end\n"
                                            "function test_waits_for_ever() wait_seconds(1e7) end\n"
                                            "function test_runs_after() end\n";
    // The first bytes are the mark of a precompiled Lua chunk. Such a file is refused as it loads,
    // before any test is known, so its error line names the file alone without a test.
    std::ofstream(dir / "precompiled_test.lua", std::ios::binary) << "\x1bLua\x54";
    std::ofstream(dir / "odd_test.lua") << "function test_raises_a_table() error({ code = 1 }) end\n";
    // Same file name and same test name as the one above, in a subfolder. The two can only be told
    // apart by the folder in "sub/odd_test", which the output and the XML must both carry.
    std::ofstream(dir / "sub" / "odd_test.lua") << "function test_raises_a_table() assert_eq(1, 2) end\n";
    // Checks given what they cannot use: an error at the test's line, never a pass.
    std::ofstream(dir / "misuse_test.lua")
        << "function test_error_of_nil() local t = {}; assert_error(t.missing) end\n"
           "function test_near_nil() assert_near(1.0, nil) end\n"
           "function test_match_nil() assert_match(\"abc\", nil) end\n"
           "function test_wait_nan() wait_seconds(0 / 0) end\n";
    const fs::path junit = _dir / "unruly.xml";
    // Half a second of real time is enough to end both the loop that never yields and the wait of
    // 1e7 seconds, so the two take about one second together.
    auto r = Emberstride("test " + dir.string() + " --test-limit 0.5 --junit " + junit.string() + Client());
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string over = " s of real time (--test-limit)";
    EXPECT_NE(r.output.find("ERROR spin_test.test_spins: " + (dir / "spin_test.lua").string() +
                            ":3: the test ran for more than 0.5" + over),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("ERROR spin_test.test_waits_for_ever: " + (dir / "spin_test.lua").string() +
                            ":5: the test ran for more than 0.5" + over),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("PASS  spin_test.test_runs_after"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ERROR precompiled_test: " + (dir / "precompiled_test.lua").string() +
                            ": attempt to load a binary chunk"),
              std::string::npos)
        << r.output;
    // The raised value is a table and not a text, so the runner prints its contents and adds the
    // file and line itself.
    EXPECT_NE(r.output.find("ERROR odd_test.test_raises_a_table: " + (dir / "odd_test.lua").string() +
                            ":1: error value { [\"code\"] = 1 }"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("FAIL  sub/odd_test.test_raises_a_table: " +
                            (dir / "sub" / "odd_test.lua").string() + ":1: expected 2, got 1"),
              std::string::npos)
        << r.output;
    const std::string misuse = (dir / "misuse_test.lua").string();
    for (const std::string& line :
         {"ERROR misuse_test.test_error_of_nil: " + misuse +
              ":1: assert_error needs a function to call, got nil",
          "ERROR misuse_test.test_near_nil: " + misuse +
              ":2: assert_near needs a number to compare with, got nil",
          "ERROR misuse_test.test_match_nil: " + misuse + ":3: assert_match needs a pattern text, got nil",
          "ERROR misuse_test.test_wait_nan: " + misuse + ":4: wait_seconds needs a number of seconds"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    const std::string xml = TestSupport::ReadFileBytes(junit);
    EXPECT_NE(xml.find("<testcase classname=\"sub/odd_test\" name=\"test_raises_a_table\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testcase classname=\"odd_test\" name=\"test_raises_a_table\""), std::string::npos)
        << xml;
    // The report keeps the Lua traceback but leaves out the runner's own frames. XML writes the
    // quote as &apos;, so the search has to use that form too.
    EXPECT_NE(xml.find("stack traceback:"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("in function &apos;xpcall&apos;"), std::string::npos) << "the driver's own frames\n"
                                                                             << xml;
}

TEST_F(LuaTestRunTest, ASignalEndsATestThatNeverWaits) {
    const fs::path dir = _dir / "spin";
    fs::create_directories(dir);
    std::ofstream(dir / "spin_test.lua") << "function test_spins()\n"
                                            "  print(\"spinning\")\n"
                                            "  while true do end\n"
                                            "end\n";
    const std::string root = _content->BaseUrl();
    // Started as a child process because it has to be watched and signalled while it runs. The
    // options are listed one by one here, since Client() gives them as a single text for a shell.
    TestSupport::ChildProcess run(
        {(TestSupport::ChildProcess::BinDir() / "emberstride").string(), "test", dir.string(), "--data",
         (_dir / "data").string(), "--builtin", (_dir / "builtin").string(), "--content-root", root,
         "--config-url", root + "/configs/"},
        _dir / "spin.log");
    // Only a guard: the test is spinning once it has printed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (run.Output().find("spinning") == std::string::npos) {
        // If the program ends before it prints, the loop stops here with its output instead of
        // waiting for the full time limit.
        ASSERT_TRUE(run.Running()) << run.Output();
        ASSERT_LT(std::chrono::steady_clock::now(), until) << run.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Sent only after the text was seen, so the signal arrives during the test and not while the
    // client is still starting.
    run.Signal(SIGTERM);
    // 4 and not 1: the client was stopped, which is different from a test that failed. The wait
    // has a limit of its own, so a loop that ignores the signal cannot hang this test.
    EXPECT_EQ(run.Wait(std::chrono::seconds(60)), 4) << run.Output();
    EXPECT_NE(run.Output().find("spin_test.lua:3: the client was asked to stop during the test"),
              std::string::npos)
        << run.Output();
    EXPECT_NE(run.Output().find("emberstride test: the client stopped: stopped by a signal"),
              std::string::npos)
        << run.Output();
}

TEST_F(LuaTestRunTest, LooseScriptsAreRunAndAChangeIsPickedUpAtTheNextStart) {
    const fs::path loose = LooseCopy("scripts");
    const fs::path main = loose / "game" / "main.lua";
    // The new lines go to the top of start(). Lua allows return only at the end of a block, so it
    // is wrapped in do ... end; the old body below still compiles but is not run.
    Replace(main, "function start()\n",
            "function start()\n    log.info(\"entry script from the loose folder, v1\")\n"
            "    Engine.Application.Quit(0)\n    do return end\n");
    // A file that leads outside the folder is refused, not read.
    std::ofstream(_dir / "outside.lua") << "return 'outside'";
    // The link lies inside the scripts folder but its target does not. The path has to be resolved
    // before it is checked, as the name alone looks like any other script.
    fs::create_symlink(_dir / "outside.lua", loose / "core" / "outside.lua");

    auto first = Emberstride("run --agree --seconds 60 --scripts " + loose.string() + Client());
    EXPECT_EQ(first.status, 0) << first.output;
    // The message gives the resolved path, so the expected text is resolved too; the temporary
    // folder may itself be reached through a link. It must appear exactly once.
    EXPECT_EQ(Count(first.output, "development mode: scripts in " + fs::canonical(loose).string() +
                                      " come before the script bundles (--scripts)"),
              1)
        << first.output;
    EXPECT_NE(first.output.find("entry script from the loose folder, v1"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("outside.lua refused: it resolves outside"), std::string::npos)
        << first.output;

    // The search text holds "v1", so this edits the line added above. The second run must print v2
    // and nowhere v1, which shows that nothing from the first run was kept.
    Replace(main, "loose folder, v1", "loose folder, v2");
    auto second = Emberstride("run --agree --seconds 60 --scripts " + loose.string() + Client());
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("entry script from the loose folder, v2"), std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("loose folder, v1"), std::string::npos) << second.output;
}

TEST_F(LuaTestRunTest, WithoutScriptsTheBundlesServeAndTheTestRunnerTakesTheFolderToo) {
    const fs::path loose = LooseCopy("scripts");
    // The newline in front makes the match start at the beginning of a line, and the field is set
    // just before the module returns its table. The probe test prints that field, so the output
    // tells which copy of the module was loaded.
    Replace(loose / "core" / "log.lua", "\nreturn log", "\nlog.origin = \"the loose folder\"\nreturn log");
    // The edited copy already exists but is not named on this command line. "nil" therefore proves
    // that the module came from the bundles.
    auto bundles = Emberstride("test tests/luatest/fixtures/probe" + Client());
    EXPECT_EQ(bundles.status, 0) << bundles.output;
    EXPECT_NE(bundles.output.find("log origin: nil"), std::string::npos) << bundles.output;
    EXPECT_EQ(bundles.output.find("development mode"), std::string::npos) << bundles.output;
    auto folder = Emberstride("test tests/luatest/fixtures/probe --scripts " + loose.string() + Client());
    EXPECT_EQ(folder.status, 0) << folder.output;
    EXPECT_NE(folder.output.find("log origin: the loose folder"), std::string::npos) << folder.output;
}

// A plain test without the fixture: the commands are given no servers, because wrong options must
// be reported before any are needed.
TEST(LuaTestRunOptions, BadOptionsGiveOneLineAndStatusTwoAndHelpDocumentsTheRunner) {
    const std::string bin = (TestSupport::ChildProcess::BinDir() / "emberstride").string();
    TestSupport::TempDir dir("ember-luatest-options");
    // An empty file, for the case in which the given path exists but is not a folder.
    std::ofstream(dir / "file.lua") << "";
    struct Case {
        std::string args, says;
    };
    // Each entry pairs the arguments with a text the output must hold. The cases cover missing and
    // wrong paths, numbers out of range (-1 and 0), an option of the other command, and an option
    // whose value is absent or empty.
    const std::vector<Case> cases = {
        {"test", "emberstride test needs the folder of the tests"},
        {"test " + (dir / "missing").string(),
         "the test folder " + (dir / "missing").string() + " does not exist"},
        {"test " + (dir / "file.lua").string(),
         "the test folder " + (dir / "file.lua").string() + " is not a folder"},
        {"test " + dir.Path().string() + " --junit " + (dir / "nowhere" / "out.xml").string(),
         "--junit " + (dir / "nowhere" / "out.xml").string() + ": the folder " + (dir / "nowhere").string() +
             " does not exist"},
        {"test " + dir.Path().string() + " --test-limit -1",
         "--test-limit needs a number of seconds above 0"},
        {"test " + dir.Path().string() + " --frames 3", "--frames is for emberstride run"},
        {"test " + dir.Path().string() + " --junit", "--junit needs a value"},
        {"test " + dir.Path().string() + " --boot-limit 0", "--boot-limit needs a number of seconds above 0"},
        {"run --scripts " + (dir / "missing").string() + " --data " + (dir / "data").string(),
         "the loose scripts folder " + (dir / "missing").string() + " is not a folder"},
        {"run --scripts ''", "--scripts needs a path, not an empty text"},
    };
    for (const auto& c : cases) {
        auto r = TestSupport::RunCommand(bin + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        // Exactly one newline means exactly one line of output: no usage text or log lines around
        // the message.
        EXPECT_EQ(Count(r.output, "\n"), 1) << c.args << "\n" << r.output;
    }
    auto help = TestSupport::RunCommand(bin + " test --help");
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"usage: emberstride test DIR [--junit FILE] [--filter PATTERN]", "wait_seconds(s)",
          "assert_eq(actual, expected", "exit status: 0 every test passed"})
        EXPECT_NE(help.output.find(part), std::string::npos) << part << "\n" << help.output;
    // Help added last to a command line that was being written.
    auto late = TestSupport::RunCommand(bin + " test " + dir.Path().string() + " --junit out.xml --help");
    // Here --junit has its value, so --help is read as an option of its own and wins over running
    // the tests.
    EXPECT_EQ(late.status, 0) << late.output;
    EXPECT_NE(late.output.find("usage: emberstride test DIR"), std::string::npos) << late.output;
    auto runHelp = TestSupport::RunCommand(bin + " run --help");
    EXPECT_NE(runHelp.output.find("--scripts DIR"), std::string::npos) << runHelp.output;
}

// An entry script that cannot load or raises before the game has started ends
// the run as failed, with one line that names the script and the error; an
// error in a later callback is logged and the game goes on.
TEST_F(LuaTestRunTest, AnEntryScriptThatFailsAtStartFailsTheRun) {
    // In file, the text from is replaced by to; says is what the failure line must then contain.
    struct Case {
        std::string name, file, from, to, says;
    };
    // Four moments at which the entry script can fail: when it is parsed, when its body runs, when
    // a module it requires is loaded, and when start() is called. All must end the run in the same
    // way.
    const std::vector<Case> cases = {
        {"syntax", "game/main.lua", "function start()\n", "function start(\n", "')' expected near"},
        {"load", "game/main.lua", "local log = require \"log\"\n",
         "local log = require \"log\"\nerror(\"broken at load\")\n", "broken at load"},
        {"module", "core/log.lua", "\nreturn log", "\nerror(\"broken module\")\nreturn log", "broken module"},
        {"start", "game/main.lua", "function start()\n", "function start()\n    error(\"broken in start\")\n",
         "broken in start"},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure below, since the cases share the same checks.
        SCOPED_TRACE(c.name);
        // A new copy for each case, so that the edit of one does not carry over into the next.
        const fs::path loose = LooseCopy("scripts-" + c.name);
        Replace(loose / c.file, c.from, c.to);
        auto r = Emberstride("run --agree --seconds 60 --scripts " + loose.string() + Client());
        EXPECT_EQ(r.status, 4) << r.output;
        EXPECT_EQ(Count(r.output, "emberstride: the run failed:"), 1) << r.output;
        const auto line = r.output.find("emberstride: the run failed: the entry script \"main\" failed: ");
        ASSERT_NE(line, std::string::npos) << r.output;
        // Cuts out the one line, so the cause has to stand next to the script's name and not just
        // somewhere in the log. If no newline follows, the text runs to the end of the output.
        const std::string said = r.output.substr(line, r.output.find('\n', line) - line);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(r.output.find("emberstride: the entry script failed after"), std::string::npos) << r.output;
    }

    const fs::path loose = LooseCopy("scripts-later");
    // Both coroutines yield first, so start() has returned by the time they go on. The first then
    // raises an error, and the second quits with 0. Reaching that quit shows that the game
    // outlived the error, and the status stays 0.
    Replace(loose / "game" / "main.lua", "function start()\n",
            "function start()\n"
            "    Global.StartCoroutine(function() coroutine.yield() error(\"broken in a callback\") end)\n"
            "    Global.StartCoroutine(function() coroutine.yield(0.5) Engine.Application.Quit(0) end)\n"
            "    do return end\n");
    auto later = Emberstride("run --agree --seconds 60 --scripts " + loose.string() + Client());
    EXPECT_EQ(later.status, 0) << later.output;
    EXPECT_NE(later.output.find("broken in a callback"), std::string::npos) << later.output;
    EXPECT_EQ(later.output.find("the run failed"), std::string::npos) << later.output;
}

}  // namespace
