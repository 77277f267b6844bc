#pragma once
// Rules for bundle names that arrive in a downloaded file list. A name becomes a
// file path under the bundle folder and part of a download address, so a list
// must never be able to point either of them somewhere else.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/records/ABFileInfo.h"
#include "framework/records/FileList.h"

namespace Framework::Asset {

class BundleNames {
public:
    // Empty when the name is safe, otherwise a short reason. Unsafe: empty,
    // absolute, containing "..", a backslash, a NUL byte, a drive letter, or an
    // empty or "." segment.
    static std::string_view WhyUnsafe(std::string_view name);
    static bool IsSafe(std::string_view name) { return WhyUnsafe(name).empty(); }

    // True when the entry's name and all its dependency names are safe;
    // otherwise logs one error naming the offending name and returns false.
    static bool CheckEntry(const ABFileInfo& info);
    static bool CheckEntry(const FileList& list, std::size_t entry);

    // Drops every entry that CheckEntry refuses (each logged); returns how many.
    static std::size_t RemoveUnsafeEntries(std::vector<ABFileInfo>& infos);

    // The name as an address path: each "/"-separated segment percent-encoded
    // (RFC 3986 unreserved characters kept, everything else %XX).
    static std::string EncodeUrlPath(std::string_view name);

    // root joined with a safe name; false (and out untouched) for an unsafe one.
    static bool TryGetLocalPath(const std::filesystem::path& root, std::string_view name,
                                std::filesystem::path& out);

    // A name made safe to quote in a log line: control bytes, quotes and
    // backslashes become \xNN.
    static std::string Printable(std::string_view name);
};

// Lower-cases letters with Unicode's lower-case mapping ("É" -> "é", "Ä" ->
// "ä"); bytes that are not well-formed UTF-8 are kept. Asset paths are looked
// up in this form.
std::string ToLowerAssetPath(std::string_view path);

}  // namespace Framework::Asset
