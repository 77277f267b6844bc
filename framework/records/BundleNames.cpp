#include "framework/records/BundleNames.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/Utf.h"

namespace Framework::Asset {

namespace {

bool IsAsciiAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string_view BundleNames::WhyUnsafe(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name.front() == '/') return "absolute path";
    if (name.find('\\') != std::string_view::npos) return "backslash";
    if (name.find('\0') != std::string_view::npos) return "NUL byte";
    if (name.size() >= 2 && IsAsciiAlpha(name[0]) && name[1] == ':') return "drive letter";
    if (name.find("..") != std::string_view::npos) return "\"..\"";
    std::size_t start = 0;
    while (true) {
        std::size_t slash = name.find('/', start);
        std::string_view segment =
            name.substr(start, slash == std::string_view::npos ? name.size() - start : slash - start);
        if (segment.empty()) return "empty segment";
        if (segment == ".") return "\".\" segment";
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return {};
}

bool BundleNames::CheckEntry(const ABFileInfo& info) {
    if (auto why = WhyUnsafe(info.ABName); !why.empty()) {
        Engine::Console::LogError("file list entry rejected: unsafe bundle name \"" + Printable(info.ABName) +
                                  "\" (" + std::string(why) + ")");
        return false;
    }
    for (const auto& dep : info.LoadInfo.AllDependencies) {
        if (auto why = WhyUnsafe(dep); !why.empty()) {
            Engine::Console::LogError("file list entry rejected: bundle \"" + Printable(info.ABName) +
                                      "\" has unsafe dependency name \"" + Printable(dep) + "\" (" +
                                      std::string(why) + ")");
            return false;
        }
    }
    return true;
}

std::size_t BundleNames::RemoveUnsafeEntries(std::vector<ABFileInfo>& infos) {
    auto kept =
        std::stable_partition(infos.begin(), infos.end(), [](const ABFileInfo& i) { return CheckEntry(i); });
    auto removed = static_cast<std::size_t>(infos.end() - kept);
    infos.erase(kept, infos.end());
    return removed;
}

std::string BundleNames::EncodeUrlPath(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '/' || IsUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

bool BundleNames::TryGetLocalPath(const std::filesystem::path& root, std::string_view name,
                                  std::filesystem::path& out) {
    if (!IsSafe(name)) return false;
    out = root / std::filesystem::path(std::u8string(name.begin(), name.end()));
    return true;
}

std::string BundleNames::Printable(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string ToLowerAssetPath(std::string_view path) {
    return Engine::Utf::ToLower(path);
}

}  // namespace Framework::Asset
