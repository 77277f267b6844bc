#pragma once
// Replaces a file whole: the bytes go to a temporary file beside it, which is
// then renamed over the destination, so a reader (or a crash) sees the old
// content or the new, never half of it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

struct AtomicWriteOptions {
    // Appended to the destination's name; some callers look for their own.
    std::string_view tempSuffix = ".tmp";
    // Creates the destination's folder first (when the path has one).
    bool createFolder = true;
    // fsync the temporary file before the rename: the name never points at
    // bytes that are not on the disk. Writers whose batch makes the files
    // durable later (one syncfs per batch) leave it off.
    bool syncFile = false;
    // fsync the folder after the rename, so the rename itself is durable.
    // A failure here is not reported: the new content is already in place.
    bool syncFolder = false;
    // The new file's mode, before the umask (0666 is what a file stream creates).
    unsigned permissions = 0644;
};

enum class AtomicWriteStep {
    None,    // it worked
    Folder,  // creating the destination's folder
    Write,   // opening or writing the temporary file
    Flush,   // syncing or closing the temporary file
    Rename,  // renaming it over the destination
};

struct AtomicWriteResult {
    AtomicWriteStep failedAt = AtomicWriteStep::None;
    std::string reason;  // the system's word for it ("No such file or directory")
    std::string error;   // names the file: "cannot write <temp>: <reason>"

    bool Ok() const { return failedAt == AtomicWriteStep::None; }
    explicit operator bool() const { return Ok(); }
};

// When a step after the folder fails, the temporary file is removed and the
// destination is left as it was.
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                      const AtomicWriteOptions& options = {});

inline AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path,
                                             std::span<const std::uint8_t> bytes,
                                             const AtomicWriteOptions& options = {}) {
    return WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
}

}  // namespace Engine
