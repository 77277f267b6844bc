/*
 * Collects error entries in a bounded list, uploads them in batches from a worker thread, and
 * carries messages logged on other threads over to the main thread. LoggerHelper's repeating check
 * drives CheckReportError, which leads through DealWithReportError to SendToHttpSvr; the result is
 * posted back to OnUploadStringCompleted, which drops the batch or puts it back. The report state
 * has no lock and so belongs to the main thread, while the hand-off queue is locked.
 */
#include "framework/logger/Logger.h"

#include <curl/curl.h>
#include <execinfo.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

#include "api/core/BuildSettings.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "engine/core/Runtime.h"
#include "engine/core/ThreadPool.h"
#include "framework/logger/LoggerHelper.h"

namespace Framework::Logger {

namespace {

// canTakeError is false from the start of an upload until its completion is handled, which keeps a
// second batch from overwriting inFlight.
struct ReportState {
    std::vector<std::string> errorList;
    std::vector<std::string> inFlight;  // the batch being uploaded, kept until it has gone
    bool canTakeError = true;
    bool isInit = false;
    int counter = 0;
    std::string sb;
};

ReportState& R() {
    static ReportState r;
    return r;
}

// Without arguments the text skips the formatter, so braces in a stack trace or JSON text stay as
// written.
std::string FormatOrPlain(std::string_view s, const FormatArgs& p) {
    return p.empty() ? std::string(s) : Core::Format(s, p);
}

// Drops from the front, where the oldest entries are: a list of 1003 loses its first 3.
void Cap(std::vector<std::string>& list) {
    if (list.size() > Logger::MAX_ERRORS)
        list.erase(list.begin(),
                   list.begin() + static_cast<std::ptrdiff_t>(list.size() - Logger::MAX_ERRORS));
}

std::atomic<int> g_uploadsRunning{0};

void EnsureCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Released at exit unless an upload is still running on a worker.
        std::atexit([] {
            // Cleaning up during a transfer would take libcurl's global state away from the worker
            // using it.
            if (g_uploadsRunning.load() == 0) curl_global_cleanup();
        });
    });
}

// libcurl takes any count other than the one passed in as a write error, so the full size is
// returned although the reply is thrown away.
std::size_t Discard(char*, std::size_t size, std::size_t n, void*) {
    return size * n;
}

// Runs on a worker: one POST of a plain-text body. Returns "" on success, else why not.
std::string Post(const std::string& url, const std::string& body, long timeoutSeconds = 20) {
    EnsureCurl();
    CURL* curl = curl_easy_init();
    if (!curl) return "could not start an HTTP request";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body here, so it must outlive the transfer. The explicit size
    // below lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    // Keeps libcurl from using signals for timeouts, which does not suit worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Connecting gets at most 5 seconds of the total: a limit of 20 gives 5, a limit of 3 gives 3.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(5L, timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) return curl_easy_strerror(rc);
    // A reply such as 404 or 500 still counts as a completed transfer for libcurl, so the status
    // is checked separately.
    if (status < 200 || status >= 300) return "HTTP status " + std::to_string(status);
    return {};
}

std::atomic<bool> g_helperRequested{false};

}  // namespace

std::string Logger::DEBUG_BUILD_VER() {
    return Core::BuildSettings::BuildTag();
}

void Logger::Log(std::string_view s, const FormatArgs& p) {
    Engine::Console::Log(FormatOrPlain(s, p));
}

void Logger::Log(const FormatValue& o) {
    Engine::Console::Log(o.ToString());
}

void Logger::LogToMainThread(std::string_view s, const FormatArgs& p) {
    LoggerHelper::LogToMainThread(LoggerHelper::LOG_TYPE::LOG, FormatOrPlain(s, p));
}

void Logger::LogErrorToMainThread(std::string_view s, const FormatArgs& p) {
    LoggerHelper::LogToMainThread(LoggerHelper::LOG_TYPE::LOG_ERR, FormatOrPlain(s, p));
}

void Logger::Assert(bool condition, std::string_view s, const FormatArgs& p) {
    if (condition) return;
    // The prefix is joined on before formatting, so placeholders in the caller's text are still
    // filled from p.
    LogError("Assert failed! Message:\n" + std::string(s), p);
}

void Logger::LogError(std::string_view s, const FormatArgs& p) {
    std::string message = FormatOrPlain(s, p);
    std::string device =
        Engine::SystemInfo::DeviceModel() + "/" + Engine::SystemInfo::DeviceUniqueIdentifier();
    std::string entry = Core::Format(
        "clientversion:{0} uid: {1} device:{2} ip:{3} platname:{4} platChannel:{5} scenename:{6} "
        "debug_build_ver:{7} \n {8} ",
        {ClientVerstion, LoginUid, device, LocalIP, PlatName, PlatChannel, SceneName, DEBUG_BUILD_VER(),
         message});
    AddError(entry);
}

void Logger::LogStackTrace(std::string_view str) {
    std::string text = std::string(str) + "\r\n";
    void* frames[64];
    int n = backtrace(frames, 64);
    // backtrace_symbols returns one malloc block holding both the pointers and the strings, so a
    // single free releases it. It may be null, in which case each frame is written as "?".
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    for (int i = 0; i < n; ++i) {
        // Source file names are not known here: the first column stays empty.
        text += Core::Format("{0} {1}\r\n", {std::string(), std::string(symbols ? symbols.get()[i] : "?")});
    }
    LogError(text, {});
}

void Logger::AddError(std::string_view errorStr) {
    if (errorStr.empty()) return;
    auto& r = R();
    r.errorList.emplace_back(errorStr);
    Cap(r.errorList);
}

void Logger::CheckReportError() {
    auto& r = R();
    r.counter += 1;
    // With one check a second this tries every five seconds, and skips the attempt while an upload
    // is running.
    if (r.counter % 5 == 0 && r.canTakeError) {
        DealWithReportError();
        // With nothing to send the counter keeps climbing; 1005 is the first multiple of five
        // above 1000, and it restarts there.
        if (r.counter > 1000) r.counter = 0;
    }
}

namespace {
// A report body: each entry followed by " | " and a line break.
void AppendReports(std::string& out, const std::vector<std::string>& entries) {
    for (const auto& e : entries)
        out.append(e).append(" | \n");
}
}  // namespace

void Logger::DealWithReportError() {
    auto& r = R();
    if (r.errorList.empty()) return;
    // Without a report address the entries stay (bounded) instead of being lost.
    if (Core::BuildSettings::ReportUrl().empty()) return;
    r.canTakeError = false;
    r.counter = 0;
    r.sb.clear();
    AppendReports(r.sb, r.errorList);
    // The body is already built, so the entries can move aside, ready to be restored if the upload
    // fails.
    r.inFlight = std::move(r.errorList);
    r.errorList.clear();
    SendToHttpSvr(r.sb);
}

void Logger::SendToHttpSvr(const std::string& postData) {
    if (postData.empty()) return;
    auto& r = R();
    r.isInit = true;
    std::string url = Core::BuildSettings::ReportUrl();
    if (url.empty()) {
        // Goes through the normal completion path so that canTakeError is set again and the batch
        // returns to the list.
        OnUploadStringCompleted(false, "no report address");
        return;
    }
    r.canTakeError = false;
    EnsureCurl();
    // Counted before the job is submitted, so the exit handler also sees an upload that is still
    // queued.
    g_uploadsRunning.fetch_add(1);
    // Both strings are captured by copy because the job outlives this call and postData is only a
    // reference.
    Engine::ThreadPool::Shared().Submit([url, postData] {
        std::string error = Post(url, postData);
        g_uploadsRunning.fetch_sub(1);
        Engine::MainThread::Post([error] { OnUploadStringCompleted(error.empty(), error); });
    });
}

bool Logger::SendRemainingReports(long timeoutSeconds) {
    // Brings in messages still queued by other threads so they join this last batch.
    LoggerHelper::Drain();
    auto& r = R();
    std::string url = Core::BuildSettings::ReportUrl();
    if (r.errorList.empty() || url.empty()) return false;
    std::string body;
    AppendReports(body, r.errorList);
    // Runs on the calling thread and blocks it. The limit is raised to at least 1 because libcurl
    // reads 0 as no time limit.
    std::string error = Post(url, body, std::max(1L, timeoutSeconds));
    if (!error.empty()) {
        Engine::Console::LogWarning("the last error report was not sent (" + error + ")");
        return false;
    }
    r.errorList.clear();
    return true;
}

void Logger::OnUploadStringCompleted(bool succeeded, const std::string& detail) {
    auto& r = R();
    r.canTakeError = true;
    if (succeeded) {
        r.inFlight.clear();
        return;
    }
    // Kept for the next cycle, older than anything collected meanwhile.
    std::vector<std::string> merged = std::move(r.inFlight);
    r.inFlight.clear();
    merged.insert(merged.end(), std::make_move_iterator(r.errorList.begin()),
                  std::make_move_iterator(r.errorList.end()));
    r.errorList = std::move(merged);
    // With 600 failed and 500 new entries the merged list holds 1100, and the 100 oldest of the
    // failed batch are dropped.
    Cap(r.errorList);
    Engine::Console::LogWarning("error report upload failed (" + detail + "); kept for the next report");
}

std::string Logger::UseMemory(std::size_t bytes) {
    // Integer division rounds down: 39000000 bytes give "37 mb".
    return std::to_string(bytes / 1048576) + " mb";
}

std::string Logger::UseMemory() {
    struct mallinfo2 mi = mallinfo2();
    // Large allocations are mapped separately and counted in hblkhd, so both figures are needed
    // for the total.
    return UseMemory(mi.uordblks + mi.hblkhd);
}

const std::vector<std::string>& Logger::ErrorList() {
    return R().errorList;
}
bool Logger::CanTakeError() {
    return R().canTakeError;
}
int Logger::Counter() {
    return R().counter;
}
bool Logger::UploadInFlight() {
    return !R().canTakeError;
}

void Logger::Reset() {
    R() = ReportState{};
    ClientVerstion.clear();
    LoginUid.clear();
    LocalIP.clear();
    PlatName.clear();
    SceneName = "Launch";
    PlatChannel = "outnet";
}

// ---- LoggerHelper ----

namespace {

// Any thread appends to back under the lock; Drain swaps it with front and works through that
// without the lock. Swapping also keeps the capacity of both lists for reuse.
struct HandOff {
    std::mutex lock;
    std::vector<LoggerHelper::LogInfo> back, front;
    HandOff() {
        back.reserve(100);
        front.reserve(100);
    }
};

HandOff& H() {
    static HandOff h;
    return h;
}

void EnsureHelper() {
    if (LoggerHelper::HasInstance()) return;
    if (Engine::MainThread::IsMainThread()) {
        if (Engine::Runtime::Current()) LoggerHelper::Instance();
        return;
    }
    // exchange returns the previous value, so of many threads logging at once only the first posts
    // a request.
    if (!g_helperRequested.exchange(true)) {
        Engine::MainThread::Post([] {
            // Cleared before the attempt, so a later message can ask again if there was no runtime
            // yet.
            g_helperRequested = false;
            if (Engine::Runtime::Current()) LoggerHelper::Instance();
        });
    }
}

}  // namespace

void LoggerHelper::LogToMainThread(LOG_TYPE type, std::string msg) {
    {
        auto& h = H();
        std::lock_guard lock(h.lock);
        h.back.push_back(LogInfo{type, std::move(msg)});
    }
    EnsureHelper();
}

std::size_t LoggerHelper::QueuedCount() {
    auto& h = H();
    std::lock_guard lock(h.lock);
    return h.back.size();
}

void LoggerHelper::Drain() {
    auto& h = H();
    {
        std::lock_guard lock(h.lock);
        if (h.back.empty()) return;
        // front was emptied by the previous Drain, so back is empty after the swap. Messages
        // queued while the entries are handled wait for the next Drain.
        std::swap(h.back, h.front);
    }
    // Only the main thread touches the front list.
    for (auto& e : h.front) {
        if (e.Type == LOG_TYPE::LOG_ERR)
            Logger::LogError(e.Msg, {});
        else
            Engine::Console::Log(e.Msg);
    }
    h.front.clear();
}

void LoggerHelper::LogHandler(const std::string& condition, const std::string& stackTrace,
                              Engine::LogType type) {
    if (Engine::Application::IsEditor()) return;
    if (type != Engine::LogType::Error && type != Engine::LogType::Assert &&
        type != Engine::LogType::Exception)
        return;
    std::string text = condition + " \n" + stackTrace;
    // The report list has no lock, so an error from another thread goes through the queue instead
    // of being added directly.
    if (Engine::MainThread::IsMainThread())
        Logger::LogError(text, {});
    else
        LogToMainThread(LOG_TYPE::LOG_ERR, std::move(text));
}

void LoggerHelper::CheckReport() {
    Logger::CheckReportError();
}

void LoggerHelper::Init() {
    if (Engine::Application::IsEditor()) return;
    // 0 means not subscribed; the check keeps a repeated Init from recording each error twice.
    if (_logSubscription == 0)
        _logSubscription = Engine::Console::OnLogMessage().Subscribe(
            [](const std::string& c, const std::string& s, Engine::LogType t) { LogHandler(c, s, t); });
    InvokeRepeating([this] { CheckReport(); }, 1.0f, 1.0f);
}

// Messages still queued are discarded, not reported; whoever needs them must call Drain first.
void LoggerHelper::Dispose() {
    {
        auto& h = H();
        std::lock_guard lock(h.lock);
        h.back.clear();
    }
    H().front.clear();
    // Unhooked here: a later helper hooks the event again.
    if (_logSubscription != 0) {
        Engine::Console::OnLogMessage().Unsubscribe(_logSubscription);
        _logSubscription = 0;
    }
}

void LoggerHelper::OnDestroy() {
    Dispose();
    ComponentSingleton<LoggerHelper>::OnDestroy();
}

}  // namespace Framework::Logger
