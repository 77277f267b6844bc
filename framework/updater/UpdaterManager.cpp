#include "framework/updater/UpdaterManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "api/asset/IAssetBundleManager.h"
#include "api/core/GameQuit.h"
#include "api/ui/IDialogPresenter.h"
#include "api/ui/IUIManager.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "framework/config/UpdaterConst.h"
#include "framework/core/Global.h"
#include "framework/downloader/HttpDownloadHelper.h"
#include "framework/downloader/HttpTools.h"
#include "framework/records/AssetPathMaper.h"
#include "framework/records/BinaryFileTools.h"
#include "framework/records/BundleNames.h"
#include "framework/records/Version.h"

namespace Framework::Updater {

namespace fs = std::filesystem;
using Asset::ABFileInfo;
using Asset::ABLocationType;
using Asset::AssetPathMaper;
using Asset::BinaryFileTools;
using Downloader::DownloadFileUnitPtr;
using Downloader::HttpDownloadHelper;
using Downloader::QueueHttpDownloader;

struct UpdaterManager::MustRun {
    std::vector<DownloadFileUnitPtr> units;
    int completed = 0;
    std::int64_t completedBytes = 0;
};

namespace {

std::string MustTitle(int done, int total) {
    return "资源更新进度( " + std::to_string(done) + "/" + std::to_string(total) + " )";
}

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void RemoveQuietly(const fs::path& path, const char* what) {
    std::error_code ec;
    if (fs::remove(path, ec) || !ec) return;
    Engine::Console::LogWarning(std::string("cannot delete the ") + what + " " + path.string() + ": " +
                                ec.message());
}

// Fails the step: the player sees the dialog whose button quits, and the error
// ends the routine that waits on the step.
[[noreturn]] void GiveUp(const std::string& reason) {
    Engine::Console::LogError("资源更新失败: " + reason);
    HttpDownloadHelper::ShowDownloadFailedDialog();
    throw UpdateFailedException(reason);
}

}  // namespace

UpdaterManager::UpdaterManager() {
    std::error_code ec;
    fs::path folder = UpdaterConst::PATH_UPDATE_FILE();
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec)
            Engine::Console::LogError("cannot create the bundle folder " + folder.string() + ": " +
                                      ec.message());
    }
}

UpdaterManager::~UpdaterManager() = default;

// ---- app version ----

namespace {

constexpr const char* kVersionContentType = "text/x-lua; charset=UTF-8";

Core::Version InstalledVersion() {
    const std::string installedText = Engine::Application::Version();
    auto installed = Core::Version::TryParse(installedText);
    if (!installed)
        throw UpdateFailedException("the installed app version \"" + installedText + "\" does not parse");
    return *installed;
}

bool IsOld(const Core::Version& installed, const std::optional<std::string>& text, const std::string& url) {
    if (!text) GiveUp("the version document " + url + " could not be read");
    auto server = Core::Version::TryParse(*text);
    if (!server) GiveUp("the version document " + url + " holds no version");
    return installed.Major() < server->Major();
}

}  // namespace

bool UpdaterManager::CheckUpdateApp() {
    Core::Version installed = InstalledVersion();
    const std::string url = UpdaterConst::URL_VERSION();
    _appIsOld = IsOld(installed, Downloader::HttpTools::HttpReadString(url, "GET", kVersionContentType), url);
    return _appIsOld;
}

Engine::Routine UpdaterManager::CheckUpdateAppRoutine(bool* old) {
    Core::Version installed = InstalledVersion();
    const std::string url = UpdaterConst::URL_VERSION();
    std::optional<std::string> text;
    Engine::Routine read = Downloader::HttpTools::HttpReadStringRoutine(
        url, "GET", kVersionContentType, [&text](std::optional<std::string> t) { text = std::move(t); });
    co_await std::move(read);
    _appIsOld = IsOld(installed, text, url);
    if (old) *old = _appIsOld;
}

Engine::Routine UpdaterManager::UpdateAppVersion() {
    UI::DialogPresenter::ShowFatal("提示", "你的游戏版本不是最新的，请及时前往对应商城更新", "",
                                   [] { Core::GameQuit::Request(); });
    co_return;
}

// ---- file list ----

UI::IUILodingForm* UpdaterManager::TakeLodingForm() {
    if (UI::IUIManager* ui = Core::Global::UIManager())
        if (UI::IUILodingForm* form = ui->LodingForm()) return form;
    _headlessForm.Show();
    return &_headlessForm;
}

Engine::Routine UpdaterManager::UpdateFileInfos() {
    _lodingForm = TakeLodingForm();
    UI::IUILodingForm* form = _lodingForm;
    form->SetTitle("正在检查资源更新...");

    const std::string url = UpdaterConst::URL_UPDATE_INFOS();
    auto unit = HttpDownloadHelper::CreateDownloadBuffUnit(url);
    unit->OnProgress.Subscribe([form](float p) { form->SetProgress2(p); });

    // A transfer ends with the unit complete or in error; a failed round is
    // tried again, a few times, instead of waiting for ever.
    for (int round = 1;; ++round) {
        unit->ResetState();
        unit->IsStartDownLoad = true;
        Engine::Task<void> transfer = HttpDownloadHelper::DownloadBuff(unit);
        co_await transfer;
        if (unit->IsComplete()) break;
        unit->IsStartDownLoad = false;
        std::string error =
            unit->Error().empty() ? std::string("the transfer ended unfinished") : unit->Error();
        Engine::Console::LogWarning("file list " + url + " (try " + std::to_string(round) + " of " +
                                    std::to_string(FILE_LIST_ROUNDS) + "): " + error);
        if (round >= FILE_LIST_ROUNDS) GiveUp("the file list " + url + " could not be fetched: " + error);
        co_await Engine::WaitForFrame{};
    }

    // The list is read in place from the download buffer and mapped once; the
    // bundle manager takes this map. Unsafe entries are refused (logged) by the
    // map, and a name given twice fails the step here rather than the game
    // going on without a map.
    Asset::FileList list;
    std::string readError;
    if (!Asset::FileList::TryRead(std::move(unit->Buff), list, &readError))
        GiveUp("the file list " + url + " does not read: " + readError);
    std::shared_ptr<const AssetPathMaper> map;
    try {
        map = std::make_shared<const AssetPathMaper>(std::move(list));
    } catch (const std::exception& e) {
        GiveUp("the file list " + url + " cannot be used: " + e.what());
    }

    ForgetQueues();
    _mustDownloaderList = std::make_shared<QueueHttpDownloader>();
    _defaultDownloaderList = std::make_shared<QueueHttpDownloader>();
    // The background queue never stops the game: a unit that keeps failing is
    // logged and left for a later run, and the queue goes on.
    _defaultDownloaderList->SetShowFailureDialog(false);
    _defaultDownloaderList->SetContinueAfterGiveUp(true);
    _must = std::make_shared<MustRun>();
    // Barriers and records on the batches' own threads: the transfers go on meanwhile.
    _mustRecords = std::make_shared<RecordBatch>(
        RecordBatch::DEFAULT_MAX_BYTES, RecordBatch::DEFAULT_MAX_FILES, RecordBatch::Background::Yes);
    _defaultRecords = std::make_shared<RecordBatch>(BACKGROUND_BATCH_BYTES, BACKGROUND_BATCH_FILES,
                                                    RecordBatch::Background::Yes);
    _mustState = MustState::NotStarted;

    OnUpdateInfoDone.Invoke(map);

    int mustCount = 0;
    _removedRecords = false;
    _legacyOwners.clear();
    _removedPartialFolders.clear();
    const fs::path bundleFolder = UpdaterConst::PATH_UPDATE_FILE();
    _owners.Load(bundleFolder);
    for (std::size_t i = 0; i < map->List().Size(); ++i)
        if (map->Maps(i) && AddTask(map, i)) ++mustCount;
    // One barrier before any transfer, for three things: a removed record must
    // stay removed before anything replaces its bundle (or a crash could pair
    // an old record with new bytes); a deleted partial download must stay
    // deleted, and the owners must name the new content, before its bytes can
    // reach the disk. (And an earlier version's hash file goes only after it.)
    bool barrier = _removedRecords || !_removedPartialFolders.empty() || !_legacyOwners.empty();
    if (_owners.NeedsWrite()) {
        _owners.Write(bundleFolder);
        barrier = true;
    }
    if (barrier) {
        // One file-system barrier; without one, the top folder and every folder
        // that lost a record or a partial download are synced one by one.
        std::vector<fs::path> folders{bundleFolder};
        std::sort(_removedPartialFolders.begin(), _removedPartialFolders.end());
        for (const fs::path& folder : _removedPartialFolders)
            if (folder != bundleFolder && folder != folders.back()) folders.push_back(folder);
        const bool durable = RecordBatch::SyncFolders(folders);
        // An earlier version's hash files are kept until the owners file says
        // the same durably; after that they only cost a check each run.
        if (durable)
            for (const fs::path& legacy : _legacyOwners)
                RemoveQuietly(legacy, "partial download's hash");
    }
    Engine::Console::Log("资源更新: " + std::to_string(mustCount) + " must, " +
                         std::to_string(_defaultDownloaderList->TotalCount()) + " background of " +
                         std::to_string(map->BundleCount()) + " bundles");

    SubscribeMustProgress();
    UpdateFormInfo();
}

bool UpdaterManager::AddTask(const std::shared_ptr<const AssetPathMaper>& map, std::size_t entry) {
    // Decided on views into the list; the entry's record is made only when its
    // bundle has arrived and the record file is written.
    const Asset::FileList& list = map->List();
    const ABLocationType location = list.Location(entry);
    const std::string_view name = list.ABName(entry);
    const std::string_view hash = list.HashCode(entry);
    if (location == ABLocationType::BuiltIn) return false;
    if (hash.empty()) return false;

    fs::path recordPath, bundlePath;
    std::string url;
    if (!UpdaterConst::TryGetRecordPath(name, recordPath) ||
        !UpdaterConst::TryGetBundlePath(name, bundlePath) || !UpdaterConst::TryGetBundleUrl(name, url)) {
        Engine::Console::LogError("bundle name refused: " + Asset::BundleNames::Printable(name));
        return false;
    }
    fs::path tempPath = bundlePath;
    tempPath += std::string(HttpDownloadHelper::PATH_TEMP_NAME);

    std::error_code ec;
    if (fs::exists(recordPath, ec)) {
        std::vector<std::uint8_t> bytes;
        ABFileInfo record;
        std::size_t index = 0;
        bool reads =
            ReadWholeFile(recordPath, bytes) && BinaryFileTools::TryGetABfileInfo(bytes, index, record);
        if (reads && record.DownloadInfo.HashCode == hash) {
            // The record vouches for the bundle only when the bundle is there.
            if (fs::is_regular_file(bundlePath, ec)) return false;
            Engine::Console::LogWarning("bundle " + std::string(name) +
                                        " is missing beside its record: downloading again");
        } else {
            // Another content now: what is left of the old one's download is useless.
            RemoveQuietly(tempPath, "stale partial download");
        }
        RemoveQuietly(recordPath, "record file");
        _removedRecords = true;
        _removedPartialFolders.push_back(tempPath.parent_path());
    }

    // A partial download is resumed only into the content it was started for:
    // every source that knows its owner must name this content (the owners
    // file, and a hash file an earlier version left beside it). One that no
    // source knows is resumed only when the list's Crc will check the result.
    if (fs::exists(tempPath, ec)) {
        fs::path legacyPath = tempPath;
        legacyPath += ".hash";
        std::vector<std::uint8_t> legacy;
        const bool legacyKnown = ReadWholeFile(legacyPath, legacy);
        const std::optional<std::string_view> owner = _owners.OnDisk(name);
        bool same;
        if (!legacyKnown && !owner) {
            same = list.Crc(entry) != 0;
        } else {
            same = (!owner || *owner == hash) &&
                   (!legacyKnown ||
                    std::string_view(reinterpret_cast<const char*>(legacy.data()), legacy.size()) == hash);
        }
        if (!same) {
            RemoveQuietly(tempPath, "partial download of other content");
            _removedPartialFolders.push_back(tempPath.parent_path());
        }
        if (legacyKnown) _legacyOwners.push_back(std::move(legacyPath));
    }
    _owners.Queue(name, hash);

    auto unit = HttpDownloadHelper::CreateDownloadFileUnit(url, bundlePath.string());
    unit->Priority = list.Priority(entry);
    // Lists carry the CRC-32 of the bundle file; 0 is read as "not given".
    if (list.Crc(entry) != 0) unit->ExpectedCrc = list.Crc(entry);
    // The record follows the barrier that covers the bundle (RecordBatch).
    unit->DeferSync = true;
    const bool must = location == ABLocationType::Must;
    std::weak_ptr<RecordBatch> weakBatch = must ? _mustRecords : _defaultRecords;
    std::weak_ptr<QueueHttpDownloader> weakQueue = must ? _mustDownloaderList : _defaultDownloaderList;
    std::weak_ptr<Downloader::DownloadFileUnit> weakUnit = unit;
    unit->OnComplete.Subscribe([weakBatch, weakQueue, weakUnit, recordPath, map, entry] {
        auto batch = weakBatch.lock();
        auto self = weakUnit.lock();
        if (!batch || !self) {
            // The run that made the batch is gone: this bundle gets its own barrier.
            if (self) {
                RecordBatch alone;
                alone.Add(self->Path, recordPath, map->List().Info(entry), self->ContentLength);
            }
            return;
        }
        batch->Add(self->Path, recordPath, map->List().Info(entry), self->ContentLength);
        // A unit finished outside a running queue (handed over to a loader)
        // has no end of run to wait for.
        auto queue = weakQueue.lock();
        if (!queue || !queue->IsRunning()) batch->Commit();
    });

    switch (location) {
        case ABLocationType::Must:
            _mustDownloaderList->Add(unit);
            _must->units.push_back(unit);
            return true;
        case ABLocationType::Default:
            _defaultDownloaderList->Add(unit);
            return false;
        default:
            return false;
    }
}

void UpdaterManager::SubscribeMustProgress() {
    std::weak_ptr<MustRun> weak = _must;
    _mustDownloaderList->OnComplete().Subscribe([weak](const DownloadFileUnitPtr& unit) {
        auto must = weak.lock();
        if (!must) return;
        ++must->completed;
        std::int64_t size = unit->ContentLength;
        if (size <= 0) {
            std::error_code ec;
            auto onDisk = fs::file_size(unit->Path, ec);
            size = ec ? 0 : static_cast<std::int64_t>(onDisk);
        }
        must->completedBytes += size;
    });
}

void UpdaterManager::UpdateFormInfo() {
    UI::IUILodingForm* form = _lodingForm;
    if (!form) return;
    form->SetTitle("资源更新...");
    QueueHttpDownloader* queue = _mustDownloaderList.get();
    std::weak_ptr<MustRun> weak = _must;
    // The title counts the bundles already in place; the bar shows the queue's
    // overall value, which runs one unit ahead, clamped.
    queue->OnProgress().Subscribe([form, queue, weak](float p) {
        auto must = weak.lock();
        if (!must) return;
        form->SetTitle(MustTitle(must->completed, queue->TotalCount()));
        form->SetProgress1(std::min(p, 1.0f));
    });
    queue->OnComplete().Subscribe([form, queue, weak](const DownloadFileUnitPtr&) {
        if (auto must = weak.lock()) form->SetTitle(MustTitle(must->completed, queue->TotalCount()));
    });
    queue->OnAllComplete().Subscribe([form] {
        form->SetTitle("资源更新完成,开始游戏");
        form->SetProgress1(1);
        form->SetProgress2(1);
    });
}

// ---- must and background steps ----

Engine::Routine UpdaterManager::StartMustUpdate() {
    if (!_mustDownloaderList || !_must)
        throw UpdateFailedException("no file list has been read: there is nothing to update from");
    std::shared_ptr<QueueHttpDownloader> queue = _mustDownloaderList;
    std::shared_ptr<MustRun> must = _must;
    _mustState = MustState::Running;
    Engine::Task<void> run = queue->Download();
    std::exception_ptr failed;
    try {
        co_await run;
    } catch (...) {
        failed = std::current_exception();
    }
    // The bundles that arrived become durable, then get their records, also
    // when another one failed; frames go on while the batch's thread works.
    std::shared_ptr<RecordBatch> records = _must == must ? _mustRecords : nullptr;
    if (records && records->Pending() > 0) {
        Engine::Task<bool> committed = records->CommitAsync();
        co_await committed;
    }
    if (failed) {
        // The queue has shown the dialog when it gave up.
        if (_must == must) _mustState = MustState::Failed;
        std::rethrow_exception(failed);
    }
    std::vector<std::string> missing;
    for (const auto& unit : must->units) {
        std::error_code ec;
        if (!unit->IsComplete() || !fs::is_regular_file(unit->Path, ec)) missing.push_back(unit->Url);
    }
    if (!missing.empty()) {
        if (_must == must) _mustState = MustState::Failed;
        std::string list;
        for (std::size_t i = 0; i < missing.size() && i < 5; ++i)
            list += (i ? ", " : "") + missing[i];
        if (missing.size() > 5) list += ", ...";
        GiveUp(std::to_string(missing.size()) + " must bundle(s) did not arrive: " + list);
    }
    if (_must == must) _mustState = MustState::Completed;
    OnMustUpdateDone.Invoke();
}

Engine::Routine UpdaterManager::StartDefaultUpdate() {
    if (!_defaultDownloaderList) co_return;
    std::weak_ptr<RecordBatch> weakBatch = _defaultRecords;
    _defaultDownloaderList->OnAllComplete().Subscribe([weakBatch] {
        if (auto batch = weakBatch.lock()) batch->Commit();
    });
    _defaultTask = _defaultDownloaderList->Download();
    // Nobody waits on the background run: its end is reported here.
    _defaultTask.ContinueWith(
        [weakBatch](Engine::Task<void> t) {
            if (auto batch = weakBatch.lock()) batch->Commit();
            if (t.IsFaulted())
                Engine::Console::LogError("background update stopped: " + t.ErrorMessage());
            else if (t.IsCompletedSuccessfully())
                Engine::Console::Log("background update finished");
        },
        Engine::TaskContinuation::MainThread);
    co_await Engine::WaitForFrame{};
    OnAllUpdateDone.Invoke();
}

UpdateProgressSample UpdaterManager::MustProgress() const {
    UpdateProgressSample s;
    if (!_must || !_mustDownloaderList) return s;
    s.filesTotal = static_cast<int>(_must->units.size());
    s.filesDone = _must->completed;
    s.bytesDone = _must->completedBytes;
    std::int64_t known = _must->completedBytes;
    int sized = _must->completed;
    DownloadFileUnitPtr current =
        _mustDownloaderList->IsRunning() ? _mustDownloaderList->CurrentUnit() : nullptr;
    bool inTransfer = current && !current->IsComplete();
    if (inTransfer) {
        s.bytesDone += current->CurrentLength;
        if (current->ContentLength > 0) {
            known += current->ContentLength;
            ++sized;
        }
    }
    int unsized = s.filesTotal - sized;
    if (unsized <= 0) {
        s.bytesTotal = known;
    } else if (sized > 0) {
        s.bytesTotal = known + known / sized * unsized;
        s.totalIsEstimate = true;
    }
    s.receivedBytes = _mustDownloaderList->ReceivedBytes();
    return s;
}

// ---- queries ----

bool UpdaterManager::CheckFileDownloading(const std::string& path) {
    return _defaultDownloaderList && _defaultDownloaderList->HasPath(path);
}

DownloadFileUnitPtr UpdaterManager::GetDownloadUnit(const std::string& path) {
    return _defaultDownloaderList ? _defaultDownloaderList->GetUnit(path) : nullptr;
}

bool UpdaterManager::TryGetAndRemoveUnit(const std::string& assetName, DownloadFileUnitPtr& unit) {
    unit = nullptr;
    if (!_defaultDownloaderList) return false;
    std::string bundle;
    // The bundle manager's map is the one path map of the run.
    if (_resolver)
        bundle = _resolver(assetName);
    else if (Asset::IAssetBundleManager* bundles = Core::Global::BundleManager())
        bundle = bundles->AssetPathToBundlePath(assetName);
    if (bundle.empty()) return false;
    fs::path path;
    if (!UpdaterConst::TryGetBundlePath(bundle, path)) return false;
    return _defaultDownloaderList->TryGetAndRemoveUnit(path.string(), unit);
}

void UpdaterManager::Reset() {
    if (_mustDownloaderList) _mustDownloaderList->Reset();
    if (_defaultDownloaderList) _defaultDownloaderList->Reset();
}

void UpdaterManager::ForgetQueues() {
    // Whatever arrived gets its barrier and its records before the runs go.
    if (_mustRecords) _mustRecords->Commit();
    if (_defaultRecords) _defaultRecords->Commit();
    _mustRecords.reset();
    _defaultRecords.reset();
    _mustDownloaderList.reset();
    _defaultDownloaderList.reset();
    _must.reset();
}

void UpdaterManager::Uninit() {
    ForgetQueues();
}

}  // namespace Framework::Updater
