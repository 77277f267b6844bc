#pragma once
// Shared helpers of the engine core tests: a journal of lifecycle calls, a
// behaviour that writes to it, a console capture and a temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TempDir.h"

namespace EngineTest {

// Ordered record of what happened, as "label.Hook" lines.
class Journal {
public:
    static Journal& Get() {
        static Journal j;
        return j;
    }
    void Add(std::string line) {
        std::lock_guard lock(_m);
        _lines.push_back(std::move(line));
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(_m);
        return std::exchange(_lines, {});
    }
    void Clear() { Take(); }

private:
    std::mutex _m;
    std::vector<std::string> _lines;
};

inline std::vector<std::string> Lines(std::initializer_list<const char*> l) {
    return {l.begin(), l.end()};
}

// Records every lifecycle hook as "<label>.<Hook>" (label defaults to the object's name).
class Probe : public Engine::MonoBehaviour {
public:
    std::string label;
    bool recordFrames = true;  // Update/LateUpdate/FixedUpdate lines
    std::string L() const { return label.empty() ? Name() : label; }
    void Awake() override { Journal::Get().Add(L() + ".Awake"); }
    void OnEnable() override { Journal::Get().Add(L() + ".OnEnable"); }
    void Start() override { Journal::Get().Add(L() + ".Start"); }
    void Update() override {
        if (recordFrames) Journal::Get().Add(L() + ".Update");
    }
    void LateUpdate() override {
        if (recordFrames) Journal::Get().Add(L() + ".LateUpdate");
    }
    void FixedUpdate() override {
        if (recordFrames) Journal::Get().Add(L() + ".FixedUpdate");
    }
    void OnDisable() override { Journal::Get().Add(L() + ".OnDisable"); }
    void OnDestroy() override { Journal::Get().Add(L() + ".OnDestroy"); }
    void OnApplicationFocus(bool f) override {
        Journal::Get().Add(L() + (f ? ".Focus(true)" : ".Focus(false)"));
    }
    void OnApplicationPause(bool p) override {
        Journal::Get().Add(L() + (p ? ".Pause(true)" : ".Pause(false)"));
    }
    void OnApplicationQuit() override { Journal::Get().Add(L() + ".Quit"); }
};

// A plain host for routines.
class Host : public Engine::MonoBehaviour {};

struct LogLine {
    Engine::LogType type;
    std::string message;
    std::string stack;
};

// Captures console lines for the life of the object and keeps them off stderr.
class ConsoleCapture : public TestSupport::ConsoleCapture {
public:
    std::vector<LogLine> Lines() const {
        std::vector<LogLine> out;
        for (auto& l : TestSupport::ConsoleCapture::Lines())
            out.push_back({l.type, l.raw, l.stack});
        return out;
    }
    // Lines of the given type whose message contains `part`.
    int Count(Engine::LogType type, const std::string& part) const {
        int n = 0;
        for (auto& l : Lines())
            if (l.type == type && l.message.find(part) != std::string::npos) ++n;
        return n;
    }
    int CountType(Engine::LogType type) const {
        int n = 0;
        for (auto& l : Lines())
            if (l.type == type) ++n;
        return n;
    }
};

// A fresh folder under the system temporary folder, removed afterwards.
class TempDir : public TestSupport::TempDir {
public:
    TempDir() : TestSupport::TempDir("engine-test") {}
    std::string Str() const { return Path().string(); }
};

// Each test gets a fresh runtime and an empty journal.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Journal::Get().Clear();
        runtime = std::make_unique<Engine::Runtime>();
    }
    void TearDown() override {
        runtime.reset();
        Journal::Get().Clear();
    }
    std::unique_ptr<Engine::Runtime> runtime;
    ConsoleCapture console;
};

}  // namespace EngineTest
