#pragma once
// The facade and its message system: senders and receivers meet by message
// name. A name maps either to a command type (a fresh command object handles
// each message) or to the views registered for it, never both.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "api/core/TypeName.h"

namespace Engine {
class GameObject;
}

namespace Framework::Core {

// A message: a name, an optional body of any type and an optional type text.
class IMessage {
public:
    virtual ~IMessage() = default;
    virtual const std::string& Name() const = 0;
    // Empty std::any: no body.
    virtual const std::any& Body() const = 0;
    virtual void SetBody(std::any body) = 0;
    virtual const std::optional<std::string>& Type() const = 0;
    virtual void SetType(std::optional<std::string> type) = 0;
    virtual std::string ToString() const = 0;
};

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(IMessage& message) = 0;
};

// A receiver of messages by name. The controller keeps views by address; the
// life token lets it skip a view that has been destroyed meanwhile.
class IView {
public:
    IView() : _life(std::make_shared<char>(0)) {}
    IView(const IView&) : IView() {}
    IView& operator=(const IView&) { return *this; }
    virtual ~IView() = default;
    virtual void OnMessage(IMessage& message) = 0;
    std::weak_ptr<const void> LifeToken() const { return _life; }

private:
    std::shared_ptr<const void> _life;
};

// The stand-in for a command class: makes a fresh instance per message.
// CommandType::Of<T>() for a C++ class; FromFactory for commands made elsewhere
// (scripts). A type that is no ICommand is made and dropped; a type that cannot
// be made with no arguments fails when a message is executed.
class CommandType {
public:
    // Returns the new command, or nullptr when the made object is no ICommand.
    using Factory = std::function<std::shared_ptr<ICommand>()>;

    CommandType() = default;

    template <typename T>
    static CommandType Of() {
        CommandType t;
        t._name = TypeName<T>();
        t._id = std::type_index(typeid(T));
        std::string name = t._name;
        t._factory = [name]() -> std::shared_ptr<ICommand> {
            if constexpr (!std::is_default_constructible_v<T> || std::is_abstract_v<T>) {
                throw std::runtime_error("No parameterless constructor defined for type '" + name + "'.");
            } else if constexpr (std::is_base_of_v<ICommand, T>) {
                return std::make_shared<T>();
            } else {
                T instance{};  // made and dropped, as for any other class
                (void)instance;
                return nullptr;
            }
        };
        return t;
    }

    static CommandType FromFactory(std::string name, Factory factory) {
        CommandType t;
        t._name = std::move(name);
        t._factory = std::move(factory);
        return t;
    }

    explicit operator bool() const { return static_cast<bool>(_factory); }
    const std::string& Name() const { return _name; }
    // Same C++ class (factories from elsewhere compare by name).
    bool operator==(const CommandType& o) const {
        if (_id != std::type_index(typeid(void)) || o._id != std::type_index(typeid(void)))
            return _id == o._id;
        return _name == o._name;
    }

    std::shared_ptr<ICommand> Create() const {
        if (!_factory) throw std::invalid_argument("Value cannot be null. (Parameter 'type')");
        return _factory();
    }

private:
    std::string _name;
    std::type_index _id{typeid(void)};
    Factory _factory;
};

class IController {
public:
    virtual ~IController() = default;
    virtual void RegisterCommand(const std::string& name, CommandType commandType) = 0;
    virtual void RegisterMultiCommand(CommandType commandType, const std::vector<std::string>& names) = 0;
    virtual bool HasCommand(const std::string& name) = 0;
    virtual void RemoveCommand(const std::string& name) = 0;
    virtual void RemoveMultiCommand(const std::vector<std::string>& names) = 0;
    virtual void RegisterViewCommand(IView* view, const std::string& name) = 0;
    virtual void RegisterViewCommand(IView* view, const std::vector<std::string>& names) = 0;
    virtual void RemoveViewCommand(IView* view, const std::string& name) = 0;
    virtual void RemoveViewCommand(IView* view, const std::vector<std::string>& names) = 0;
    virtual void ExecuteCommand(IMessage& message) = 0;
};

class IFacade {
public:
    virtual ~IFacade() = default;
    // The main object (the scene object of the entry component).
    virtual Engine::GameObject* MainObject() const = 0;
    virtual IController& GameController() = 0;
};

}  // namespace Framework::Core
