#pragma once
// Readable full type names ("Framework.Asset.AssetManager"): namespaces joined
// with dots, as log lines, logger names and error messages show them.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace Framework::Core {

inline std::string DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> raw(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                               std::free);
    std::string name = (status == 0 && raw) ? std::string(raw.get()) : std::string(type.name());
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out.push_back('.');
            ++i;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

// Full name with namespaces: TypeName<Framework::Asset::AssetManager>() == "Framework.Asset.AssetManager".
template <typename T>
std::string TypeName() {
    return DemangledName(typeid(T));
}

// The name without namespaces ("AssetManager").
inline std::string ShortTypeName(const std::string& fullName) {
    // Template arguments may hold dots of their own: cut at the last dot before '<'.
    std::size_t end = fullName.find('<');
    std::size_t dot = fullName.rfind('.', end == std::string::npos ? std::string::npos : end);
    return dot == std::string::npos ? fullName : fullName.substr(dot + 1);
}
template <typename T>
std::string ShortTypeName() {
    return ShortTypeName(TypeName<T>());
}

}  // namespace Framework::Core
