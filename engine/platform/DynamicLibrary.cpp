#include "engine/platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Engine {

namespace {
// dlerror's text is per thread but shared by every caller on it.
std::mutex& DlMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

DynamicLibrary::~DynamicLibrary() {
    if (_handle) dlclose(_handle);
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no library path given";
        return nullptr;
    }
    std::lock_guard lock(DlMutex());
    dlerror();
    // A path without a slash would be searched on the system's library path;
    // the caller names a file, so it is opened as one.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        error = "cannot open library " + path + ": " + (e ? e : "unknown error");
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(h, path));
}

void* DynamicLibrary::Symbol(const std::string& name, std::string& error) const {
    std::lock_guard lock(DlMutex());
    dlerror();
    void* p = dlsym(_handle, name.c_str());
    if (const char* e = dlerror()) {
        error = "library " + _path + " has no function " + name + ": " + e;
        return nullptr;
    }
    if (!p) error = "library " + _path + " has no function " + name;
    return p;
}

}  // namespace Engine
