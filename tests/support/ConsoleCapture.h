#pragma once
// A capture of every engine console line with its type, from any thread; the
// console sink is silenced while it lives.
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Console.h"

namespace TestSupport {

class ConsoleCapture {
public:
    struct Line {
        Engine::LogType type;
        std::string text;  // rich text stripped
    };

    ConsoleCapture() {
        _id = Engine::Console::OnLogMessage().Subscribe(
            [this](const std::string& text, const std::string&, Engine::LogType type) {
                std::lock_guard lock(_m);
                _lines.push_back({type, Engine::Console::StripRichText(text)});
            });
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
    }
    ~ConsoleCapture() {
        Engine::Console::OnLogMessage().Unsubscribe(_id);
        Engine::Console::ResetSink();
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<Line> Lines() {
        std::lock_guard lock(_m);
        std::vector<Line> out;
        for (auto& [t, l] : _lines)
            out.push_back({t, l});
        return out;
    }
    std::vector<std::string> Texts(Engine::LogType type) {
        std::vector<std::string> out;
        for (auto& l : Lines())
            if (l.type == type) out.push_back(l.text);
        return out;
    }
    // Lines holding `part`, in order.
    std::vector<std::string> Containing(const std::string& part) {
        std::vector<std::string> out;
        for (auto& l : Lines())
            if (l.text.find(part) != std::string::npos) out.push_back(l.text);
        return out;
    }
    std::size_t Count(const std::string& part) {
        std::lock_guard lock(_m);
        std::size_t n = 0;
        for (auto& [t, l] : _lines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    std::size_t Errors() {
        std::lock_guard lock(_m);
        std::size_t n = 0;
        for (auto& [t, l] : _lines)
            if (t == Engine::LogType::Error || t == Engine::LogType::Exception) ++n;
        return n;
    }
    std::string All() {
        std::lock_guard lock(_m);
        std::string s;
        for (auto& [t, l] : _lines)
            s += l + "\n";
        return s;
    }
    void Clear() {
        std::lock_guard lock(_m);
        _lines.clear();
    }

private:
    std::mutex _m;
    std::vector<std::pair<Engine::LogType, std::string>> _lines;
    Engine::SubscriptionId _id = 0;
};

}  // namespace TestSupport
