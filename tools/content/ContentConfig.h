#pragma once
// `config OUT --host H --port P --channel C --name N`: writes a channel
// configuration record, the file the client fetches from the configuration
// server at start.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/records/ApkConfigInfo.h"

namespace Tools::Content {

// Values for a record; unset ones must come from the command line.
struct ChannelConfigSource {
    std::optional<std::string> host;
    std::optional<std::int64_t> port;
    std::optional<std::int64_t> channel;
    std::optional<std::string> name;
};

// Reads a JSON source {"host": ..., "port": ..., "channel": ..., "name": ...}
// (every key optional, no others). Throws ContentError.
ChannelConfigSource LoadChannelConfigSource(const std::filesystem::path& file);

// Checks the values and builds the record: host non-empty without spaces,
// control characters or "/", port 1 to 65535 (the client refuses any other),
// channel a 32-bit number, name non-empty. Throws ContentError naming the value.
Framework::Core::ApkConfigInfo MakeChannelConfig(const ChannelConfigSource& source);

// Writes the record's bytes to `out` (folders created, written atomically).
void WriteChannelConfig(const std::filesystem::path& out, const Framework::Core::ApkConfigInfo& info);

}  // namespace Tools::Content
