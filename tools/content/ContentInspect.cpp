#include "tools/content/ContentInspect.h"

#include <cstring>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "engine/assetbundle/AssetBundleFile.h"
#include "framework/records/BinaryFileTools.h"
#include "framework/records/BundleNames.h"
#include "tools/content/ContentBuild.h"

namespace Tools::Content {

namespace {

using Framework::Asset::ABFileInfo;
using Framework::Asset::BinaryFileTools;
using Bytes = std::vector<std::uint8_t>;
using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void Text(Writer& w, std::string_view s) {
    // Readers already decode strings leniently; bundle paths are raw bytes, so
    // decode here too and keep the output valid JSON.
    const std::string clean = BinaryFileTools::DecodeUtf8(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    w.String(clean.data(), static_cast<rapidjson::SizeType>(clean.size()));
}

void Key(Writer& w, const char* k) {
    w.Key(k);
}

std::string HexBytes(const Bytes& b) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto c : b) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    }
    return out;
}

void Strings(Writer& w, const std::vector<std::string>& items) {
    w.StartArray();
    for (const auto& s : items)
        Text(w, s);
    w.EndArray();
}

void WriteInfo(Writer& w, const ABFileInfo& info) {
    w.StartObject();
    Key(w, "ABName");
    Text(w, info.ABName);
    Key(w, "VariantName");
    Text(w, info.VariantName);
    Key(w, "UserData");
    Text(w, HexBytes(info.UserData));
    Key(w, "Location");
    const char* location = Framework::Asset::ToString(info.Location);
    if (std::strcmp(location, "Unknown") == 0)
        w.Int(static_cast<int>(info.Location));
    else
        w.String(location);
    Key(w, "DownloadInfo");
    w.StartObject();
    Key(w, "Priority");
    w.Int(info.DownloadInfo.Priority);
    Key(w, "Crc");
    w.Uint(info.DownloadInfo.Crc);
    Key(w, "HashCode");
    Text(w, info.DownloadInfo.HashCode);
    w.EndObject();
    Key(w, "LoadInfo");
    w.StartObject();
    Key(w, "AssetPaths");
    Strings(w, info.LoadInfo.AssetPaths);
    Key(w, "AllDependencies");
    Strings(w, info.LoadInfo.AllDependencies);
    w.EndObject();
    w.EndObject();
}

void Trailing(Writer& w, std::size_t consumed, std::size_t total) {
    if (consumed < total) {
        Key(w, "trailingBytes");
        w.Uint64(total - consumed);
    }
}

std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

InspectResult Fail(const std::filesystem::path& file, const std::string& what) {
    InspectResult r;
    r.error = OneLine(Framework::Asset::BundleNames::Printable(file.string()) + ": " + what);
    return r;
}

InspectResult Done(rapidjson::StringBuffer& buffer) {
    InspectResult r;
    r.ok = true;
    r.json.assign(buffer.GetString(), buffer.GetSize());
    r.json.push_back('\n');
    return r;
}

std::optional<InspectResult> AsFileList(const std::filesystem::path& file, const Bytes& data,
                                        std::string& error) {
    std::vector<ABFileInfo> infos;
    if (!BinaryFileTools::TryGetABFileInfos(data, infos, &error)) return std::nullopt;
    // The writer emits exactly what the reader consumed, so its length tells
    // where the record ended.
    Bytes again;
    BinaryFileTools::ToBytes(again, infos);
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    Key(w, "kind");
    w.String("fileList");
    Key(w, "count");
    w.Uint64(infos.size());
    Trailing(w, again.size(), data.size());
    Key(w, "entries");
    w.StartArray();
    for (const auto& i : infos)
        WriteInfo(w, i);
    w.EndArray();
    w.EndObject();
    (void)file;
    return Done(buffer);
}

std::optional<InspectResult> AsFileInfo(const Bytes& data, std::string& error) {
    ABFileInfo info;
    std::size_t index = 0;
    if (!BinaryFileTools::TryGetABfileInfo(data, index, info, &error)) return std::nullopt;
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    Key(w, "kind");
    w.String("fileInfo");
    Trailing(w, index, data.size());
    Key(w, "record");
    WriteInfo(w, info);
    w.EndObject();
    return Done(buffer);
}

std::optional<InspectResult> AsChannelConfig(const Bytes& data, std::string& error) {
    Framework::Core::ApkConfigInfo info;
    if (!BinaryFileTools::TryGetApkConfigInfo(data, info, &error)) return std::nullopt;
    Bytes again;
    BinaryFileTools::ToBytes(again, info);
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    Key(w, "kind");
    w.String("channelConfig");
    Trailing(w, again.size(), data.size());
    Key(w, "Host");
    Text(w, info.Host);
    Key(w, "Port");
    w.Int(info.Port);
    Key(w, "Channel");
    w.Int(info.Channel);
    Key(w, "ChannelName");
    Text(w, info.ChannelName);
    w.EndObject();
    return Done(buffer);
}

std::optional<InspectResult> AsBundle(const Bytes& data, std::string& error) {
    auto bundle = Engine::AssetBundleFile::FromBytes(data, &error);
    if (!bundle || !bundle->VerifyPayloads(&error)) return std::nullopt;
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    Key(w, "kind");
    w.String("assetBundle");
    Key(w, "formatVersion");
    w.Uint(bundle->FormatVersion());
    Key(w, "name");
    Text(w, bundle->Name());
    Key(w, "size");
    w.Uint64(bundle->FileSize());
    Key(w, "md5");
    Text(w, Md5Hex(data));
    Key(w, "crc");
    w.Uint(Crc32(data));
    Key(w, "assets");
    w.StartArray();
    for (const auto& e : bundle->Entries()) {
        w.StartObject();
        Key(w, "path");
        Text(w, e.path);
        Key(w, "type");
        w.String(Engine::BundleAssetTypeName(e.type));
        Key(w, "offset");
        w.Uint64(e.offset);
        Key(w, "size");
        w.Uint64(e.size);
        Key(w, "crc");
        w.Uint(e.crc);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return Done(buffer);
}

bool StartsWith(const Bytes& data, std::string_view prefix) {
    return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::optional<RecordKind> RecordKindFromName(std::string_view name) {
    if (name == "list") return RecordKind::FileList;
    if (name == "record") return RecordKind::FileInfo;
    if (name == "config") return RecordKind::ChannelConfig;
    if (name == "bundle") return RecordKind::AssetBundle;
    return std::nullopt;
}

InspectResult Inspect(const std::filesystem::path& file, RecordKind kind) {
    Bytes data;
    try {
        data = ReadFileBytes(file);
    } catch (const ContentError&) {
        return Fail(file, "cannot read the file");
    }
    std::string error;
    if (kind == RecordKind::Auto) {
        if (StartsWith(data, "ABFIS")) {
            if (auto r = AsFileList(file, data, error)) return *r;
            // A single record whose name length happens to start with 'S'.
            std::string recordError;
            if (auto r = AsFileInfo(data, recordError)) return *r;
            return Fail(file, "malformed file list: " + error);
        }
        if (StartsWith(data, "ABFI"))
            kind = RecordKind::FileInfo;
        else if (StartsWith(data, "ACI"))
            kind = RecordKind::ChannelConfig;
        else if (Engine::AssetBundleFile::HasMagic(data))
            kind = RecordKind::AssetBundle;
        else
            return Fail(file,
                        "not a file list, bundle record, channel configuration record or asset bundle "
                        "(unknown first bytes)");
    }
    switch (kind) {
        case RecordKind::FileList:
            if (auto r = AsFileList(file, data, error)) return *r;
            return Fail(file, "malformed file list: " + error);
        case RecordKind::FileInfo:
            if (auto r = AsFileInfo(data, error)) return *r;
            return Fail(file, "malformed bundle record: " + error);
        case RecordKind::ChannelConfig:
            if (auto r = AsChannelConfig(data, error)) return *r;
            return Fail(file, "malformed channel configuration record: " + error);
        case RecordKind::AssetBundle:
            if (auto r = AsBundle(data, error)) return *r;
            return Fail(file, "malformed asset bundle: " + error);
        case RecordKind::Auto:
            break;
    }
    return Fail(file, "unknown record kind");
}

}  // namespace Tools::Content
