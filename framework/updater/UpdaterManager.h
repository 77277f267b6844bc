#pragma once
// Brings the client's bundles up to the content server's state: the app-version
// check, the file list, the must-have bundles (before play) and the rest (in
// the background), each bundle followed by its record file.
//
// What keeps a bad network from leaving a bundle that the app believes current:
//  - a record file counts only when its hash matches the list and the bundle
//    file exists beside it;
//  - when the list shows another hash, the old record and any ".temp" of the
//    bundle are deleted before anything is fetched;
//  - a record file is written only after the transfer checked the bytes (size,
//    and the list's Crc when it has one), moved them into place, and a barrier
//    made them durable (RecordBatch: one barrier for many bundles, at the end of
//    the must step and every RecordBatch::DEFAULT_MAX_BYTES / _FILES); it is
//    written to a temporary file and renamed; a bundle that lost its record in
//    a crash is fetched again;
//  - the must step raises OnMustUpdateDone only when every must unit completed;
//    otherwise the failure dialog is shown and the step ends with an error, so
//    the "UPDATE" phase never switches to "GAME" with bundles missing.
// A file list that cannot be fetched (after FILE_LIST_ROUNDS tries) or does not
// read, and a version document that cannot be read, end with the same dialog
// and an error for the same reason.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/updater/IUpdaterManager.h"
#include "engine/core/Task.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/downloader/QueueHttpDownloader.h"
#include "framework/updater/HeadlessLodingForm.h"
#include "framework/updater/PartialOwners.h"
#include "framework/updater/RecordBatch.h"
#include "framework/updater/UpdateProgressBar.h"

namespace Framework::UI {
class IUILodingForm;
}
namespace Framework::Asset {
class AssetPathMaper;
}

namespace Framework::Updater {

// An update step that cannot go on; the player has been shown the dialog.
class UpdateFailedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UpdaterManager : public Core::Service, public IUpdaterManager {
public:
    // Tries of the file-list download before giving up.
    static constexpr int FILE_LIST_ROUNDS = 3;
    // The background run's barrier comes sooner: its bundles are wanted while
    // the game runs.
    static constexpr std::int64_t BACKGROUND_BATCH_BYTES = 16ll * 1024 * 1024;
    static constexpr std::size_t BACKGROUND_BATCH_FILES = 64;

    // Creates PATH_UPDATE_FILE when it is missing.
    UpdaterManager();
    ~UpdaterManager() override;

    bool CheckUpdateApp() override;
    Engine::Routine CheckUpdateAppRoutine(bool* old) override;
    Engine::Routine UpdateAppVersion() override;
    Engine::Routine UpdateFileInfos() override;
    Engine::Routine StartMustUpdate() override;
    Engine::Routine StartDefaultUpdate() override;

    bool CheckFileDownloading(const std::string& path) override;
    Downloader::DownloadFileUnitPtr GetDownloadUnit(const std::string& path) override;
    bool TryGetAndRemoveUnit(const std::string& assetName, Downloader::DownloadFileUnitPtr& unit) override;

    // Resets both queues.
    void Reset();
    // Registry shutdown: forgets both queues.
    void Uninit() override;

    // ---- beyond the interface: for the executable, tools and tests ----
    bool AppIsOld() const { return _appIsOld; }
    Downloader::QueueHttpDownloader* MustQueue() const { return _mustDownloaderList.get(); }
    Downloader::QueueHttpDownloader* DefaultQueue() const { return _defaultDownloaderList.get(); }
    // The form the steps write to: the UI manager's, or the updater's own
    // headless form when there is no UI.
    UI::IUILodingForm* LodingForm() const { return _lodingForm; }
    HeadlessLodingForm& OwnLodingForm() { return _headlessForm; }

    // Maps an asset path to the name of the bundle holding it. By default the
    // updater asks the bundle manager, whose map is the one the updater built
    // and announced; another resolver can be installed here.
    using AssetPathResolver = std::function<std::string(const std::string& assetPath)>;
    void SetAssetPathResolver(AssetPathResolver resolver) { _resolver = std::move(resolver); }

    // The must step as the terminal shows it.
    enum class MustState { NotStarted, Running, Completed, Failed };
    MustState GetMustState() const { return _mustState; }
    UpdateProgressSample MustProgress() const;

private:
    bool AddTask(const std::shared_ptr<const Asset::AssetPathMaper>& map, std::size_t entry);
    void UpdateFormInfo();
    void ForgetQueues();
    void SubscribeMustProgress();
    UI::IUILodingForm* TakeLodingForm();

    std::shared_ptr<Downloader::QueueHttpDownloader> _mustDownloaderList;
    std::shared_ptr<Downloader::QueueHttpDownloader> _defaultDownloaderList;
    UI::IUILodingForm* _lodingForm = nullptr;
    HeadlessLodingForm _headlessForm;
    bool _appIsOld = false;

    // What the must step needs to check that every must bundle arrived, and the
    // figures of the terminal bar.
    struct MustRun;
    std::shared_ptr<MustRun> _must;
    MustState _mustState = MustState::NotStarted;
    std::shared_ptr<RecordBatch> _mustRecords;
    std::shared_ptr<RecordBatch> _defaultRecords;
    bool _removedRecords = false;
    // What each partial download of this list step belongs to; hash files an
    // earlier version left beside partial downloads, deleted once the owners
    // are durable; folders a partial download was deleted from.
    PartialOwners _owners;
    std::vector<std::filesystem::path> _legacyOwners;
    std::vector<std::filesystem::path> _removedPartialFolders;

    AssetPathResolver _resolver;
    Engine::Task<void> _defaultTask;
};

}  // namespace Framework::Updater
