/*
 * Writes a byte string to a sibling temporary file and renames it into place, reporting the first
 * step that failed. The steps run strictly in order: folder, open, write, optional fsync, close,
 * rename, optional folder fsync. Failures leave through two local helpers, one that just fills in
 * the result and one that also deletes the temporary file.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace Engine {

namespace fs = std::filesystem;

AtomicWriteResult WriteFileAtomically(const fs::path& path, std::string_view bytes,
                                      const AtomicWriteOptions& options) {
    AtomicWriteResult result;
    fs::path temp = path;
    // += appends without a separator, so "save.dat" becomes "save.dat.tmp" in the same folder;
    // rename needs both names on one file system.
    temp += std::string(options.tempSuffix);
    auto fail = [&](AtomicWriteStep step, std::string reason, const std::string& what) {
        result.failedAt = step;
        result.reason = std::move(reason);
        result.error = what + ": " + result.reason;
        return result;
    };
    auto failAndRemove = [&](AtomicWriteStep step, std::string reason, const std::string& what) {
        ::unlink(temp.c_str());
        return fail(step, std::move(reason), what);
    };

    if (options.createFolder && path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec)
            return fail(AtomicWriteStep::Folder, ec.message(),
                        "cannot create folder " + path.parent_path().string());
    }

    const std::string writing = "cannot write " + temp.string();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                    static_cast<mode_t>(options.permissions));
    if (fd < 0) return failAndRemove(AtomicWriteStep::Write, std::strerror(errno), writing);
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked: with 10 to write and 4 taken, the next pass
        // starts at offset 4 and asks for 6.
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A signal arrived before any byte was written, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = n < 0 ? std::strerror(errno) : "short write";
            ::close(fd);
            return failAndRemove(AtomicWriteStep::Write, std::move(why), writing);
        }
        written += static_cast<std::size_t>(n);
    }
    const std::string flushing = "cannot flush " + temp.string();
    if (options.syncFile && ::fsync(fd) != 0) {
        // The text is taken before close, which may overwrite errno.
        std::string why = std::strerror(errno);
        ::close(fd);
        return failAndRemove(AtomicWriteStep::Flush, std::move(why), flushing);
    }
    // A failed close may be the first word of a failed write: those bytes must
    // not be renamed over a good file.
    if (::close(fd) != 0) return failAndRemove(AtomicWriteStep::Flush, std::strerror(errno), flushing);

    if (::rename(temp.c_str(), path.c_str()) != 0)
        return failAndRemove(AtomicWriteStep::Rename, std::strerror(errno),
                             "cannot replace " + path.string());

    if (options.syncFolder) {
        const fs::path folder = path.parent_path();
        // A bare file name has an empty parent path, which stands for the current folder.
        int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return result;
}

}  // namespace Engine
