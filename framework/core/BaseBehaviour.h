#pragma once
// Base classes of the framework's components and plain objects, and of the
// services built on them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/core/Format.h"
#include "api/core/IFacade.h"
#include "api/core/IServer.h"
#include "engine/core/Component.h"

namespace Framework::Lua {
class ILuaManager;
}
namespace Framework::Asset {
class IAssetManager;
}
namespace Framework::AudioSound {
class ISoundManager;
}
namespace Framework::UI {
class IUIManager;
}
namespace Framework::Pool {
class IPrefabPoolManager;
}

namespace Framework::Core {

// Shared accessors of BaseBehaviour and Base (all through Global).
struct ManagerAccess {
    static IFacade* Facade();
    static IController* Controller();
    static Lua::ILuaManager* LuaManager();
    static Asset::IAssetManager* AssetManager();
    static AudioSound::ISoundManager* SoundManager();
    static UI::IUIManager* UIManager();
    static Pool::IPrefabPoolManager* PrefabPoolManager();
};

// Subclasses that override OnDestroy call BaseBehaviour::OnDestroy.
class BaseBehaviour : public Engine::MonoBehaviour, public ManagerAccess {
public:
    // Set in the destroy hook.
    bool IsDestroyed() const { return _isDestroyed; }

    // For another view; only a present, non-empty list.
    static void RegisterMessage(IView* view, const std::vector<std::string>& messages);
    static void RemoveMessage(IView* view, const std::vector<std::string>& messages);

    // Debug and error level of the logger named "Behaviour".
    static void Log(std::string_view format, const FormatArgs& args = {});
    static void LogError(std::string_view format, const FormatArgs& args = {});

    // Runs the action if present; anything it throws is discarded.
    static void TryAcyion(const std::function<void()>& action);

protected:
    void OnDestroy() override { _isDestroyed = true; }

private:
    bool _isDestroyed = false;
};

class Base : public ManagerAccess {
public:
    virtual ~Base() = default;
    static void RegisterMessage(IView* view, const std::string& message);
    static void RegisterMessage(IView* view, const std::vector<std::string>& messages);
    static void RemoveMessage(IView* view, const std::string& message);
    static void RemoveMessage(IView* view, const std::vector<std::string>& messages);
    // Writes nothing.
    static void Log(std::string_view /*format*/, const FormatArgs& /*args*/ = {}) {}
    // An error entry of the error-report collector (the sink the app installs;
    // the console until then).
    static void LogError(std::string_view format, const FormatArgs& args = {});
    using ErrorSink = void (*)(std::string_view format, const FormatArgs& args);
    static void SetErrorSink(ErrorSink sink);
};

class ComponentService : public BaseBehaviour, public virtual IServer {};

class Service : public Base, public virtual IServer {};

// A component that receives messages by name through the facade's controller.
class View : public BaseBehaviour, public IView {
public:
    void OnMessage(IMessage& /*message*/) override {}
    void RegisterMessage(const std::vector<std::string>& messages);
    void RemoveMessage(const std::vector<std::string>& messages);
    void RegisterMessage(const std::string& message);
    void RemoveMessage(const std::string& message);
    using BaseBehaviour::RegisterMessage;
    using BaseBehaviour::RemoveMessage;
};

}  // namespace Framework::Core
