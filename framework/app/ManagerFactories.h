#pragma once
// How the "INIT" phase makes the managers: one function per manager, filled by
// the executable (and by tests) with the subsystems the build has. An empty
// function means the manager is absent; the phases then skip what needs it.
// Plain managers are made as shared objects; component managers are added to
// the main object by their function.
#include <functional>
#include <memory>

namespace Engine {
class GameObject;
}
namespace Framework::Asset {
class IAssetBundleManager;
class IAssetManager;
}  // namespace Framework::Asset
namespace Framework::Pool {
class IPrefabPoolManager;
class IFightPfbPoolManager;
}  // namespace Framework::Pool
namespace Framework::Updater {
class IUpdaterManager;
}
namespace Framework::Lua {
class ILuaManager;
}
namespace Framework::Tip {
class ITipManager;
}
namespace Framework::AudioSound {
class ISoundManager;
}

namespace Framework::GameProcess {

struct ManagerFactories {
    std::function<std::shared_ptr<Asset::IAssetBundleManager>()> assetBundleManager;
    std::function<std::shared_ptr<Asset::IAssetManager>()> assetManager;
    std::function<std::shared_ptr<Pool::IPrefabPoolManager>()> prefabPoolManager;
    std::function<std::shared_ptr<Pool::IFightPfbPoolManager>()> fightPfbPoolManager;
    std::function<std::shared_ptr<Updater::IUpdaterManager>()> updaterManager;
    // Adds the component to the main object and returns it.
    std::function<Lua::ILuaManager*(Engine::GameObject& mainObject)> luaManager;
    std::function<std::shared_ptr<Tip::ITipManager>()> tipManager;
    std::function<AudioSound::ISoundManager*(Engine::GameObject& mainObject)> soundManager;

    // The table the "INIT" phase reads (main thread).
    static ManagerFactories& Current();
};

}  // namespace Framework::GameProcess
