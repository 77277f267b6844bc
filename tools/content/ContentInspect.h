#pragma once
// `inspect FILE`: any of the binary records, or a bundle's table of contents, as
// JSON.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Tools::Content {

enum class RecordKind {
    Auto,           // decided by the first bytes
    FileList,       // "ABFIS": the update file list
    FileInfo,       // "ABFI": one bundle's record file
    ChannelConfig,  // "ACI": the channel configuration record
    AssetBundle,    // the container file
};

std::optional<RecordKind> RecordKindFromName(std::string_view name);  // "list", "record", "config", "bundle"

struct InspectResult {
    bool ok = false;
    std::string json;   // pretty-printed, ends with a newline
    std::string error;  // one line naming the file
};

InspectResult Inspect(const std::filesystem::path& file, RecordKind kind = RecordKind::Auto);

}  // namespace Tools::Content
