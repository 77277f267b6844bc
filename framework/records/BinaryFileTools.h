#pragma once
// Reader and writer of the binary records in which the update file list, the
// per-bundle record files and the channel configuration travel.
//
// Encoding: 4-byte little-endian integers, length-prefixed strings and arrays,
// each record opened by a fixed ASCII marker; no alignment, no overall length.
// Writers append to a byte list. Readers take the bytes and a read position that
// they advance past what they consumed. The primitive readers throw
// BinaryReadError on malformed input; the TryGet... readers never throw and
// report false instead. No count or length is trusted: each is checked against
// the bytes that remain before anything is allocated.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/records/ABFileInfo.h"
#include "framework/records/ApkConfigInfo.h"

namespace Framework::Asset {

class BinaryReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record marker: its characters are written one byte each, with no length and
// no terminator. Explicit so that a string literal never silently becomes one.
struct BinaryFlag {
    constexpr explicit BinaryFlag(std::string_view text) : chars(text) {}
    std::string_view chars;
};

class BinaryFileTools {
public:
    using ByteList = std::vector<std::uint8_t>;
    using ByteSpan = std::span<const std::uint8_t>;

    static constexpr BinaryFlag FLAG_AB_FILE_INFO{"ABFI"};
    static constexpr BinaryFlag FLAG_AB_FILE_INFOS{"ABFIS"};
    static constexpr BinaryFlag FLAG_AB_DOWNLOAD_INFO{"ABFDI"};
    static constexpr BinaryFlag FLAG_AB_LOAD_INFO{"ABFLI"};
    static constexpr BinaryFlag FLAG_APK_CONFIG_INFO{"ACI"};

    // Smallest possible ABFileInfo record: every string and array empty.
    static constexpr std::size_t MIN_AB_FILE_INFO_SIZE = 4 + 4 + 4 + 4 + 4 + (5 + 4 + 4 + 4) + (5 + 4 + 4);

    // ---- writers (append to data) ----
    static void ToBytes(ByteList& data, std::int32_t value);
    static void ToBytes(ByteList& data, std::uint32_t value);
    // UTF-8 text behind an int32 length; an empty string is written as length 0.
    static void ToBytes(ByteList& data, std::string_view value);
    static void ToBytes(ByteList& data, const char* value) { ToBytes(data, std::string_view(value)); }
    static void ToBytes(ByteList& data, const std::string& value) { ToBytes(data, std::string_view(value)); }
    static void ToBytes(ByteList& data, const std::vector<std::uint8_t>& value);
    static void ToBytes(ByteList& data, const std::vector<std::string>& value);
    static void ToBytes(ByteList& data, BinaryFlag flag);

    static void ToBytes(ByteList& data, const ABFileDownloadInfo& info);
    static void ToBytes(ByteList& data, const ABFileLoadInfo& info);
    static void ToBytes(ByteList& data, const ABFileInfo& info);
    static void ToBytes(ByteList& data, const std::vector<ABFileInfo>& infos);
    static void ToBytes(ByteList& data, const Framework::Core::ApkConfigInfo& info);

    // ---- primitive readers (throw BinaryReadError) ----
    static std::int32_t GetInt(ByteSpan data, std::size_t& index);
    static std::uint32_t GetUInt(ByteSpan data, std::size_t& index);
    // A length of zero or less gives the empty string and consumes only the
    // length. Invalid UTF-8 is replaced with U+FFFD, never an error.
    static std::string GetString(ByteSpan data, std::size_t& index);
    static std::vector<std::string> GetStrings(ByteSpan data, std::size_t& index);
    static std::vector<std::uint8_t> GetBytes(ByteSpan data, std::size_t& index);

    // Compares the next bytes with the flag. On a match advances past them and
    // returns true; otherwise (also when the data ends first) returns false and
    // leaves index alone. An empty flag matches without consuming anything.
    static bool VerifyFlag(ByteSpan data, std::size_t& index, BinaryFlag flag);

    // ---- record readers (never throw) ----
    // One record from index. On success index is past the record; on failure the
    // output is reset to its default, index is left where it was, and error (if
    // given) receives a one-line reason.
    static bool TryGetABDownloadInfo(ByteSpan data, std::size_t& index, ABFileDownloadInfo& info,
                                     std::string* error = nullptr);
    static bool TryGetABLoadInfo(ByteSpan data, std::size_t& index, ABFileLoadInfo& info,
                                 std::string* error = nullptr);
    static bool TryGetABfileInfo(ByteSpan data, std::size_t& index, ABFileInfo& info,
                                 std::string* error = nullptr);

    // A whole list or configuration record from byte 0; bytes after it are
    // ignored. On failure the output is reset (an empty list, a default record).
    static bool TryGetABFileInfos(ByteSpan data, std::vector<ABFileInfo>& array,
                                  std::string* error = nullptr);
    static bool TryGetApkConfigInfo(ByteSpan data, Framework::Core::ApkConfigInfo& info,
                                    std::string* error = nullptr);

    // Lossy UTF-8 decoding as GetString applies it: every maximal ill-formed
    // subsequence becomes one U+FFFD.
    static std::string DecodeUtf8(ByteSpan bytes);
};

}  // namespace Framework::Asset
