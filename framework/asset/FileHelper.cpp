/*
 * Produces size texts, converted paths, MD5 texts and whole-file reads through static functions
 * that share no changing state. Text hashes first turn the text into bytes, by way of CodePoints
 * for encodings other than UTF-8, and end in the string_view form of GetBytesHash. File reads go
 * through ReadBytes, which reports its failures with ThrowRead; ReadText decodes its result, and
 * the async forms run the same functions inside a task.
 */
#include "framework/asset/FileHelper.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/web/DownloadHandler.h"

namespace Framework::IO {

namespace {

constexpr std::uint64_t KB = 1024;
constexpr std::uint64_t MB = KB * 1024;
constexpr std::uint64_t GB = MB * 1024;
constexpr std::uint64_t TB = GB * 1024;

// Fixed-point with two decimals, "." whatever the locale.
std::string Fixed2(double value) {
    char buf[64];
    // to_chars writes no terminating zero, so the text ends at r.ptr. The largest value passed
    // here, a full 64-bit size in KB, has 17 digits before the point and fits.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

// The shortest text that reads back as the same float.
std::string Shortest(float value) {
    char buf[64];
    // Without a format, to_chars picks the shorter of plain and exponent form: 1024 bytes asked
    // for as "G" gives "9.536743e-07GB".
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Decodes UTF-8 into code points; a malformed sequence gives U+FFFD.
std::vector<char32_t> CodePoints(std::string_view s) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // n is the number of bytes that must follow the lead byte, or -1 for a byte that cannot
        // lead. The last byte of the sequence sits at i + n, so that index must lie inside the
        // text.
        int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size()) {
            // Only one byte is skipped, so the rest is examined again: a text ending in E2 82
            // gives two U+FFFD.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the 5, 4 or 3 value bits of the lead byte. For E2 82 AC, n is 2 and cp
        // goes 0x2, 0x82, 0x20AC.
        char32_t cp = c & (0x3F >> n);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest value each length may carry, which rejects overlong forms such as C0 80.
        // Surrogates are rejected below too, so the UTF-16 branch of Encode never meets a lone
        // one.
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(n) + 1;
    }
    return out;
}

std::vector<std::uint8_t> Encode(std::string_view text, FileHelper::Encoding encoding) {
    using E = FileHelper::Encoding;
    std::vector<std::uint8_t> out;
    // UTF-8 is returned byte for byte, so malformed input is not replaced here as it is for the
    // other encodings.
    if (encoding == E::UTF8) return std::vector<std::uint8_t>(text.begin(), text.end());
    for (char32_t cp : CodePoints(text)) {
        switch (encoding) {
            case E::ASCII:
                out.push_back(cp < 0x80 ? static_cast<std::uint8_t>(cp) : '?');
                break;
            case E::Latin1:
                out.push_back(cp < 0x100 ? static_cast<std::uint8_t>(cp) : '?');
                break;
            case E::UTF16LE:
            case E::UTF16BE: {
                auto put = [&](std::uint16_t u) {
                    if (encoding == E::UTF16LE) {
                        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
                        out.push_back(static_cast<std::uint8_t>(u >> 8));
                    } else {
                        out.push_back(static_cast<std::uint8_t>(u >> 8));
                        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
                    }
                };
                // Above U+FFFF a pair is written, high half first: U+1F600 gives v = 0xF600, then
                // D83D and DE00.
                if (cp >= 0x10000) {
                    char32_t v = cp - 0x10000;
                    put(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
                    put(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
                } else {
                    put(static_cast<std::uint16_t>(cp));
                }
                break;
            }
            case E::UTF32LE:
                for (int k = 0; k < 4; ++k)
                    out.push_back(static_cast<std::uint8_t>((cp >> (8 * k)) & 0xFF));
                break;
            case E::UTF8:
                break;
        }
    }
    return out;
}

[[noreturn]] void ThrowRead(const std::string& path, std::errc code, const char* what) {
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path), std::make_error_code(code));
}

}  // namespace

std::string FileHelper::GetFileSize(std::uint64_t size, std::string_view format) {
    if (format == "B") return std::to_string(size) + "B";
    if (format == "K") return Fixed2(static_cast<double>(size) / KB) + "KB";
    // The size becomes a float before the division, so about seven digits survive: 1610612736
    // gives "1.5GB".
    if (format == "G") return Shortest(static_cast<float>(size) / GB) + "GB";
    if (format == "T") return Shortest(static_cast<float>(size) / TB) + "TB";
    return Fixed2(static_cast<double>(size) / MB) + "MB";
}

std::string FileHelper::GetFileSizeAutoFormat(std::uint64_t size) {
    // The unit is chosen before rounding, so 1048575 still counts as "K" and reads "1024.00KB".
    const char* format = size >= TB ? "T" : size >= GB ? "G" : size >= MB ? "M" : size >= KB ? "K" : "B";
    return GetFileSize(size, format);
}

std::string FileHelper::GetFileSizeAutoFormat(std::int64_t size) {
    return GetFileSizeAutoFormat(static_cast<std::uint64_t>(size));
}

std::string FileHelper::GetFileExtension(std::string_view path) {
    // The last segment is cut out first so that a dot in a folder name does not count: "a.b/c"
    // gives "". A name ending in a dot gives "" as well.
    auto sep = path.find_last_of("/\\");
    std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
    return Lower(name.substr(dot));
}

std::string FileHelper::FormatToEnginePath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string FileHelper::FormatToSysFilePath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::optional<std::string> FileHelper::FullPathToAssetPath(std::string_view fullPath) {
    std::string path = FormatToEnginePath(fullPath);
    std::string data = FormatToEnginePath(Engine::Application::DataPath());
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    if (data.empty() || path.compare(0, data.size(), data) != 0) return std::nullopt;
    // Only the folder itself, not a sibling whose name starts the same way.
    if (path.size() > data.size() && path[data.size()] != '/') return std::nullopt;
    return std::string(AssetsFolderName) + path.substr(data.size());
}

std::optional<FileHelper::Encoding> FileHelper::EncodingFromName(std::string_view name) {
    // Case does not matter, and "utf-16" or "utf-32" without a byte order means little-endian.
    std::string n = Lower(name);
    if (n == "utf-8" || n == "utf8") return Encoding::UTF8;
    if (n == "unicode" || n == "utf-16" || n == "utf16" || n == "utf-16le") return Encoding::UTF16LE;
    if (n == "bigendianunicode" || n == "utf-16be") return Encoding::UTF16BE;
    if (n == "utf-32" || n == "utf32" || n == "utf-32le") return Encoding::UTF32LE;
    if (n == "ascii" || n == "us-ascii") return Encoding::ASCII;
    if (n == "latin1" || n == "iso-8859-1") return Encoding::Latin1;
    return std::nullopt;
}

std::string FileHelper::GetTextHash(std::string_view text) {
    return GetBytesHash(text);
}

std::string FileHelper::GetTextHash(std::string_view text, Encoding encoding) {
    return GetBytesHash(Encode(text, encoding));
}

std::string FileHelper::GetBytesHash(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    // Because zeros are dropped, the bytes 01 23 and 12 03 both give "123", so the text cannot be
    // turned back into the digest.
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte in hex without a leading zero: what stored data compares against.
        if (digest[i] >= 16) out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string FileHelper::GetBytesHash(const std::vector<std::uint8_t>& data) {
    return GetBytesHash(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::vector<std::uint8_t> FileHelper::ReadBytes(const std::string& path) {
    std::error_code ec;
    // The error_code form returns false instead of throwing, so a path that cannot be examined
    // also ends as "file not found".
    if (!std::filesystem::exists(path, ec))
        ThrowRead(path, std::errc::no_such_file_or_directory, "file not found");
    if (std::filesystem::is_directory(path, ec)) ThrowRead(path, std::errc::is_a_directory, "not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) ThrowRead(path, std::errc::permission_denied, "cannot open the file");
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) ThrowRead(path, std::errc::io_error, "cannot read the file");
    return bytes;
}

std::string FileHelper::ReadText(const std::string& path) {
    auto bytes = ReadBytes(path);
    return Engine::DecodeBodyText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Engine::Task<std::vector<std::uint8_t>> FileHelper::AsyncReadBytes(std::string path) {
    // The lambda owns the path, so the caller's string need not outlive the call.
    return Engine::Task<>::Run([path = std::move(path)] { return ReadBytes(path); });
}

Engine::Task<std::string> FileHelper::AsyncReadText(std::string path) {
    return Engine::Task<>::Run([path = std::move(path)] { return ReadText(path); });
}

}  // namespace Framework::IO
