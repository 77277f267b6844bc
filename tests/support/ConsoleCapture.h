/*
 * Subscribes to the console's log event and stores each message under a lock, while an empty sink
 * replaces the normal one. The filtering queries work on a copy from Lines, so the lock is held
 * only for the copying. The subscription holds a pointer to the object, hence no copies of it.
 */
#pragma once
// A capture of every engine console line with its type, from any thread; the
// console sink is silenced while it lives.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Console.h"

namespace TestSupport {

class ConsoleCapture {
public:
    struct Line {
        Engine::LogType type;
        std::string text;  // rich text stripped
        std::string raw;   // the message as logged
        std::string stack;
    };

    ConsoleCapture() {
        _id = Engine::Console::OnLogMessage().Subscribe(
            [this](const std::string& text, const std::string& stack, Engine::LogType type) {
                std::lock_guard lock(_m);
                _lines.push_back({type, Engine::Console::StripRichText(text), text, stack});
                // Still under the lock, which is not recursive: an override that calls Lines,
                // Count, Size or Clear would deadlock. It should use the line it is handed.
                OnLine(_lines.back());
            });
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
    }
    virtual ~ConsoleCapture() {
        // Unsubscribed before the members go away, since the handler writes to them.
        Engine::Console::OnLogMessage().Unsubscribe(_id);
        Engine::Console::ResetSink();
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Returns a copy, so the caller can go through it while other threads keep logging.
    std::vector<Line> Lines() const {
        std::lock_guard lock(_m);
        return _lines;
    }
    std::vector<std::string> Texts(Engine::LogType type) const {
        std::vector<std::string> out;
        for (auto& l : Lines())
            if (l.type == type) out.push_back(l.text);
        return out;
    }
    // Every line's text, in order.
    std::vector<std::string> AllTexts() const {
        std::vector<std::string> out;
        for (auto& l : Lines())
            out.push_back(l.text);
        return out;
    }
    // Lines holding `part`, in order.
    std::vector<std::string> Containing(const std::string& part) const {
        std::vector<std::string> out;
        for (auto& l : Lines())
            if (l.text.find(part) != std::string::npos) out.push_back(l.text);
        return out;
    }
    // Counts matching lines, not occurrences: a line holding the part twice adds one. The search
    // uses the stripped text, so rich text tags are not found, and an empty part matches every
    // line.
    std::size_t Count(const std::string& part) const {
        std::size_t n = 0;
        for (auto& l : Lines())
            if (l.text.find(part) != std::string::npos) ++n;
        return n;
    }
    std::size_t Size() const {
        std::lock_guard lock(_m);
        return _lines.size();
    }
    // Counts the Error and Exception types only.
    std::size_t Errors() const {
        std::size_t n = 0;
        for (auto& l : Lines())
            if (l.type == Engine::LogType::Error || l.type == Engine::LogType::Exception) ++n;
        return n;
    }
    std::string All() const {
        std::string s;
        for (auto& l : Lines())
            s += l.text + "\n";
        return s;
    }
    // Forgets the lines so far; capturing goes on.
    void Clear() {
        std::lock_guard lock(_m);
        _lines.clear();
    }

protected:
    // Called for each line as it arrives, with the capture's lock held.
    virtual void OnLine(const Line&) {}

private:
    // Mutable so that the const queries can lock it.
    mutable std::mutex _m;
    std::vector<Line> _lines;
    Engine::SubscriptionId _id = 0;
};

}  // namespace TestSupport
