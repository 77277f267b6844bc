#pragma once
// Collects console lines for the duration of a test and keeps them off stderr.
#include <string>
#include <vector>

#include "engine/core/Console.h"

namespace TestSupport {

class LogCapture {
public:
    struct Line {
        Engine::LogType type;
        std::string text;
    };

    LogCapture() {
        _token = Engine::Console::OnLogMessage().Subscribe(
            [this](const std::string& text, const std::string&, Engine::LogType type) {
                lines.push_back({type, text});
            });
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
    }
    ~LogCapture() {
        Engine::Console::OnLogMessage().Unsubscribe(_token);
        Engine::Console::ResetSink();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Errors() const {
        std::vector<Line> out;
        for (const auto& l : lines)
            if (l.type == Engine::LogType::Error) out.push_back(l);
        return out;
    }

    std::vector<Line> lines;

private:
    Engine::SubscriptionId _token = 0;
};

}  // namespace TestSupport
