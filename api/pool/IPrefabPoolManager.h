#pragma once
// Pools of scene objects per template name ("effects/Boom"), as effects,
// scripts and the start-up phases see them.
#include <string>

#include "api/core/IServer.h"
#include "engine/core/Event.h"

namespace Engine {
class GameObject;
}

namespace Framework::Pool {

class IPrefabPoolManager : public virtual Core::IServer {
public:
    // (template name, new object), for every object a pool of this manager makes.
    virtual Engine::Event<const std::string&, Engine::GameObject*>& OnCreateItem() = 0;
    // An idle or new instance of the template; nullptr when the template is missing.
    virtual Engine::GameObject* Spawn(const std::string& path) = 0;
    // Hands the object back to the pool of `path`. Throws std::runtime_error
    // "不存在该路径的对象池" when no pool of that path exists.
    virtual void Despawn(const std::string& path, Engine::GameObject* item) = 0;
};

// The separate pool set of the fight scene.
class IFightPfbPoolManager : public virtual IPrefabPoolManager {};

}  // namespace Framework::Pool
