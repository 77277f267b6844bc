/*
 * Runs Lua test files inside the live game state and reports the results on the console and, on
 * request, as JUnit XML. ParseTestOptions splits the command line between the test runner and the
 * client; DriveTests then steps the client until its Lua host is started, loads the driver script
 * kDriver into that state and feeds it one file and one test at a time. Control passes back and
 * forth: a test runs as a coroutine until it waits, the host steps the frames that wait asks for,
 * and then resumes it. Both sides measure their limits with the same wall clock, while the game
 * sees fixed frames of kFrame. A quit or failure of the client ends the run early, but the results
 * gathered so far are still summed up and written.
 */
#include "app/LuaTestRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/lua/Lua.h"
#include "framework/core/Services.h"
#include "framework/lua/LuaManager.h"

namespace fs = std::filesystem;

namespace Emberstride {

namespace {

namespace L = Engine::Lua;

// One frame of the game at its frame rate of 30.
constexpr float kFrame = 1.0f / 30.0f;

// The test driver, in the game's state. It loads each file in a table of its
// own (reading globals through _G), keeps the test_* functions in the order
// they were defined, and runs one test at a time as a coroutine that yields
// its waits to the host: ("frames", n), ("seconds", s) or ("poll", 1), one
// frame of a wait for something outside the game.
constexpr const char* kDriver = R"LUA(
local wall, quitting = ...
local FAIL = {}
FAIL.__tostring = function(f) return f.message end
local ERR = {}
ERR.__tostring = function(e) return e.message end

-- Where the failing line is: the innermost frame that runs in a test file.
local function where()
  local level = 2
  while true do
    local info = debug.getinfo(level, "Sl")
    if not info then return "?" end
    if info.source:sub(1, 1) == "@" and info.source:match("_test%.lua$") and info.currentline > 0 then
      return info.source:sub(2) .. ":" .. info.currentline
    end
    level = level + 1
  end
end

local running = nil  -- the coroutine of the test in progress
-- Real seconds each test (and, apart, its teardown) may take, and the wall
-- time the part now running must end by.
local limit, deadline = math.huge, math.huge
-- A check that failed outside the test's own routine (in a timer or network
-- callback the test set up): the callback's host only logs the error, so the
-- test is failed at its next wait or at its end.
local stray = nil

local function fail(message)
  local failure = setmetatable({ message = where() .. ": " .. tostring(message) }, FAIL)
  if running and coroutine.running() ~= running and not stray then stray = failure end
  error(failure, 0)
end

local function show(v, depth)
  if type(v) == "string" then return string.format("%q", v) end
  if type(v) ~= "table" or getmetatable(v) then return tostring(v) end
  depth = depth or 0
  if depth > 2 then return "{...}" end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b)
    local ta, tb = type(a), type(b)
    if ta ~= tb then return ta < tb end
    if ta == "number" or ta == "string" then return a < b end
    return tostring(a) < tostring(b)
  end)
  local parts = {}
  for i, k in ipairs(keys) do
    if i > 20 then parts[#parts + 1] = "..." break end
    parts[#parts + 1] = "[" .. show(k, depth + 1) .. "] = " .. show(v[k], depth + 1)
  end
  return "{ " .. table.concat(parts, ", ") .. " }"
end

-- Plain tables compare by contents; everything else with ==.
local function same(a, b)
  if a == b then return true end
  if type(a) ~= "table" or type(b) ~= "table" or getmetatable(a) or getmetatable(b) then return false end
  for k, v in pairs(a) do
    if not same(v, b[k]) then return false end
  end
  for k in pairs(b) do
    if a[k] == nil then return false end
  end
  return true
end

local function with(message, text)
  if message then return tostring(message) .. ": " .. text end
  return text
end

local function waiting(name)
  if not running or coroutine.running() ~= running then
    error(name .. " waits only inside a running test", 3)
  end
end

local function overrun()
  return where() .. ": the test ran for more than " .. limit .. " s of real time (--test-limit)"
end

local function pause(kind, amount)
  coroutine.yield(kind, amount)
  if wall() > deadline then error(overrun(), 0) end
  if stray then
    local failure = stray
    stray = nil
    error(failure, 0)
  end
end

local helpers = {}

function helpers.fail(message) fail(message or "failed") end

function helpers.assert_eq(actual, expected, message)
  if not same(actual, expected) then
    fail(with(message, "expected " .. show(expected) .. ", got " .. show(actual)))
  end
  return actual
end

function helpers.assert_ne(actual, unexpected, message)
  if same(actual, unexpected) then fail(with(message, "expected anything but " .. show(unexpected))) end
  return actual
end

function helpers.assert_true(value, message)
  if not value then fail(with(message, "expected a true value, got " .. show(value))) end
  return value
end

function helpers.assert_false(value, message)
  if value then fail(with(message, "expected false or nil, got " .. show(value))) end
  return value
end

function helpers.assert_nil(value, message)
  if value ~= nil then fail(with(message, "expected nil, got " .. show(value))) end
end

function helpers.assert_not_nil(value, message)
  if value == nil then fail(with(message, "expected a value, got nil")) end
  return value
end

-- A check called with arguments it cannot use is an error at the test's line,
-- never a pass nor an error inside this driver.
local function misuse(text) error(where() .. ": " .. text, 0) end

function helpers.assert_near(actual, expected, tolerance, message)
  tolerance = tolerance or 1e-6
  if type(expected) ~= "number" then misuse("assert_near needs a number to compare with, got " .. show(expected)) end
  if type(tolerance) ~= "number" then misuse("assert_near needs a number as its tolerance, got " .. show(tolerance)) end
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    fail(with(message, "expected " .. show(expected) .. " within " .. tolerance .. ", got " .. show(actual)))
  end
  return actual
end

function helpers.assert_match(text, pattern, message)
  if type(pattern) ~= "string" then misuse("assert_match needs a pattern text, got " .. show(pattern)) end
  if type(text) ~= "string" or not text:find(pattern) then
    fail(with(message, "expected text matching " .. show(pattern) .. ", got " .. show(text)))
  end
  return text
end

-- Calls fn(...); fails unless it raises an error (matching `pattern`, a Lua
-- pattern, when given). Returns the error's message.
function helpers.assert_error(fn, pattern, message, ...)
  -- pcall of nil "raises an error" too, which would pass a misspelt name.
  local call = getmetatable(fn) and getmetatable(fn).__call
  if type(fn) ~= "function" and not call then misuse("assert_error needs a function to call, got " .. show(fn)) end
  if pattern ~= nil and type(pattern) ~= "string" then
    misuse("assert_error needs a pattern text, got " .. show(pattern))
  end
  local ok, err = pcall(fn, ...)
  if ok then fail(with(message, "expected an error, none was raised")) end
  local text = tostring(err)
  if pattern and not text:find(pattern) then
    fail(with(message, "expected an error matching " .. show(pattern) .. ", got " .. show(text)))
  end
  return text
end

function helpers.wait_frames(n)
  waiting("wait_frames")
  n = math.tointeger(n or 1)
  if not n or n < 0 then error("wait_frames needs a whole number of 0 or more", 2) end
  if n > 0 then pause("frames", n) end
end

function helpers.wait_seconds(s)
  waiting("wait_seconds")
  if type(s) ~= "number" or not (s >= 0) then error("wait_seconds needs a number of seconds of 0 or more", 2) end
  if s > 0 then pause("seconds", s) end
end

-- Steps frames until pred() holds. `limit` is in real seconds (default 10):
-- only a guard for conditions outside the game (a server's answer).
function helpers.wait_until(pred, limit, message)
  waiting("wait_until")
  limit = limit or 10
  local deadline = wall() + limit
  while true do
    local value = pred()
    if value then return value end
    if wall() > deadline then fail(with(message, "still not true after " .. limit .. " s")) end
    pause("poll", 1)
  end
end

local files = {}
local driver = {}

-- Returns the file's id, its test names in definition order and the lines
-- they start on, or nil and the error that stopped the file.
function driver.load(text, chunkname)
  local order, seen = {}, {}
  local env = setmetatable({}, {
    __index = _G,
    __newindex = function(t, k, v)
      if type(k) == "string" and k:match("^test_") and not seen[k] then
        seen[k] = true
        order[#order + 1] = k
      end
      rawset(t, k, v)
    end,
  })
  for k, v in pairs(helpers) do rawset(env, k, v) end
  local chunk, err = load(text, chunkname, "t", env)
  if not chunk then
    -- Some refusals (a precompiled chunk) do not say which file.
    local file = chunkname:sub(2)
    if err:sub(1, #file) ~= file then err = file .. ": " .. err end
    return nil, err
  end
  local ok, runErr = xpcall(chunk, function(e)
    -- The frames below the file's main chunk are the driver's own.
    return (debug.traceback(tostring(e), 2):gsub("\n%s*%[C%]: in function 'xpcall'.*$", ""))
  end)
  if not ok then return nil, runErr end
  local names, lines = {}, {}
  for _, k in ipairs(order) do
    local fn = rawget(env, k)
    if type(fn) == "function" then
      names[#names + 1] = k
      lines[#lines + 1] = debug.getinfo(fn, "S").linedefined
    end
  end
  files[#files + 1] = env
  return #files, names, lines
end

local function trap(e)
  if getmetatable(e) == FAIL then return e end
  local text = tostring(e)
  -- Lua gives no position for an error value that is not a string.
  if type(e) ~= "string" and type(e) ~= "number" then text = where() .. ": error value " .. show(e) end
  -- The frames from the driver's xpcall on are its own, not the test's.
  local trace = debug.traceback(text, 2):gsub("\n%s*%[C%]: in function 'xpcall'.*$", "")
  return setmetatable({ message = text, trace = trace }, ERR)
end

local function outcome(e)
  if getmetatable(e) == FAIL then return "failure", e.message, "" end
  if getmetatable(e) == ERR then return "error", e.message, e.trace end
  return "error", tostring(e), ""
end

-- Results: "wait", kind, amount | "done", "pass" | "done", "failure"|"error", message, trace.
function driver.resume()
  local ok, a, b = coroutine.resume(running)
  if not ok then
    running = nil
    return "done", outcome(a)
  end
  if coroutine.status(running) == "dead" then
    running = nil
    if a ~= nil then return "done", outcome(a) end
    return "done", "pass"
  end
  return "wait", a, b, deadline
end

-- A loop that never waits never hands control back to the host: a count hook
-- ends it once the deadline has passed, or when the client is asked to stop.
local function guard()
  if wall() > deadline then error(overrun(), 0) end
  if quitting() then error(where() .. ": the client was asked to stop during the test", 0) end
end

function driver.start(id, name, seconds)
  stray = nil
  limit = seconds
  deadline = wall() + limit
  local env = files[id]
  local test, setup, teardown = rawget(env, name), rawget(env, "setup"), rawget(env, "teardown")
  running = coroutine.create(function()
    local err
    if type(setup) == "function" then
      local ok, e = xpcall(setup, trap, name)
      if not ok then err = e end
    end
    if not err then
      local ok, e = xpcall(test, trap)
      if not ok then err = e end
    end
    if type(teardown) == "function" then
      deadline = wall() + limit  -- the teardown cleans up even after an overrun
      local ok, e = xpcall(teardown, trap, name)
      if not ok and not err then err = e end
    end
    if stray and not err then err = stray end
    stray = nil
    return err
  end)
  debug.sethook(running, guard, "", 100000)
  return driver.resume()
end

-- Drops the test in progress (the client stopped under it).
function driver.abandon() running = nil end

return driver
)LUA";

// One line of the report: a test that ran, or a file that did not load, which is entered under the
// name "(file)". DriveTests fills it and WriteJUnit reads it.
struct Outcome {
    std::string suite, name, file;
    // Taken as it comes from the driver script, so these words must stay the same in kDriver, in
    // the counts of DriveTests and in WriteJUnit.
    std::string status;  // pass, failure, error
    // A failed check has a message but an empty trace, since its message already names the line; a
    // raised error brings a traceback as well.
    std::string message, trace;
    double seconds = 0;
    int frames = 0;
    std::int64_t line = 0;  // where the test function starts; 0 when unknown
};

// Uses the steady clock, so setting the system time during a run cannot stretch or cut a limit.
// The value has no meaning as a date, only as a difference. The driver script gets this same
// function, which is why a deadline it sets can be compared on the host side.
double Wall() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Collects the test files at any depth as paths relative to dir. A folder that cannot be opened
// gives an empty list, and an error on the way ends the search with what was found until then.
std::vector<fs::path> TestFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code fileEc;
        // The suffix has nine characters and the name must be longer, so a file called just
        // "_test.lua" is left out.
        if (name.size() > 9 && name.compare(name.size() - 9, 9, "_test.lua") == 0 &&
            it->is_regular_file(fileEc))
            files.push_back(it->path().lexically_relative(dir));
    }
    // Directory order depends on the file system; sorting by the form with forward slashes gives
    // the same run order everywhere.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });
    return files;
}

// Binary mode hands the script's bytes to Lua unchanged. The exception is caught in DriveTests,
// where it becomes an error of that one file and the run goes on.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Escapes text for both attribute values and element bodies, hence the two kinds of quotes. Bytes
// from 0x80 up pass through as they are, so UTF-8 text survives.
std::string Xml(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Where char is signed, a byte such as 0xE4 would be negative and would count as a control
        // character in the comparison below; the unsigned copy prevents that.
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // XML 1.0 has no place for other control characters.
                if (u < 0x20 && c != '\n' && c != '\t' && c != '\r') {
                    static constexpr char kHex[] = "0123456789abcdef";
                    // Writes the byte as visible text instead: for 0x1B the high half gives "1"
                    // and the low half "b", so the report shows \x1b.
                    out += "\\x";
                    out += kHex[u >> 4];
                    out += kHex[u & 0x0f];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Fixed notation with three decimals, so 1.5 becomes "1.500" and a very short time does not turn
// into exponent form.
std::string Seconds(double s) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(3) << s;
    return o.str();
}

// Groups the flat result list by suite and writes the totals ahead of the cases, as the format
// puts them in attributes of the enclosing elements. Throws std::runtime_error when the file
// cannot be written.
void WriteJUnit(const std::string& path, const std::vector<Outcome>& results) {
    // Keeps the suites in the order they first appear, which is the order the files ran in.
    std::vector<std::string> suites;
    for (const auto& r : results)
        if (std::find(suites.begin(), suites.end(), r.suite) == suites.end()) suites.push_back(r.suite);
    // An empty argument leaves that side open: no suite means the whole run, no status means every
    // test of the suite.
    auto count = [&](const std::string& suite, const std::string& status) {
        return std::count_if(results.begin(), results.end(), [&](const Outcome& r) {
            return (suite.empty() || r.suite == suite) && (status.empty() || r.status == status);
        });
    };
    double total = 0;
    for (const auto& r : results)
        total += r.seconds;
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<testsuites name=\"emberstride\" tests=\"" << results.size() << "\" failures=\""
      << count("", "failure") << "\" errors=\"" << count("", "error") << "\" time=\"" << Seconds(total)
      << "\">\n";
    for (const auto& suite : suites) {
        double time = 0;
        for (const auto& r : results)
            if (r.suite == suite) time += r.seconds;
        x << "  <testsuite name=\"" << Xml(suite) << "\" tests=\"" << count(suite, "") << "\" failures=\""
          << count(suite, "failure") << "\" errors=\"" << count(suite, "error") << "\" time=\""
          << Seconds(time) << "\">\n";
        for (const auto& r : results) {
            if (r.suite != suite) continue;
            x << "    <testcase classname=\"" << Xml(r.suite) << "\" name=\"" << Xml(r.name) << "\" file=\""
              << Xml(r.file) << "\"";
            if (r.line > 0) x << " line=\"" << r.line << "\"";
            x << " time=\"" << Seconds(r.seconds) << "\"";
            if (r.status == "pass") {
                x << "/>\n";
                continue;
            }
            const char* tag = r.status == "failure" ? "failure" : "error";
            // The attribute holds the short message; the body holds the traceback, or the message
            // again when there is none.
            x << ">\n      <" << tag << " message=\"" << Xml(r.message) << "\">"
              << Xml(r.trace.empty() ? r.message : r.trace) << "</" << tag << ">\n    </testcase>\n";
        }
        x << "  </testsuite>\n";
    }
    x << "</testsuites>\n";
    // The file is opened after the whole text is built, so an error while building it leaves an
    // earlier report as it was. The check after the write also notices a failed open, because the
    // stream stays in its failed state.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << x.str();
    if (!out) throw std::runtime_error("cannot write the JUnit file " + path + ": " + std::strerror(errno));
}

// Gives null until the Lua service is there, is a LuaManager and has been started. DriveTests
// polls it as the sign that the boot is over.
Framework::Lua::LuaManager* StartedLua() {
    auto* lua = dynamic_cast<Framework::Lua::LuaManager*>(
        Framework::Core::Services::GetService<Framework::Lua::ILuaManager>());
    return lua && lua->IsStarted() ? lua : nullptr;
}

}  // namespace

// Matches the whole text, not a part of it: "?" stands for one character and "*" for any run of
// them, including none. Neither treats "/" or "." specially, so "ui*" covers everything below that
// folder.
bool GlobMatch(const std::string& glob, const std::string& text) {
    // Iterative match with one backtrack point: the last star.
    std::size_t g = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (g < glob.size() && (glob[g] == '?' || glob[g] == text[t])) {
            ++g;
            ++t;
        } else if (g < glob.size() && glob[g] == '*') {
            // The star first stands for nothing; mark remembers where in the text the characters
            // it may still take begin.
            star = g++;
            mark = t;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more character and the rest of the glob is
            // tried again. With "a*c" on "abcc" the star takes "b", "c" matches too early with
            // text left over, the star then takes "bc" and the final "c" matches the end.
            g = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the glob may only be stars, which can stand for
    // nothing: "ab*" matches "ab", while "ab*c" does not.
    while (g < glob.size() && glob[g] == '*')
        ++g;
    return g == glob.size();
}

// The default of 10 seconds for wait_until and the frame of 1/30 s repeat values set in kDriver
// and kFrame, so a change there needs one here too.
std::string TestUsage() {
    return "usage: emberstride test DIR [--junit FILE] [--filter PATTERN] [--boot-limit SECONDS]\n"
           "                        [--test-limit SECONDS] [options of emberstride run, such as --data,\n"
           "                        --builtin, --content-root, --config-url, --scripts]\n"
           "  Boots the client headless as `emberstride run` does (the user agreement is accepted) up to\n"
           "  the game phase, then runs every *_test.lua below DIR in the game's Lua state, file by file\n"
           "  in name order. A test file is a script whose global functions test_* are its tests, run in\n"
           "  the order they are defined; setup(name) and teardown(name), when defined, run around each.\n"
           "  Each test runs as a routine while the host steps frames of 1/30 s of injected game time:\n"
           "    wait_frames(n)            let n frames pass\n"
           "    wait_seconds(s)           let s seconds of game time pass (timers and tweens are exact)\n"
           "    wait_until(pred [, limit [, message]])  step frames until pred() is true, for what\n"
           "                              comes from outside the game (a server's answer): at most a\n"
           "                              frame a millisecond; limit (real seconds, default 10) only\n"
           "                              guards against a hang\n"
           "  Checks, each failing with the test file's line:\n"
           "    assert_eq(actual, expected [, message])  (plain tables compare by contents), assert_ne,\n"
           "    assert_true, assert_false, assert_nil, assert_not_nil, assert_near(a, b [, tolerance]),\n"
           "    assert_match(text, pattern), assert_error(fn [, pattern]) -> the error's text, "
           "fail(message)\n"
           "  A check that fails in a callback the test set up (a timer, a server's answer) fails the\n"
           "  test at its next wait or at its end.\n"
           "  --junit FILE         write the results as JUnit XML\n"
           "  --filter PATTERN     run only tests whose FILE.TEST matches the glob (* and ?); FILE is the\n"
           "                       file's path below DIR without .lua, as in\n"
           "                       timer_test.test_fires_after_one_second or ui/form_test.test_*\n"
           "  --boot-limit SECONDS real seconds the boot may take (default 120)\n"
           "  --test-limit SECONDS real seconds a test may take (default 60; its teardown gets as much\n"
           "                       again): a test past it, even one that loops without waiting, ends\n"
           "                       with an error at the line it had reached\n"
           "  Prints a line per test and a summary.\n"
           "exit status: 0 every test passed, 1 a test failed or raised an error (or none ran), 2 bad\n"
           "options, 4 the client did not reach the game phase or could not go on\n";
}

// Takes out the options of the test runner and hands the others, in their order, to
// ParseRunOptions. Bad input throws std::invalid_argument, and in that case run keeps its former
// contents, as it is assigned only after the checks here have passed.
TestOptions ParseTestOptions(const std::vector<std::string>& args, RunOptions& run) {
    TestOptions t;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop index on to the value, so the loop does not see it as an argument of its
        // own. The reference a still names the option, which the error message relies on.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--junit") {
            t.junit = value();
            if (t.junit->empty()) throw std::invalid_argument("--junit needs a path, not an empty text");
            // Found out now rather than after the whole run.
            const fs::path folder = fs::absolute(*t.junit).parent_path();
            // The path was made absolute because a bare "out.xml" has an empty parent path, which
            // would be refused as a missing folder; this way the current folder is checked.
            std::error_code ec;
            if (!fs::is_directory(folder, ec))
                throw std::invalid_argument("--junit " + *t.junit + ": the folder " + folder.string() +
                                            " does not exist");
        } else if (a == "--filter") {
            t.filter = value();
        } else if (a == "--boot-limit" || a == "--test-limit") {
            std::string v = value();
            char* end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            // Refuses text after the number, such as "10s", as well as zero and negative values.
            // Writing the test as !(d > 0) also catches a NaN, and the last part rules out
            // infinity, which would disable the limit.
            if (v.empty() || *end != '\0' || !(d > 0) || !std::isfinite(d))
                throw std::invalid_argument(a + " needs a number of seconds above 0, not \"" + v + "\"");
            (a == "--boot-limit" ? t.bootLimit : t.testLimit) = d;
        } else if (a == "--frames" || a == "--seconds" || a == "--until") {
            // Refused here rather than passed on, since RunOptions has fields for these and they
            // would compete with the tests over when the client ends.
            throw std::invalid_argument(a +
                                        " is for emberstride run; the tests decide how long the client runs");
        } else if (a.rfind("--", 0) != 0 && t.dir.empty()) {
            // The first argument without leading dashes is the test folder; a second one goes on
            // to ParseRunOptions.
            t.dir = a;
        } else {
            // The value has to travel with its option. In "--data D tests", D would otherwise be
            // taken for the test folder. A new option of run that takes a value therefore needs an
            // entry in the list below. When the value is missing at the end of the line, the
            // option goes on alone.
            rest.push_back(a);
            // Options of run that take a value keep it.
            static const char* valued[] = {
                "--data",       "--builtin",     "--scene",  "--content-root",  "--config-url",
                "--report-url", "--app-version", "--press",  "--log-level",     "--load-prefab",
                "--channel",    "--sdk-script",  "--pc-sdk", "--analytics-log", "--audio-out",
                "--snapshot",   "--snapshot-at", "--scripts"};
            if (std::find_if(std::begin(valued), std::end(valued), [&](const char* v) { return a == v; }) !=
                    std::end(valued) &&
                i + 1 < args.size())
                rest.push_back(args[++i]);
        }
    }
    // Checked after the loop because the folder may stand before, between or after the options.
    if (t.dir.empty()) throw std::invalid_argument("emberstride test needs the folder of the tests");
    std::error_code ec;
    if (!fs::exists(t.dir, ec)) throw std::invalid_argument("the test folder " + t.dir + " does not exist");
    if (!fs::is_directory(t.dir, ec))
        throw std::invalid_argument("the test folder " + t.dir + " is not a folder");
    run = ParseRunOptions(rest);
    // Has to follow the assignment above, which replaces the whole struct.
    run.agree = true;  // nobody is there to accept it
    return t;
}

// Boots the client, runs the tests and returns the exit status. The callback failure gives the
// reason the client cannot go on, or an empty text while all is well; it is asked after every
// frame stepped for a wait.
int DriveTests(Engine::Runtime& runtime, const TestOptions& options,
               const std::function<std::string()>& failure) {
    // The callback's reason comes before the plain quit, so when both hold the report names the
    // more telling one.
    auto stopped = [&]() -> std::string {
        if (std::string why = failure(); !why.empty()) return why;
        if (Engine::Application::IsQuitRequested()) return "the client quit";
        return {};
    };
    // Each step advances the game by the same kFrame however long it takes in real time, so timing
    // in the tests does not depend on the speed of the machine.
    auto step = [&] {
        runtime.Step(kFrame);
        // Worker threads and loopback sockets run in wall time.
        std::this_thread::yield();
    };

    // Boot: the entry script has run once the Lua host is started.
    const double bootDeadline = Wall() + options.bootLimit;
    // The reason for a stop is looked at before the deadline, so a client that failed is reported
    // with its cause and not as a timeout. Both are checked before each further frame.
    while (!StartedLua()) {
        if (std::string why = stopped(); !why.empty()) {
            std::cout << "emberstride test: the client did not reach the game: " << why << "\n";
            return kTestsBootFailed;
        }
        if (Wall() > bootDeadline) {
            std::cout << "emberstride test: the game phase did not begin within " << options.bootLimit
                      << " s\n";
            return kTestsBootFailed;
        }
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // as for wait_until
    }
    step();  // what the entry script started gets its first frame

    Framework::Lua::LuaManager* lua = StartedLua();
    // A reference to the game's own state, so the tests see the globals and modules the entry
    // script set up.
    L::State& state = *lua->Env();
    // Running the driver script returns its table of functions; the two host functions arrive as
    // its wall and quitting. The chunk name begins with "=", not "@", so the script's where()
    // skips the driver's own frames when it looks for the failing line.
    L::Table driver =
        state.Load(kDriver, "=emberstride-test")
            .Func<L::Table>(std::function<double()>([] { return Wall(); }), std::function<bool()>([failure] {
                                // Read from a hook while a test runs; a signal shows here.
                                return Engine::Application::IsQuitRequested() || !failure().empty();
                            }));
    // Calls a function of the driver table by name and returns its results as a list. Indexes
    // start at 0 here, so r[0] is Lua's first result.
    auto call = [&](const char* name, auto&&... args) {
        return driver.Get<L::Function>(name).Call(std::forward<decltype(args)>(args)...);
    };

    std::vector<Outcome> results;
    std::size_t filtered = 0;
    const fs::path dir = options.dir;
    // Listed once before the first test, so files that a test creates do not join the run.
    auto files = TestFiles(dir);
    // Once this holds a reason, the frame loops, the test loop and the file loop all come to an
    // end.
    std::string stoppedWhy;
    for (const fs::path& rel : files) {
        const std::string shown = (dir / rel).generic_string();
        // The path below DIR, so files of one name in two folders stay apart.
        std::string suite = rel.generic_string();
        // For "ui/form_test.lua" the suite is "ui/form_test". TestFiles lets through only names
        // with that ending, so there are always four characters to drop.
        suite = suite.substr(0, suite.size() - 4);  // without ".lua"
        std::vector<L::Value> loaded;
        try {
            // The "@" marks the rest of the chunk name as a file path; the driver's where() looks
            // for it, together with the ending _test.lua, to find the line of a failed check.
            loaded = call("load", ReadText(dir / rel), "@" + shown);
        } catch (const std::exception& e) {
            // Takes the same shape as a refusal by the driver, nil and then the message, so one
            // branch below handles an unreadable file and a broken script alike.
            loaded = {L::Value(), L::Value(std::string(e.what()))};
        }
        if (loaded.empty() || loaded[0].IsNil()) {
            // A file that does not load counts as one error, so the run cannot pass without it.
            // The filter is not applied here, since the names of the file's tests are not known.
            Outcome o{suite,
                      "(file)",
                      shown,
                      "error",
                      loaded.size() > 1 ? loaded[1].ToString() : "the file did not load",
                      ""};
            std::cout << "ERROR " << suite << ": " << o.message << "\n";
            results.push_back(o);
            continue;
        }
        // The driver keeps the file's environment under this number, so the start call can find
        // the test, setup and teardown again.
        const std::int64_t id = loaded[0].AsInteger();
        std::vector<std::pair<std::string, std::int64_t>> ordered;  // name, line
        L::Table list = loaded[1].AsTable(), lines = loaded[2].AsTable();
        // Lua lists begin at 1. The two lists run in parallel: entry i of one is the name, entry i
        // of the other the line it starts on.
        for (std::int64_t i = 1; i <= list.Length(); ++i)
            ordered.emplace_back(list.RawGet<std::string>(i), lines.RawGet<std::int64_t>(i));
        if (ordered.empty()) std::cout << "emberstride test: " << shown << " has no test_* functions\n";
        for (const auto& [name, line] : ordered) {
            if (options.filter && !GlobMatch(*options.filter, suite + "." + name)) {
                ++filtered;
                continue;
            }
            Outcome o{suite, name, shown, "", "", ""};
            o.line = line;
            const double began = Wall();
            // The frame counter has been running since the boot, so the test's share is the
            // difference from here.
            const int firstFrame = Engine::Time::FrameCount();
            try {
                // Runs setup and the test up to its first wait. The answer has the same form as
                // that of resume: "wait" with kind, amount and deadline, or "done" with the status
                // and, unless it passed, a message and a trace.
                std::vector<L::Value> r = call("start", id, name, options.testLimit);
                // Each round serves one wait and then resumes the test. A test that never waits
                // comes back as "done" at once and skips the loop.
                while (!r.empty() && r[0].AsString() == "wait") {
                    const std::string kind = r[1].AsString();
                    // Past it, the driver fails the test where it waits.
                    const double deadline = r.size() > 3 ? r[3].AsNumber() : HUGE_VAL;
                    // Ends a long wait early. The test is then resumed as usual, and the check the
                    // driver makes after each wait raises the overrun error at the test's own
                    // line, so teardown still runs.
                    auto over = [&] { return Wall() > deadline; };
                    if (kind == "poll") {
                        // Waiting for the world outside: a breath of real time per
                        // frame, so game time does not race far ahead of a server.
                        step();
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        stoppedWhy = stopped();
                    } else if (kind == "frames") {
                        // Steps one frame at a time, so that a stop or an overrun is noticed after
                        // any of them and not after the whole count.
                        for (std::int64_t n = r[2].AsInteger(); n > 0 && stoppedWhy.empty() && !over(); --n) {
                            step();
                            stoppedWhy = stopped();
                        }
                    } else {
                        // Waits round up to whole frames: 0.05 s takes two, because one frame
                        // brings only about 0.033 s. For 0.1 s, without the small margin, a sum
                        // just short of the target after three frames would cost a fourth.
                        const double until = Engine::Time::GetTimeAsDouble() + r[2].AsNumber();
                        // A hair under the target: float frame times add up to it inexactly.
                        while (Engine::Time::GetTimeAsDouble() < until - 1e-6 && stoppedWhy.empty() &&
                               !over()) {
                            step();
                            stoppedWhy = stopped();
                        }
                    }
                    if (!stoppedWhy.empty()) {
                        // Drops the coroutine without resuming it, so neither the rest of the test
                        // nor its teardown runs in a client that has stopped.
                        call("abandon");
                        // Imitates the driver's own "done" answer, so the code after the loop
                        // records the interrupted test like any other.
                        r = {L::Value("done"), L::Value("error"),
                             L::Value("the client stopped during the test: " + stoppedWhy)};
                        break;
                    }
                    r = call("resume");
                }
                // A pass brings just two values, hence the size checks before the message and the
                // trace are read.
                o.status = r.size() > 1 ? r[1].AsString() : "error";
                if (r.size() > 2) o.message = r[2].ToString();
                if (r.size() > 3 && !r[3].IsNil()) o.trace = r[3].AsString();
            } catch (const std::exception& e) {
                // Reached when a frame step or a call into the driver throws. It is booked on this
                // test, and the next one still runs unless the client has stopped.
                o.status = "error";
                o.message = e.what();
            }
            if (stoppedWhy.empty()) stoppedWhy = stopped();  // a signal during a test that never waited
            // Covers setup, teardown and the real time spent stepping frames, so it can be far
            // from the game time the test waited for.
            o.seconds = Wall() - began;
            o.frames = Engine::Time::FrameCount() - firstFrame;
            if (o.status == "pass")
                std::cout << "PASS  " << suite << "." << name << " (" << o.frames << " frames)\n";
            else
                std::cout << (o.status == "failure" ? "FAIL  " : "ERROR ") << suite << "." << name << ": "
                          << o.message << "\n";
            // Makes each result visible at once when the output goes to a pipe or a file, and
            // keeps it if the process dies in a later test.
            std::cout.flush();
            results.push_back(o);
            // Comes after the result is stored, so the test during which the client stopped is
            // part of the report.
            if (!stoppedWhy.empty()) break;
        }
        if (!stoppedWhy.empty()) break;
    }

    auto count = [&](const char* status) {
        return std::count_if(results.begin(), results.end(),
                             [&](const Outcome& r) { return r.status == status; });
    };
    const auto passed = count("pass"), failed = count("failure"), errors = count("error");
    std::cout << "emberstride test: " << results.size() << " tests, " << passed << " passed, " << failed
              << " failed, " << errors << " errors";
    if (filtered) std::cout << ", " << filtered << " filtered out";
    std::cout << "\n";
    // Written before the stop and the empty run are looked at, so a run that was cut short still
    // leaves its results. A report that cannot be written gives the status for failed tests even
    // if all of them passed.
    if (options.junit) {
        try {
            WriteJUnit(*options.junit, results);
        } catch (const std::exception& e) {
            std::cout << "emberstride test: " << e.what() << "\n";
            return kTestsFailed;
        }
    }
    // A stopped client has its own status, whatever the tests before it gave, because the
    // remaining ones did not run.
    if (!stoppedWhy.empty()) {
        std::cout << "emberstride test: the client stopped: " << stoppedWhy << "\n";
        return kTestsBootFailed;
    }
    // An empty run is a failure, so that a mistyped filter or folder does not look like success.
    // Files that did not load have entries in results and do not end up here.
    if (results.empty()) {
        std::string why;
        if (files.empty())
            why = "no *_test.lua below " + options.dir;
        else if (filtered > 0)
        // A file's name alone matches nothing: the pattern covers FILE.TEST whole.
        {
            // Builds a pattern that would match from the first file found: "ui/form_test.lua"
            // becomes "ui/form_test.*". The list cannot be empty in this branch, and a filter must
            // be set, as tests are counted as filtered only when there is one.
            std::string example = files.front().generic_string();
            example = example.substr(0, example.size() - 4) + ".*";
            why = "none matched --filter " + *options.filter +
                  ", which must match the whole FILE.TEST, as in " + example;
        } else
            why = "the test files define no test_* functions";
        std::cout << "emberstride test: no test ran (" << why << ")\n";
        return kTestsFailed;
    }
    return failed + errors == 0 ? 0 : kTestsFailed;
}

}  // namespace Emberstride
