#pragma once
// Plain logging calls for scripts, and the error-report collector: error
// entries with the client's context, sent in batches by HTTP POST to the
// report address (a build setting) at most every five report checks.
//
// Main thread, except LogToMainThread / LogErrorToMainThread (any thread).
// Reports are not uploaded while the report address is empty; the list keeps
// at most MAX_ERRORS entries (oldest dropped). A batch whose upload fails goes
// back to the front of the list for the next cycle.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/core/Format.h"

namespace Framework::Logger {

using Core::FormatArgs;
using Core::FormatValue;

class Logger {
public:
    static constexpr std::size_t MAX_ERRORS = 1000;

    // Context fields, set by scripts.
    static inline std::string ClientVerstion;
    static inline std::string LoginUid;
    static inline std::string LocalIP;
    static inline std::string PlatName;
    static inline std::string SceneName = "Launch";
    static inline std::string PlatChannel = "outnet";
    // The build tag (a build setting).
    static std::string DEBUG_BUILD_VER();

    // Formatted when args is not empty; written to the console as a plain message.
    static void Log(std::string_view s, const FormatArgs& p);
    static void Log(const FormatValue& o);
    static void LogToMainThread(std::string_view s, const FormatArgs& p = {});
    static void LogErrorToMainThread(std::string_view s, const FormatArgs& p = {});
    static void Assert(bool condition, std::string_view s, const FormatArgs& p = {});
    // One error entry (not written to the console).
    static void LogError(std::string_view s, const FormatArgs& p = {});
    static void LogStackTrace(std::string_view str);
    static void AddError(std::string_view errorStr);

    // The report cycle.
    static void CheckReportError();
    static void DealWithReportError();
    static void SendToHttpSvr(const std::string& postData);
    // On the main thread when an upload has ended.
    static void OnUploadStringCompleted(bool succeeded, const std::string& detail);

    // At the app's end: sends what is still collected in one last batch and
    // waits for it (at most `timeoutSeconds`). False when nothing could be sent.
    static bool SendRemainingReports(long timeoutSeconds = 5);

    static void Watch() {}
    static int UseTime() { return 0; }
    // Heap in use, whole mebibytes: "37 mb".
    static std::string UseMemory();
    static std::string UseMemory(std::size_t bytes);

    // Inspection and reset (tests, tools).
    static const std::vector<std::string>& ErrorList();
    static bool CanTakeError();
    static int Counter();
    static bool UploadInFlight();
    static void Reset();
};

class LoggerConst {
public:
    static bool IsDebugEnabled() { return true; }
    static bool IsInfoEnabled() { return true; }
    static bool IsWarnEnabled() { return true; }
    static bool IsErrorEnabled() { return true; }
    static bool IsFatalEnabled() { return true; }
};

}  // namespace Framework::Logger
