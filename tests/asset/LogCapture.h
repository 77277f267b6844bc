#pragma once
// Collects console lines for the duration of a test and keeps them off stderr.
#include <string>
#include <vector>

#include "tests/support/ConsoleCapture.h"

namespace TestSupport {

// Keeps each line's message as logged (rich text and all) in `lines`.
class LogCapture : public ConsoleCapture {
public:
    std::vector<Line> Errors() const {
        std::vector<Line> out;
        for (const auto& l : lines)
            if (l.type == Engine::LogType::Error) out.push_back(l);
        return out;
    }

    std::vector<Line> lines;

protected:
    void OnLine(const Line& l) override { lines.push_back({l.type, l.raw, l.raw, l.stack}); }
};

}  // namespace TestSupport
