/*
 * Manages a scratch folder: the constructor makes it, Write fills it, the destructor deletes the
 * tree, and ReadFileBytes reads a file back in binary.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace TestSupport {

TempDir::TempDir(std::string_view prefix) : _path(MakeTempFolder(prefix)) {}

TempDir::~TempDir() {
    // With an error_code, a failed removal does not throw out of the destructor, which would
    // terminate the program.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::filesystem::path TempDir::Write(std::string_view name, std::string_view bytes) const {
    auto path = _path / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open ends here too, because writing to an unopened stream sets its error state.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace TestSupport
