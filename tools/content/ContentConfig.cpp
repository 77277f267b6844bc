/*
 * Takes four optional values to a binary channel record in separate steps. Loading checks only the
 * JSON shape and the value types, building the record demands that all four values are present and
 * in range, and writing serialises the finished record. The writer checks nothing itself, so it
 * relies on being given a record that MakeChannelConfig accepted.
 */
#include "tools/content/ContentConfig.h"

#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "framework/records/BinaryFileTools.h"
#include "framework/records/BundleNames.h"
#include "tools/content/ContentBuild.h"

namespace Tools::Content {

ChannelConfigSource LoadChannelConfigSource(const std::filesystem::path& file) {
    const auto bytes = ReadFileBytes(file);
    const std::string where = file.string();
    rapidjson::Document doc;
    // The length is passed because the file's bytes carry no terminating zero. The flag lets the
    // source contain comments.
    doc.Parse<rapidjson::kParseCommentsFlag>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (doc.HasParseError())
        throw ContentError(where + ": not valid JSON at byte " + std::to_string(doc.GetErrorOffset()) + ": " +
                           rapidjson::GetParseError_En(doc.GetParseError()));
    if (!doc.IsObject()) throw ContentError(where + ": must be a JSON object");
    ChannelConfigSource s;
    // A repeated key overwrites the earlier one, so {"port": 1, "port": 2} leaves 2. Absent keys
    // stay unset.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const std::string key = it->name.GetString();
        const auto& v = it->value;
        if (key == "host" || key == "name") {
            if (!v.IsString()) throw ContentError(where + ": \"" + key + "\" must be a string");
            (key == "host" ? s.host : s.name) = std::string(v.GetString(), v.GetStringLength());
        } else if (key == "port" || key == "channel") {
            // Both 80.0 and "80" are refused, but 70000 passes, since ranges are checked only in
            // MakeChannelConfig.
            if (!v.IsInt64()) throw ContentError(where + ": \"" + key + "\" must be an integer");
            (key == "port" ? s.port : s.channel) = v.GetInt64();
        } else {
            throw ContentError(where + ": unknown key \"" + key + "\" (host, port, channel, name)");
        }
    }
    return s;
}

Framework::Core::ApkConfigInfo MakeChannelConfig(const ChannelConfigSource& source) {
    using Framework::Asset::BundleNames;
    if (!source.host) throw ContentError("missing --host");
    if (!source.port) throw ContentError("missing --port");
    if (!source.channel) throw ContentError("missing --channel");
    if (!source.name) throw ContentError("missing --name");
    const std::string& host = *source.host;
    if (host.empty()) throw ContentError("the host is empty");
    // The bytes must be unsigned: as a signed char, the UTF-8 byte 0xE4 would be -28, count as <=
    // 0x20 and be refused.
    for (unsigned char c : host)
        if (c <= 0x20 || c == 0x7F || c == '/')
            throw ContentError("the host \"" + BundleNames::Printable(host) +
                               "\" must not contain spaces, control characters or \"/\"");
    // Ranges are tested on the 64-bit values before the casts below. Narrowed first, 4294967376
    // would become port 80 and pass.
    if (*source.port < 1 || *source.port > 65535)
        throw ContentError("the port " + std::to_string(*source.port) + " is outside 1 to 65535");
    if (*source.channel < std::numeric_limits<std::int32_t>::min() ||
        *source.channel > std::numeric_limits<std::int32_t>::max())
        throw ContentError("the channel " + std::to_string(*source.channel) + " is not a 32-bit number");
    if (source.name->empty()) throw ContentError("the channel name is empty");

    Framework::Core::ApkConfigInfo info;
    info.Host = host;
    info.Port = static_cast<std::int32_t>(*source.port);
    info.Channel = static_cast<std::int32_t>(*source.channel);
    info.ChannelName = *source.name;
    return info;
}

void WriteChannelConfig(const std::filesystem::path& out, const Framework::Core::ApkConfigInfo& info) {
    std::vector<std::uint8_t> bytes;
    Framework::Asset::BinaryFileTools::ToBytes(bytes, info);
    WriteFileAtomic(out, bytes);
}

}  // namespace Tools::Content
