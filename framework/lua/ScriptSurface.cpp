// The members the framework promises to scripts, group by group, and whether
// the binding registry has them. docs/lua-api.md ends with this table, so the
// document test fails when a promised member is bound or unbound without the
// table following. A member left out on purpose carries its reason.
#include <sstream>
#include <string>
#include <vector>

#include "engine/lua/Lua.h"
#include "framework/lua/HostClasses.h"

namespace Framework::Lua {

namespace L = Engine::Lua;

namespace {

// One row of the coverage table. cls and member are compared with registry names as exact,
// case-sensitive strings, so a misspelt path is not reported as such: the row just counts as not
// bound. The reason is read only when the lookup fails; on a member that turns out to be bound it
// is ignored and the row says "bound". All four pointers are kept as given, so they must outlive
// the table; string literals do. The field order matters because the rows below are filled by
// position.
struct Promise {
    const char* group;
    const char* cls;     // the class's (or enumeration's) Lua path
    const char* member;  // "()" for the constructor
    const char* reason;  // why it is not bound, when that is on purpose
};

// These reason texts are printed after "left out: " in a Markdown table cell, so each should read
// as the end of that phrase and contain no vertical bar or line break, either of which would split
// the row. This one serves a single row, the generic GetLogger<T>; the plain GetLogger has its own
// row without a reason.
constexpr const char* kNoTypeParams =
    "Lua has no type parameters; GetLogger(full name) gives the same logger";
// Shared by the LogHandler, Init and Dispose rows of LoggerHelper. The other LoggerHelper members
// carry no reason, so they are expected to be bound.
constexpr const char* kHelperInternal = "run by the helper itself (engine log hook, lifecycle)";
// Used by five rows over three classes: AsRoutine, ToRoutine and AsTask of ThreadUtilitys, Wait of
// CoroutineAsync and AsTask of Engine.Coroutine. Rewording it changes each of those rows in the
// generated document.
constexpr const char* kTasks = "takes or gives a platform task, which scripts have no type for";
// Used by four rows: AsyncAction and CreateAsync of ThreadUtilitys, and Run and Start of
// CoroutineAsync. A callback from a script would have to enter the Lua state from a second thread
// while the main one may be using it, and a Lua state has no locking of its own by default.
constexpr const char* kWorker = "its work runs on a worker thread, where no Lua may run";
// Covers Startup, ReStart and Close of ILuaManager, the three calls that make, replace or end the
// state. A script calling one of them would still be on the stack of the state being torn down.
constexpr const char* kHostOnly = "host-only: a script cannot dispose the state it runs in";

// Gives the whole promise list by reference. It is a function-local static, so it is built at the
// first call, once, and lives until the process ends; references to its rows stay valid because
// nothing changes the vector after that.
const std::vector<Promise>& Promises() {
    // The order here is the order of the rows in the document, since nothing sorts them later. The
    // group is repeated in each row because each is printed on its own. Nothing removes duplicates
    // either: a promise listed twice is printed and counted twice. A null last field means the
    // member should be bound; a reason means its absence is accepted. To promise a new member, add
    // a row in its group and regenerate the table in the document.
    static const std::vector<Promise> p = {
        // Loggers
        {"Loggers", "Framework.Logger.ILogger", "Name", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "Debug", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "DebugFormat", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "Info", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "InfoFormat", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "Warn", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "WarnFormat", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "Error", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "ErrorFormat", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "Fatal", nullptr},
        {"Loggers", "Framework.Logger.ILogger", "FatalFormat", nullptr},
        {"Loggers", "Framework.Logger.EngineLogger", "()", nullptr},
        {"Loggers", "Framework.Logger.EngineLogger", "Format", nullptr},
        {"Loggers", "Framework.Logger.ILogManager", "GlobalLogger", nullptr},
        {"Loggers", "Framework.Logger.ILogManager", "GetLogger", nullptr},
        {"Loggers", "Framework.Logger.ILogManager", "GetLogger<T>", kNoTypeParams},
        {"Loggers", "Framework.Core.Global", "LogManager", nullptr},
        {"Loggers", "Framework.Logger.Logger", "ClientVerstion", nullptr},
        {"Loggers", "Framework.Logger.Logger", "LoginUid", nullptr},
        {"Loggers", "Framework.Logger.Logger", "LocalIP", nullptr},
        {"Loggers", "Framework.Logger.Logger", "PlatName", nullptr},
        {"Loggers", "Framework.Logger.Logger", "SceneName", nullptr},
        {"Loggers", "Framework.Logger.Logger", "PlatChannel", nullptr},
        {"Loggers", "Framework.Logger.Logger", "DEBUG_BUILD_VER", nullptr},
        {"Loggers", "Framework.Logger.Logger", "Log", nullptr},
        {"Loggers", "Framework.Logger.Logger", "LogToMainThread", nullptr},
        {"Loggers", "Framework.Logger.Logger", "LogErrorToMainThread", nullptr},
        {"Loggers", "Framework.Logger.Logger", "Assert", nullptr},
        {"Loggers", "Framework.Logger.Logger", "LogError", nullptr},
        {"Loggers", "Framework.Logger.Logger", "LogStackTrace", nullptr},
        {"Loggers", "Framework.Logger.Logger", "AddError", nullptr},
        {"Loggers", "Framework.Logger.Logger", "CheckReportError", nullptr},
        {"Loggers", "Framework.Logger.Logger", "DealWithReportError", nullptr},
        {"Loggers", "Framework.Logger.Logger", "SendToHttpSvr", nullptr},
        {"Loggers", "Framework.Logger.Logger", "OnUploadStringCompleted", nullptr},
        {"Loggers", "Framework.Logger.Logger", "Watch", nullptr},
        {"Loggers", "Framework.Logger.Logger", "UseTime", nullptr},
        {"Loggers", "Framework.Logger.Logger", "UseMemory", nullptr},
        {"Loggers", "Framework.Logger.LoggerConst", "IsDebugEnabled", nullptr},
        {"Loggers", "Framework.Logger.LoggerConst", "IsInfoEnabled", nullptr},
        {"Loggers", "Framework.Logger.LoggerConst", "IsWarnEnabled", nullptr},
        {"Loggers", "Framework.Logger.LoggerConst", "IsErrorEnabled", nullptr},
        {"Loggers", "Framework.Logger.LoggerConst", "IsFatalEnabled", nullptr},
        {"Loggers", "Framework.Logger.LoggerHelper", "LogToMainThread", nullptr},
        {"Loggers", "Framework.Logger.LoggerHelper", "CheckReport", nullptr},
        {"Loggers", "Framework.Logger.LoggerHelper", "LogHandler", kHelperInternal},
        {"Loggers", "Framework.Logger.LoggerHelper", "Init", kHelperInternal},
        {"Loggers", "Framework.Logger.LoggerHelper", "Dispose", kHelperInternal},
        {"Loggers", "Framework.Logger.LoggerHelper.LOG_TYPE", "LOG", nullptr},
        {"Loggers", "Framework.Logger.LoggerHelper.LOG_TYPE", "LOG_ERR", nullptr},
        // Threads
        {"Threads", "Framework.Thread.ThreadUtilitys", "ToMainThread", nullptr},
        {"Threads", "Framework.Thread.ThreadUtilitys", "AsyncAction", kWorker},
        {"Threads", "Framework.Thread.ThreadUtilitys", "StartCoroutine", nullptr},
        {"Threads", "Framework.Thread.ThreadUtilitys", "AsRoutine", kTasks},
        {"Threads", "Framework.Thread.ThreadUtilitys", "ToRoutine", kTasks},
        {"Threads", "Framework.Thread.ThreadUtilitys", "AsTask", kTasks},
        {"Threads", "Framework.Thread.ThreadUtilitys", "CreateAsync", kWorker},
        {"Threads", "Framework.Thread.CoroutineAsync", "Run", kWorker},
        {"Threads", "Framework.Thread.CoroutineAsync", "Start", kWorker},
        {"Threads", "Framework.Thread.CoroutineAsync", "Wait", kTasks},
        {"Threads", "Framework.Thread.TaskNode", "()", nullptr},
        {"Threads", "Framework.Thread.TaskNode", "AddAction", nullptr},
        {"Threads", "Framework.Thread.TaskNode", "Start", nullptr},
        {"Threads", "Framework.Thread.TaskNode", "Done", nullptr},
        {"Threads", "Framework.Thread.TaskNode", "Level", nullptr},
        {"Threads", "Framework.Thread.TaskNode", "OnDone", nullptr},
        {"Threads", "Framework.Thread.TaskQueue", "()", nullptr},
        {"Threads", "Framework.Thread.TaskQueue", "AddTask", nullptr},
        {"Threads", "Framework.Thread.TaskQueue", "Start", nullptr},
        {"Threads", "Framework.Thread.TaskQueue", "StartTask", nullptr},
        {"Threads", "Framework.Thread.TaskQueue", "Sort", nullptr},
        {"Threads", "Framework.Thread.TaskQueue", "RemoveAt", nullptr},
        {"Threads", "Framework.Thread.TaskQueue", "Count", nullptr},
        {"Threads", "Framework.Thread.TaskQueue", "AddOnDone", nullptr},
        {"Threads", "Framework.Common.CoroutineUitlitys", "Item", nullptr},
        {"Threads", "Framework.Common.CoroutineUitlitys", "Start", nullptr},
        {"Threads", "Framework.Common.CoroutineUitlitys", "Stop", nullptr},
        {"Threads", "Framework.Common.CoroutineUitlitys", "StopAll", nullptr},
        {"Threads", "Framework.Core.App", "CreateCoroutineUitlitys", nullptr},
        {"Threads", "Engine.Coroutine", "StartCoroutine", nullptr},
        {"Threads", "Engine.Coroutine", "AsTask", kTasks},
        // Time
        {"Time", "Framework.Core.Global", "TimerManager", nullptr},
        {"Time", "Framework.Timer.TimerManager", "StartScaleTimer", nullptr},
        {"Time", "Framework.Timer.TimerManager", "StartUnScaleTimer", nullptr},
        {"Time", "Framework.Timer.TimerManager", "CreateScaleTimer", nullptr},
        {"Time", "Framework.Timer.TimerManager", "CreateUnScaleTimer", nullptr},
        {"Time", "Framework.Timer.CTimer", "IsLoop", nullptr},
        {"Time", "Framework.Timer.CTimer", "Remaining", nullptr},
        {"Time", "Framework.Timer.CTimer", "Duration", nullptr},
        {"Time", "Framework.Timer.CTimer", "OnExpire", nullptr},
        {"Time", "Framework.Timer.CTimer", "Start", nullptr},
        {"Time", "Framework.Timer.CTimer", "Continue", nullptr},
        {"Time", "Framework.Timer.CTimer", "Pause", nullptr},
        {"Time", "Framework.Timer.CTimer", "Clear", nullptr},
        {"Time", "Framework.Timer.CTimer", "Stop", nullptr},
        {"Time", "Framework.Timer.CTimer", "ToString", nullptr},
        {"Time", "Framework.Common.EngineTime", "Instance", nullptr},
        {"Time", "Framework.Common.ITime", "RealtimeSinceStartup", nullptr},
        {"Time", "Framework.Common.ITime", "RenderedFrameCount", nullptr},
        {"Time", "Framework.Common.ITime", "FrameCount", nullptr},
        {"Time", "Framework.Common.ITime", "TimeScale", nullptr},
        {"Time", "Framework.Common.ITime", "MaximumParticleDeltaTime", nullptr},
        {"Time", "Framework.Common.ITime", "SmoothDeltaTime", nullptr},
        {"Time", "Framework.Common.ITime", "MaximumDeltaTime", nullptr},
        {"Time", "Framework.Common.ITime", "CaptureFramerate", nullptr},
        {"Time", "Framework.Common.ITime", "FixedDeltaTime", nullptr},
        {"Time", "Framework.Common.ITime", "UnscaledDeltaTime", nullptr},
        {"Time", "Framework.Common.ITime", "FixedUnscaledTime", nullptr},
        {"Time", "Framework.Common.ITime", "UnscaledTime", nullptr},
        {"Time", "Framework.Common.ITime", "FixedTime", nullptr},
        {"Time", "Framework.Common.ITime", "DeltaTime", nullptr},
        {"Time", "Framework.Common.ITime", "TimeSinceLevelLoad", nullptr},
        {"Time", "Framework.Common.ITime", "Time", nullptr},
        {"Time", "Framework.Common.ITime", "FixedUnscaledDeltaTime", nullptr},
        {"Time", "Framework.Common.ITime", "InFixedTimeStep", nullptr},
        {"Time", "Engine.Time", "renderedFrameCount", nullptr},
        {"Time", "Engine.Time", "smoothDeltaTime", nullptr},
        {"Time", "Engine.Time", "maximumParticleDeltaTime", nullptr},
        {"Time", "Engine.Time", "captureFramerate", nullptr},
        {"Time", "Engine.Time", "fixedUnscaledTime", nullptr},
        {"Time", "Engine.Time", "fixedUnscaledDeltaTime", nullptr},
        {"Time", "Engine.Time", "inFixedTimeStep", nullptr},
        {"Time", "Framework.Timer.TimeConversion", "FloatConversionTimeMS", nullptr},
        {"Time", "Framework.Timer.TimeConversion", "FloatConversionTimeHMS", nullptr},
        {"Time", "Framework.Timer.TimeConversion", "FloatConversionTimeDHMS", nullptr},
        // Network
        {"Network", "Framework.Network.Networker", "()", nullptr},
        {"Network", "Framework.Network.Networker", "Connect", nullptr},
        {"Network", "Framework.Network.Networker", "Write", nullptr},
        {"Network", "Framework.Network.Networker", "Close", nullptr},
        {"Network", "Framework.Network.Networker", "IsConnected", nullptr},
        {"Network", "Framework.Network.Networker", "OnConnected", nullptr},
        {"Network", "Framework.Network.Networker", "OnRead", nullptr},
        {"Network", "Framework.Network.Networker", "OnClose", nullptr},
        {"Network", "Framework.Network.Networker", "OnError", nullptr},
        {"Network", "Framework.Network.ByteBuffer", "()", nullptr},
        {"Network", "Framework.Network.ByteBuffer", "ToBytes", nullptr},
        {"Network", "Framework.Network.Converter", "GetBigEndian", nullptr},
        {"Network", "Framework.Network.Converter", "GetLittleEndian", nullptr},
        {"Network", "Framework.Network.Converter", "swapByteOrder", nullptr},
        {"Network", "Skynet.Crypt", "MD5", nullptr},
        {"Network", "Skynet.Crypt", "DesEncode", nullptr},
        {"Network", "Skynet.Crypt", "DesDecode", nullptr},
        {"Network", "Skynet.Crypt", "DHExchange", nullptr},
        {"Network", "Skynet.Crypt", "DHSecret", nullptr},
        {"Network", "Skynet.Crypt", "HMAC64", nullptr},
        // Downloads, updater and assets
        {"Downloads", "Framework.Downloader.HttpHelper", "ReadUrlToBytesRoutine", nullptr},
        {"Downloads", "Framework.Downloader.HttpHelper", "ReadUrlRoutine", nullptr},
        {"Downloads", "Framework.Downloader.HttpHelper", "ReadUrlEngineToString", nullptr},
        {"Downloads", "Framework.Downloader.HttpTools", "HttpReadString", nullptr},
        {"Downloads", "Framework.Downloader.HttpTools", "HttpReadBytes", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderHelper", "CreateFileDownloader", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderHelper", "CreateBufferDownloader", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "Url", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "Name", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "Progress", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "RetriesCount", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "RetriesNumber", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "Error", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "ContentLength", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "AlreadyDownloadedLength", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "NotYetDownloadedLength", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "State", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "OnStateChange", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "OnProgressChange", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "OnGetResponseHeaderInfoDone", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "OnDownOver", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "StartDownload", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "GetResponseHeaderInfo", nullptr},
        {"Downloads", "Framework.Downloader.IDownloader", "Dispose", nullptr},
        {"Downloads", "Framework.Downloader.IFileDownloader", "FilePath", nullptr},
        {"Downloads", "Framework.Downloader.IBufferDownloader", "Data", nullptr},
        {"Downloads", "Framework.Downloader.IBufferDownloader", "ToText", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderState", "Unknown", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderState", "Downloading", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderState", "Redownloading", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderState", "Done", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderState", "NetworkError", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderState", "HttpError", nullptr},
        {"Downloads", "Framework.Downloader.DownloaderState", "IoError", nullptr},
        {"Downloads", "Framework.Downloader.DownloadUnit", "Url", nullptr},
        {"Downloads", "Framework.Downloader.DownloadUnit", "Progress", nullptr},
        {"Downloads", "Framework.Downloader.DownloadUnit", "IsComplete", nullptr},
        {"Downloads", "Framework.Downloader.DownloadUnit", "IsDone", nullptr},
        {"Downloads", "Framework.Downloader.DownloadUnit", "Error", nullptr},
        {"Downloads", "Framework.Downloader.DownloadUnit", "OnProgress", nullptr},
        {"Downloads", "Framework.Downloader.DownloadUnit", "OnComplete", nullptr},
        {"Downloads", "Framework.Downloader.DownloadUnit", "OnError", nullptr},
        {"Downloads", "Framework.Downloader.DownloadFileUnit", "Path", nullptr},
        {"Downloads", "Framework.IO.FileHelper", "AsyncReadBytes", nullptr},
        {"Downloads", "Framework.IO.FileHelper", "AsyncReadText", nullptr},
        {"Downloads", "Framework.Asset.AssetBundleLoader", "BundleName", nullptr},
        {"Downloads", "Framework.Asset.AssetBundleLoader", "AB", nullptr},
        {"Downloads", "Framework.Asset.AssetBundleLoader", "Load", nullptr},
        {"Downloads", "Framework.Asset.AssetBundleLoader", "LoadAsync", nullptr},
        {"Downloads", "Framework.Asset.AssetBundleLoader", "DoLoadAsync", nullptr},
        {"Downloads", "Framework.Asset.AssetBundleLoader", "Wait", nullptr},
        {"Downloads", "Framework.Asset.AssetBundleLoader", "OnLoaded", nullptr},
        {"Downloads", "Framework.Updater.IUpdateTask", "Weight", nullptr},
        {"Downloads", "Framework.Updater.IUpdateTask", "Downloader", nullptr},
        {"Downloads", "Framework.Updater.IUpdateTask", "OnDone", nullptr},
        {"Downloads", "Framework.Updater.UpdateTask", "Create", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "()", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "Add", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "StartDownload", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "CheckFilePath", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "GetTask", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "Reset", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "Progress", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "CompleteCount", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "Size", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "CurrentDownloader", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "OnProgressChange", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "OnDoneAll", nullptr},
        {"Downloads", "Framework.Updater.UpdateQueue", "OnStart", nullptr},
        {"Downloads", "Framework.Updater.IUpdaterManager", "CheckFileDownloading", nullptr},
        {"Downloads", "Framework.Updater.IUpdaterManager", "CheckUpdateApp", nullptr},
        {"Downloads", "Framework.Updater.IUpdaterManager", "GetDownloadUnit", nullptr},
        {"Downloads", "Framework.Updater.IUpdaterManager", "TryGetAndRemoveUnit", nullptr},
        // Lua host
        {"Lua host", "Framework.Lua.ILuaManager", "Global", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "DoFile", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "DoString", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "LoadFile", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "LoadString", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "ExistsScript", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "NewTable", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "NewTableAtGlobal", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "LuaGC", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "Get", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "Set", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "OnUninit", nullptr},
        {"Lua host", "Framework.Lua.ILuaManager", "Startup", kHostOnly},
        {"Lua host", "Framework.Lua.ILuaManager", "ReStart", kHostOnly},
        {"Lua host", "Framework.Lua.ILuaManager", "Close", kHostOnly},
        {"Lua host", "Framework.Lua.LuaManager", "ContainsKey", nullptr},
        {"Lua host", "Framework.Lua.LuaBehaviour", "LuaName", nullptr},
        {"Lua host", "Framework.Lua.LuaBehaviour", "LuaTable", nullptr},
        {"Lua host", "Framework.Lua.LuaCallFunction", "Call", nullptr},
        {"Lua host", "Framework.Lua.LuaCallFunction", "OnCall", nullptr},
    };
    return p;
}

// Finds a class by its full Lua path, such as "Framework.Network.Networker", or gives null. The
// result points at the registry's own entry, not at a copy, so callers only read it. A null is an
// ordinary answer here: IsBound takes it as the cue to try the enumerations.
const L::ClassInfo* FindClass(const std::string& name) {
    // A plain scan, repeated for each promise. That is fine for a table built on request, but it
    // would be a poor fit for a call made every frame. If two entries had the same name, the first
    // one listed would win.
    for (const L::ClassInfo* c : L::ClassRegistry::All())
        if (c->name == name) return c;
    return nullptr;
}

// The same lookup among the enumerations, which the registry lists apart from the classes. Without
// it, the rows that promise enumeration values could not be matched when their path is registered
// as an enumeration.
const L::EnumInfo* FindEnum(const std::string& name) {
    for (const L::EnumInfo* e : L::ClassRegistry::Enums())
        if (e->name == name) return e;
    return nullptr;
}

// Tells whether a class offers a member under any kind of binding. The kind does not matter to the
// table: a promise met by a method and one met by a static property both count. It searches the
// class itself first and then its bases, depth first, stopping at the first hit.
bool HasMember(const L::ClassInfo& c, const std::string& member) {
    // The constructor marker is settled here, before any name lookup, and returns at once, so a
    // constructor of a base never counts for the derived class. A constructor entry with an empty
    // overload list counts as none, because a script would have nothing to call.
    if (member == "()") return c.constructors && !c.constructors->overloads.empty();
    // Four separate containers, one for each way a script reaches a member: on an object or on the
    // class, as a call or as a value. A new kind of binding in ClassInfo has to be added to this
    // test, or its members will be listed as not bound.
    if (c.methods.count(member) || c.properties.count(member) || c.statics.count(member) ||
        c.staticProperties.count(member))
        return true;
    // Constants are searched by comparing names one by one, since each entry carries its name as a
    // field instead of being looked up by key as in the containers above.
    for (const auto& k : c.constants)
        if (k.name == member) return true;
    // A member bound on a base counts for the derived class, so a promise may name either one. The
    // recursion follows bases of bases to any depth. It relies on each base pointer being set and
    // on the inheritance having no cycle, as nothing records the classes already seen. A base
    // reached by two routes is merely searched twice, with the same answer.
    for (const auto& b : c.bases)
        if (HasMember(*b.base, member)) return true;
    return false;
}

// Answers for one row by looking the path up as a class and, failing that, as an enumeration. An
// unknown path gives false, the same answer as a known class without the member, so the table
// cannot tell those two cases apart.
bool IsBound(const Promise& p) {
    // Once a class has the path, its answer is final: the enumerations are not asked even if the
    // member is not there. An enumeration registered under the same path as a class would
    // therefore never be reached.
    if (const L::ClassInfo* c = FindClass(p.cls)) return HasMember(*c, p.member);
    if (const L::EnumInfo* e = FindEnum(p.cls)) {
        // Only the name of each entry is compared; the number behind it plays no part. For the
        // promise "LOG_ERR", an entry "LOG" does not match, as the whole name must be equal.
        // Changing the value of an entry therefore leaves the coverage table as it was.
        for (const auto& [name, value] : e->values)
            if (name == p.member) return true;
    }
    return false;
}

}  // namespace

// Builds the coverage section as Markdown text, in one pass over the promises. The text depends
// only on the promise list and on the registry's contents, with no time or machine detail in it,
// which is what lets a stored copy be compared with a fresh one. The wording, spacing and column
// order are all part of that comparison, so even a cosmetic change here calls for updating the
// document.
std::string DescribeScriptSurface() {
    // Must come before the first lookup. The classes this call registers would otherwise not be
    // found, and their rows would be printed as not bound or as left out although scripts can use
    // them.
    RegisterHostClasses();
    // The rows go to a stream of their own because the summary sentence above the table needs the
    // totals, which are known only after the last row.
    std::ostringstream rows;
    // Each row raises exactly one of these three, so their sum equals the number of promises. With
    // 16 rows carrying a reason, excused can reach 16 at most; it falls by one for each of those
    // members that gets bound.
    std::size_t bound = 0, excused = 0, open = 0;
    for (const Promise& p : Promises()) {
        std::string state;
        // The order of the tests decides the state. The registry is asked first, so a member that
        // has since been bound shows as "bound" even though its row still has a reason, and the
        // stale reason can then be removed. Testing the reason first would hide that.
        if (IsBound(p)) {
            state = "bound";
            ++bound;
        } else if (p.reason) {
            state = std::string("left out: ") + p.reason;
            ++excused;
        } else {
            // Bold in Markdown, so that the rows still to be done stand out from the two settled
            // states. This state does not stop the run; it is only shown and counted.
            state = "**not bound yet**";
            ++open;
        }
        // The marker "()" would mean little to a reader, so it is printed as the plain word
        // constructor. Other names are put in code quotes, which also keeps the angle brackets of
        // "GetLogger<T>" from being taken for an HTML tag. The member is made a std::string first
        // because comparing two char pointers with == would compare addresses, not text.
        std::string member =
            std::string(p.member) == "()" ? "constructor" : "`" + std::string(p.member) + "`";
        // Writes four cells: group, class, member, state. They must stay in step with the four
        // column titles and the four dashes of the separator row below, or the table no longer
        // lines up. Nothing is escaped, so a vertical bar in any promise text would open an extra
        // cell.
        rows << "| " << p.group << " | `" << p.cls << "` | " << member << " | " << state << " |\n";
    }
    std::ostringstream o;
    // The blank line after the summary is needed for Markdown to see a table instead of more
    // paragraph text. Each row already ends with a line break, so the final one leaves an empty
    // line after the table. An empty promise list would still give the heading, zero totals and a
    // table with no rows.
    o << "## Script surface coverage\n\n"
      << "What the framework promises to scripts, checked against the binding registry above\n"
      << "(`Framework::Lua::DescribeScriptSurface`). " << bound << " bound, " << excused
      << " left out on purpose, " << open << " not bound yet.\n\n"
      << "| Group | Class | Member | State |\n|---|---|---|---|\n"
      << rows.str() << "\n";
    return o.str();
}

}  // namespace Framework::Lua
