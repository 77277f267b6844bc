/*
 * Keeps two maps from bundle name to hash: what the file says and what the current step has
 * queued. Load fills the first and empties the second, Queue compares the two to decide whether a
 * write is needed, and Write makes the queued map the new file and the new first map. Load
 * therefore comes before the step's Queue calls, and Write after them.
 */
#include "framework/updater/PartialOwners.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "engine/core/Console.h"

namespace Framework::Updater {

namespace fs = std::filesystem;

namespace {

// A first line that says what the file is, then the entry count and each
// entry as length-prefixed name and hash (little-endian 32-bit lengths); the
// file ends exactly after the last entry.
constexpr std::string_view kMagic = "partial download owners 1\n";

// Lowest byte first whatever the machine's own order: 300 becomes 2C 01 00 00.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Needs at <= bytes.size(), or the unsigned subtraction would wrap. The readers keep this by
// advancing only after a length check.
bool GetU32(std::string_view bytes, std::size_t& at, std::uint32_t& v) {
    if (bytes.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += 4;
    return true;
}

bool GetString(std::string_view bytes, std::size_t& at, std::string& out) {
    std::uint32_t n = 0;
    // Compares n with the bytes left instead of computing at + n, so a huge length from a damaged
    // file cannot overflow.
    if (!GetU32(bytes, at, n) || bytes.size() - at < n) return false;
    out.assign(bytes.substr(at, n));
    at += n;
    return true;
}

}  // namespace

fs::path PartialOwners::PathIn(const fs::path& bundleFolder) {
    return bundleFolder / std::string(FILE_NAME);
}

// All or nothing: on every failure out is left empty, even when earlier entries were read well. If
// a name occurs twice, the later hash wins.
bool PartialOwners::Read(const fs::path& file, std::unordered_map<std::string, std::string>& out) {
    out.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    const std::string_view view(bytes);
    if (!view.starts_with(kMagic)) return false;
    std::size_t at = kMagic.size();
    std::uint32_t count = 0;
    if (!GetU32(view, at, count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name, hash;
        if (!GetString(view, at, name) || !GetString(view, at, hash)) {
            out.clear();
            return false;
        }
        out[std::move(name)] = std::move(hash);
    }
    if (at != view.size()) {
        out.clear();
        return false;
    }
    return true;
}

// A missing file is normal and passes silently, while one that exists but does not parse gets a
// warning. Both leave _onDisk empty.
void PartialOwners::Load(const fs::path& bundleFolder) {
    _queued.clear();
    _needsWrite = false;
    std::error_code ec;
    const fs::path file = PathIn(bundleFolder);
    if (!fs::exists(file, ec)) {
        _onDisk.clear();
        return;
    }
    if (!Read(file, _onDisk))
        Engine::Console::LogWarning("the partial download owners " + file.string() +
                                    " do not read: no partial download is resumed on their word");
}

// The view points into _onDisk, so it must not be kept across a Load or Write, which replace or
// clear that map.
std::optional<std::string_view> PartialOwners::OnDisk(std::string_view name) const {
    auto it = _onDisk.find(std::string(name));
    if (it == _onDisk.end()) return std::nullopt;
    return std::string_view(it->second);
}

void PartialOwners::Queue(std::string_view name, std::string_view hash) {
    std::string key(name);
    // Once the flag is set no further lookup can change it. Names found only on disk do not set
    // it: with a and b on disk, queueing a with its old hash needs no write.
    if (!_needsWrite) {
        auto it = _onDisk.find(key);
        if (it == _onDisk.end() || it->second != hash) _needsWrite = true;
    }
    _queued[std::move(key)] = std::string(hash);
}

bool PartialOwners::Write(const fs::path& bundleFolder) {
    const fs::path file = PathIn(bundleFolder);
    std::string bytes(kMagic);
    PutU32(bytes, static_cast<std::uint32_t>(_queued.size()));
    for (const auto& [name, hash] : _queued) {
        PutU32(bytes, static_cast<std::uint32_t>(name.size()));
        bytes += name;
        PutU32(bytes, static_cast<std::uint32_t>(hash.size()));
        bytes += hash;
    }
    // The bytes before the name: a crash never leaves an empty file in its place.
    auto written = Engine::WriteFileAtomically(file, bytes, {.tempSuffix = ".part", .syncFile = true});
    if (!written) {
        Engine::Console::LogError("cannot write the partial download owners " + file.string() + ": " +
                                  written.reason);
        std::error_code ignored;
        // Stale entries must not outlive a failed write: without the file, a
        // partial download is resumed only when the list's Crc checks it.
        if (fs::remove(file, ignored) || !ignored) _onDisk.clear();
        return false;
    }
    // _queued is kept, so units queued later are written together with these until the next Load.
    _onDisk = _queued;
    _needsWrite = false;
    return true;
}

}  // namespace Framework::Updater
