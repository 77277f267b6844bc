#pragma once
#include <string>

namespace Framework::Core {

class BuildUtils {
public:
    // True when target's major.minor.patch is greater than source's. Fewer than
    // three parts: false. A part that is no integer: false, logged at error level.
    static bool CheckIsNewVersion(const std::string& sourceVersion, const std::string& targetVersion);
};

}  // namespace Framework::Core
