/*
 * Connects components, plain objects and views to the shared managers and to the controller's
 * message lists. Registration looks the controller up through Global on each call and passes the
 * view and names on. Without a controller the request is dropped, not queued, so a view must
 * register once the controller exists. Error output goes to a named logger for behaviours and to a
 * replaceable sink for Base.
 */
#include "framework/core/BaseBehaviour.h"

#include <atomic>

#include "engine/core/Console.h"
#include "framework/core/Global.h"

namespace Framework::Core {

IFacade* ManagerAccess::Facade() {
    return Global::GameFacade();
}
IController* ManagerAccess::Controller() {
    return Global::Controller();
}
Lua::ILuaManager* ManagerAccess::LuaManager() {
    return Global::LuaManager();
}
Asset::IAssetManager* ManagerAccess::AssetManager() {
    return Global::AssetManager();
}
AudioSound::ISoundManager* ManagerAccess::SoundManager() {
    return Global::SoundManager();
}
UI::IUIManager* ManagerAccess::UIManager() {
    return Global::UIManager();
}
Pool::IPrefabPoolManager* ManagerAccess::PrefabPoolManager() {
    return Global::PrefabPoolManager();
}

void BaseBehaviour::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
    // An empty list returns before the controller is touched, so it cannot create a view entry
    // without names.
    if (messages.empty()) return;
    if (auto c = Global::Controller()) c->RegisterViewCommand(view, messages);
}

void BaseBehaviour::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    if (auto c = Global::Controller()) c->RemoveViewCommand(view, messages);
}

void BaseBehaviour::Log(std::string_view format, const FormatArgs& args) {
    Global::Logger("Behaviour").DebugFormat(format, args);
}

void BaseBehaviour::LogError(std::string_view format, const FormatArgs& args) {
    Global::Logger("Behaviour").ErrorFormat(format, args);
}

// Unlike ActionTools::TryAction this leaves no trace of a failure, so use it only where the result
// of the action does not matter.
void BaseBehaviour::TryAcyion(const std::function<void()>& action) {
    if (!action) return;
    try {
        action();
    } catch (...) {
    }
}

void Base::RegisterMessage(IView* view, const std::string& message) {
    if (auto c = Global::Controller()) c->RegisterViewCommand(view, message);
}
// The list goes on even when empty, unlike in BaseBehaviour; Controller then adds an entry with no
// names for a view it does not know yet.
void Base::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
    if (auto c = Global::Controller()) c->RegisterViewCommand(view, messages);
}
void Base::RemoveMessage(IView* view, const std::string& message) {
    if (auto c = Global::Controller()) c->RemoveViewCommand(view, message);
}
void Base::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
    if (auto c = Global::Controller()) c->RemoveViewCommand(view, messages);
}

namespace {
// The function-local static is created on first use, so a sink can be installed during static
// initialisation of another source file. Being atomic, it can be swapped while other threads log.
std::atomic<Base::ErrorSink>& ErrorSinkSlot() {
    static std::atomic<Base::ErrorSink> sink{nullptr};
    return sink;
}
}  // namespace

void Base::SetErrorSink(ErrorSink sink) {
    ErrorSinkSlot().store(sink);
}

void Base::LogError(std::string_view format, const FormatArgs& args) {
    // The sink is loaded once into a local, so a concurrent SetErrorSink(nullptr) cannot clear it
    // between the test and the call.
    if (ErrorSink sink = ErrorSinkSlot().load()) {
        sink(format, args);
    } else {
        Engine::Console::LogError(Format(format, args));
    }
}

void View::RegisterMessage(const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    if (auto c = Global::Controller()) c->RegisterViewCommand(this, messages);
}
void View::RemoveMessage(const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    if (auto c = Global::Controller()) c->RemoveViewCommand(this, messages);
}
// The empty string is refused here, while Base::RegisterMessage hands it to the controller like
// other names.
void View::RegisterMessage(const std::string& message) {
    if (message.empty()) return;
    if (auto c = Global::Controller()) c->RegisterViewCommand(this, message);
}
void View::RemoveMessage(const std::string& message) {
    if (message.empty()) return;
    if (auto c = Global::Controller()) c->RemoveViewCommand(this, message);
}

}  // namespace Framework::Core
