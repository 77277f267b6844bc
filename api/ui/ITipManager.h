#pragma once
// Short tips shown one after another.
#include <string>
#include <vector>

#include "api/core/IServer.h"

namespace Framework::Tip {

class ITipManager : public virtual Core::IServer, public virtual Core::IServerUninitHandler {
public:
    virtual void Show(const std::string& message) = 0;
    // Queued in order.
    virtual void Show(const std::vector<std::string>& messages) = 0;
};

}  // namespace Framework::Tip
