#pragma once
// File and path helpers for the scripts: readable sizes, separator
// conversion, the program's short hex form of MD5 digests, and whole-file
// reads on the calling thread or on a worker.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"

namespace Framework::IO {

class FileHelper {
public:
    static constexpr std::string_view AssetsFolderName = "Assets";

    // "B": whole bytes ("1536B"); "K" / "M": KiB / MiB with two decimals
    // ("1.50KB"); "G" / "T": GiB / TiB in the shortest form ("1.5GB"); any
    // other format is "M". The decimal separator is always ".".
    static std::string GetFileSize(std::uint64_t size, std::string_view format);
    // The largest unit the size reaches: 1023 -> "1023B", 1024 -> "1.00KB".
    static std::string GetFileSizeAutoFormat(std::uint64_t size);
    static std::string GetFileSizeAutoFormat(std::int64_t size);

    // The extension of the last path segment, dot included, lower case; "" when
    // there is none ("a/B.TXT" -> ".txt").
    static std::string GetFileExtension(std::string_view path);
    static std::string FormatToEnginePath(std::string_view path);   // "\" -> "/"
    static std::string FormatToSysFilePath(std::string_view path);  // "/" -> "\"
    // A path inside the data folder as "Assets" + the rest after the data
    // folder (backslashes turned into "/"); nullopt for any other path.
    static std::optional<std::string> FullPathToAssetPath(std::string_view fullPath);

    // Text encodings for GetTextHash.
    enum class Encoding { UTF8, UTF16LE, UTF16BE, UTF32LE, ASCII, Latin1 };
    // The name of an encoding as scripts give it ("utf-8", "unicode", "utf-16",
    // "bigendianunicode", "utf-16be", "utf-32", "ascii", "latin1", "iso-8859-1");
    // nullopt when unknown.
    static std::optional<Encoding> EncodingFromName(std::string_view name);

    // GetBytesHash of the UTF-8 bytes of the text.
    static std::string GetTextHash(std::string_view text);
    // GetBytesHash of the text (UTF-8 in) encoded as `encoding`; characters the
    // encoding cannot hold become "?".
    static std::string GetTextHash(std::string_view text, Encoding encoding);
    // The MD5 digest written byte by byte in lower-case hex without leading
    // zeros: 16 to 32 characters ("abc" -> "90150983cd24fb0d6963f7d28e17f72").
    static std::string GetBytesHash(const std::vector<std::uint8_t>& data);
    static std::string GetBytesHash(std::string_view data);

    // Whole files. Throw std::filesystem::filesystem_error (no_such_file_or_directory
    // for a missing file) when the file cannot be read. Text: a byte-order mark
    // selects UTF-8, UTF-16 or UTF-32 (converted to UTF-8); without one the
    // bytes are taken as UTF-8.
    static std::vector<std::uint8_t> ReadBytes(const std::string& path);
    static std::string ReadText(const std::string& path);
    // The same reads on the thread pool; a failure ends the task with the error.
    static Engine::Task<std::vector<std::uint8_t>> AsyncReadBytes(std::string path);
    static Engine::Task<std::string> AsyncReadText(std::string path);
};

}  // namespace Framework::IO
