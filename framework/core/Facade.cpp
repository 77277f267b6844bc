/*
 * Keeps the tables of commands and views by message name and delivers each message to its
 * receivers. A registered command takes a message alone; only without one do the views listing
 * that name get it. Both tables share one lock, which is released before a handler runs. Views are
 * held by raw pointer with a weak life token that tells whether the view still exists.
 */
#include "framework/core/Facade.h"

#include <algorithm>
#include <cstdint>

#include "api/core/Format.h"

namespace Framework::Core {

// std::any_cast matches the exact stored type without conversions, so each supported type needs
// its own line. A short or an unsigned long, for instance, falls through to the type name at the
// end.
std::string Message::BodyText(const std::any& body) {
    if (!body.has_value()) return "null";
    if (auto s = std::any_cast<std::string>(&body)) return *s;
    if (auto c = std::any_cast<const char*>(&body)) return *c ? *c : "null";
    if (auto b = std::any_cast<bool>(&body)) return *b ? "True" : "False";
    if (auto i = std::any_cast<int>(&body)) return std::to_string(*i);
    if (auto l = std::any_cast<long>(&body)) return std::to_string(*l);
    if (auto ll = std::any_cast<long long>(&body)) return std::to_string(*ll);
    if (auto u = std::any_cast<unsigned>(&body)) return std::to_string(*u);
    if (auto d = std::any_cast<double>(&body)) return FormatValue(*d).ToString();
    if (auto f = std::any_cast<float>(&body)) return FormatValue(*f).ToString();
    return DemangledName(body.type());
}

std::string Message::ToString() const {
    return "Notification Name: " + _name + "\nBody:" + BodyText(_body) +
           "\nType:" + (_type ? *_type : "null");
}

void Controller::RegisterCommand(const std::string& name, CommandType commandType) {
    std::lock_guard lock(_syncRoot);
    // A second registration replaces the command in place, so a name has at most one command and
    // keeps its position.
    for (auto& [n, t] : _commandMap) {
        if (n == name) {
            t = std::move(commandType);
            return;
        }
    }
    _commandMap.emplace_back(name, std::move(commandType));
}

void Controller::RegisterMultiCommand(CommandType commandType, const std::vector<std::string>& names) {
    // The lock is taken per name, not for the whole list, so another thread can see part of the
    // names registered.
    for (const auto& n : names)
        RegisterCommand(n, commandType);
}

bool Controller::HasCommand(const std::string& name) {
    std::lock_guard lock(_syncRoot);
    return std::any_of(_commandMap.begin(), _commandMap.end(),
                       [&](const auto& e) { return e.first == name; });
}

void Controller::RemoveCommand(const std::string& name) {
    std::lock_guard lock(_syncRoot);
    std::erase_if(_commandMap, [&](const auto& e) { return e.first == name; });
}

void Controller::RemoveMultiCommand(const std::vector<std::string>& names) {
    for (const auto& n : names)
        RemoveCommand(n);
}

// The caller must hold _syncRoot. The returned pointer points into _viewCommandMap, so the next
// insertion or removal there can invalidate it, and it must not be used after the lock is
// released.
Controller::ViewEntry* Controller::FindView(const IView* view) {
    for (std::size_t i = 0; i < _viewCommandMap.size(); ++i) {
        auto& e = _viewCommandMap[i];
        if (e.view != view) continue;
        if (e.life.expired()) {
            // A destroyed view whose address was reused: its entry is stale.
            _viewCommandMap.erase(_viewCommandMap.begin() + static_cast<std::ptrdiff_t>(i));
            return nullptr;
        }
        return &e;
    }
    return nullptr;
}

void Controller::RegisterViewCommand(IView* view, const std::string& name) {
    RegisterViewCommand(view, std::vector<std::string>{name});
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& names) {
    if (!view) return;
    std::lock_guard lock(_syncRoot);
    // A known view gets only the names it lacks: with "a", "b" stored, registering "b", "c" leaves
    // "a", "b", "c". New entries are added only when FindView finds none, so a view address has at
    // most one.
    if (auto e = FindView(view)) {
        for (const auto& n : names)
            if (std::find(e->names.begin(), e->names.end(), n) == e->names.end()) e->names.push_back(n);
        return;
    }
    _viewCommandMap.push_back(ViewEntry{view, view->LifeToken(), names});
}

void Controller::RemoveViewCommand(IView* view, const std::string& name) {
    RemoveViewCommand(view, std::vector<std::string>{name});
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& names) {
    std::lock_guard lock(_syncRoot);
    // The view pointer is only compared and not dereferenced, so null or an unknown view ends here
    // without effect. An entry whose last name is removed stays in the map.
    auto e = FindView(view);
    if (!e) return;
    for (const auto& n : names) {
        auto it = std::find(e->names.begin(), e->names.end(), n);
        if (it != e->names.end()) e->names.erase(it);
    }
}

bool Controller::HasView(const IView* view) {
    std::lock_guard lock(_syncRoot);
    return FindView(view) != nullptr;
}

std::vector<std::string> Controller::ViewCommands(const IView* view) {
    std::lock_guard lock(_syncRoot);
    auto e = FindView(view);
    // The names are copied out, so the caller can use them after the lock is gone.
    return e ? e->names : std::vector<std::string>{};
}

void Controller::ExecuteCommand(IMessage& message) {
    // The command and the matching views are copied under the lock and used after it. std::mutex
    // is not recursive, so a handler that registers or removes something would otherwise lock it
    // twice on the same thread.
    std::optional<CommandType> command;
    std::vector<std::pair<IView*, std::weak_ptr<const void>>> views;
    {
        std::lock_guard lock(_syncRoot);
        for (auto& [n, t] : _commandMap) {
            if (n == message.Name()) {
                command = t;
                break;
            }
        }
        if (!command) {
            for (auto& e : _viewCommandMap) {
                if (e.life.expired()) continue;  // destroyed views receive nothing
                if (std::find(e.names.begin(), e.names.end(), message.Name()) != e.names.end())
                    views.emplace_back(e.view, e.life);
            }
        }
    }
    if (command) {
        // Each execution asks for a fresh instance, and a null one consumes the message without
        // passing it to the views.
        if (auto instance = command->Create()) instance->Execute(message);
        return;
    }
    // Views run in order of registration. One added by a handler during this loop first receives
    // the next message, while one removed by name still gets this one from the copy.
    for (auto& [view, life] : views)
        if (!life.expired()) view->OnMessage(message);  // an earlier handler may have destroyed it
}

}  // namespace Framework::Core
