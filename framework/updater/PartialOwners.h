#pragma once
// Which content each partial download ("<bundle>.temp") was started for.
//
// A partial download may be resumed only into the content it was started for.
// Instead of a small file beside every queued bundle (a create and a write per
// bundle when the list is read, a delete when it completes), one file at the
// top of the bundle folder holds the bundle name and the list's hash of every
// unit a list step queues. It is written once when the step has queued its
// units, and only when some unit's entry is missing or differs; entries of
// bundles that have since arrived are harmless and go at the next rewrite.
//
// The file must be durable before any byte of the new content is: the step
// writes it (synced, then renamed over the old one) and issues its barrier
// before a transfer starts, so after a crash at any point the file names the
// content that any partial download on disk belongs to. A file that does not
// read (torn, foreign) knows nothing, which only means fewer resumes. Its name
// holds "..", which no bundle name may, so no bundle, record or partial
// download can take its place.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Framework::Updater {

class PartialOwners {
public:
    static constexpr std::string_view FILE_NAME = "partial..owners";

    // Reads the file of the bundle folder; nothing is known when it is missing
    // or does not read.
    void Load(const std::filesystem::path& bundleFolder);
    // The hash the partial download of `name` was started for, as the file on
    // disk says; nullopt when it does not say.
    std::optional<std::string_view> OnDisk(std::string_view name) const;
    // `name` is queued in this step for the content `hash`.
    void Queue(std::string_view name, std::string_view hash);
    // Whether the file must be written before the transfers start.
    bool NeedsWrite() const { return _needsWrite; }
    // Writes this step's entries through a synced temporary file renamed over
    // the old one. The caller's barrier makes the rename durable. False
    // (logged) on a file-system failure; the old file is removed then, so that
    // it cannot vouch for content it did not see.
    bool Write(const std::filesystem::path& bundleFolder);

    static std::filesystem::path PathIn(const std::filesystem::path& bundleFolder);
    // The entries of a file; false when it is missing or does not read.
    static bool Read(const std::filesystem::path& file, std::unordered_map<std::string, std::string>& out);

private:
    std::unordered_map<std::string, std::string> _onDisk;
    std::unordered_map<std::string, std::string> _queued;
    bool _needsWrite = false;
};

}  // namespace Framework::Updater
