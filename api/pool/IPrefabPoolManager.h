#pragma once
// Pools of scene objects per template, as the start-up phases and Global see
// them. The pool subsystem extends these interfaces.
#include "api/core/IServer.h"

namespace Framework::Pool {

class IPrefabPoolManager : public virtual Core::IServer {};

// The separate pool set of the fight scene.
class IFightPfbPoolManager : public virtual Core::IServer {};

}  // namespace Framework::Pool
