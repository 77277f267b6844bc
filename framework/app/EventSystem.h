#pragma once
// A placeholder component of the scene data: does nothing at start or per frame.
#include "engine/core/Component.h"
#include "engine/core/Serialization.h"

namespace Framework::EventSystem {

class EventSystem : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(EventSystem, "Framework.EventSystem.EventSystem");
};

}  // namespace Framework::EventSystem
