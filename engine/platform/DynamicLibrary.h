#pragma once
// A shared library opened by path, with symbols resolved by their exact
// exported names. Failures come back as text, never as an exception.
#include <memory>
#include <string>

namespace Engine {

class DynamicLibrary {
public:
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Null with `error` set when the library cannot be opened.
    static std::unique_ptr<DynamicLibrary> Open(const std::string& path, std::string& error);
    // The address of the exported name; null with `error` set when it is missing.
    void* Symbol(const std::string& name, std::string& error) const;
    template <typename F>
    F Function(const std::string& name, std::string& error) const {
        return reinterpret_cast<F>(Symbol(name, error));
    }
    const std::string& Path() const { return _path; }

private:
    DynamicLibrary(void* handle, std::string path) : _handle(handle), _path(std::move(path)) {}
    void* _handle;
    std::string _path;
};

}  // namespace Engine
