#pragma once
// The UI manager as the start-up phases see it: the loading form and the main
// canvas under which built-in forms are placed. The UI subsystem extends it.
#include "api/core/IServer.h"
#include "api/ui/IUILodingForm.h"

namespace Engine {
class Transform;
}

namespace Framework::UI {

class IUIManager : public virtual Core::IServer {
public:
    // The loading form, or nullptr when there is none.
    virtual IUILodingForm* LodingForm() = 0;
    // The transform of the main canvas.
    virtual Engine::Transform* MainCanvas() = 0;
};

}  // namespace Framework::UI
