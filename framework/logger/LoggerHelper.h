#pragma once
// The scene component of the loggers: hands entries from any thread to the
// main thread (drained each frame), collects the engine's errors into error
// entries, and runs the report check once a second of game time.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Event.h"
#include "engine/core/Serialization.h"
#include "framework/core/Singleton.h"

namespace Framework::Logger {

class LoggerHelper : public Core::ComponentSingleton<LoggerHelper> {
public:
    enum class LOG_TYPE { LOG = 0, LOG_ERR = 1 };
    struct LogInfo {
        LOG_TYPE Type;
        std::string Msg;
    };

    EMBER_COMPONENT(LoggerHelper, "Framework.Logger.LoggerHelper");

    // Any thread. Queued entries are handled in the next frame: errors become
    // error entries, plain lines go to the console.
    static void LogToMainThread(LOG_TYPE type, std::string msg);
    // Entries queued and not yet drained.
    static std::size_t QueuedCount();

    // Attached to the engine's log-message event: errors, assertions and
    // exceptions become error entries (handed to the main thread when raised
    // on another thread).
    static void LogHandler(const std::string& condition, const std::string& stackTrace, Engine::LogType type);
    void CheckReport();

    void Init() override;
    void Dispose() override;

    // The frame drain (also called by Update).
    static void Drain();

protected:
    void Update() override { Drain(); }
    void OnDestroy() override;

private:
    Engine::SubscriptionId _logSubscription = 0;
};

}  // namespace Framework::Logger
