#pragma once
// Messages, commands and the controller behind the facade.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/core/IFacade.h"

namespace Framework::Core {

class Message : public IMessage {
public:
    explicit Message(std::string name) : _name(std::move(name)) {}
    Message(std::string name, std::any body) : _name(std::move(name)), _body(std::move(body)) {}
    Message(std::string name, std::any body, std::optional<std::string> type)
        : _name(std::move(name)), _type(std::move(type)), _body(std::move(body)) {}
    static std::shared_ptr<Message> Get(std::string name, std::any body = {},
                                        std::optional<std::string> type = {}) {
        return std::make_shared<Message>(std::move(name), std::move(body), std::move(type));
    }

    const std::string& Name() const override { return _name; }
    const std::any& Body() const override { return _body; }
    void SetBody(std::any body) override { _body = std::move(body); }
    const std::optional<std::string>& Type() const override { return _type; }
    void SetType(std::optional<std::string> type) override { _type = std::move(type); }
    // "Notification Name: <name>\nBody:<body or null>\nType:<type or null>"
    std::string ToString() const override;

    // Text form of a body: strings and numbers as written, other types by name.
    static std::string BodyText(const std::any& body);

protected:
    std::string _name;
    std::optional<std::string> _type;
    std::any _body;
};

class ControllerCommand : public ICommand {
public:
    void Execute(IMessage& message) override { DoExecute(message); }

protected:
    virtual void DoExecute(IMessage& /*message*/) {}
};

// Any thread: the maps are guarded by one lock; commands and views run on the
// calling thread after it is released, so handlers may (un)register freely.
class Controller : public IController {
public:
    void RegisterCommand(const std::string& name, CommandType commandType) override;
    void RegisterMultiCommand(CommandType commandType, const std::vector<std::string>& names) override;
    bool HasCommand(const std::string& name) override;
    void RemoveCommand(const std::string& name) override;
    void RemoveMultiCommand(const std::vector<std::string>& names) override;
    void RegisterViewCommand(IView* view, const std::string& name) override;
    void RegisterViewCommand(IView* view, const std::vector<std::string>& names) override;
    void RemoveViewCommand(IView* view, const std::string& name) override;
    void RemoveViewCommand(IView* view, const std::vector<std::string>& names) override;
    void ExecuteCommand(IMessage& message) override;

    // Inspection: whether the view has an entry, and its names in order.
    bool HasView(const IView* view);
    std::vector<std::string> ViewCommands(const IView* view);

private:
    struct ViewEntry {
        IView* view;
        std::weak_ptr<const void> life;
        std::vector<std::string> names;
    };
    ViewEntry* FindView(const IView* view);  // under the lock; a dead entry is dropped first

    std::mutex _syncRoot;
    std::vector<std::pair<std::string, CommandType>> _commandMap;  // insertion order
    std::vector<ViewEntry> _viewCommandMap;                        // insertion order
};

class Facade : public IFacade {
public:
    explicit Facade(Engine::GameObject* mainObject) : _mainObject(mainObject) {}
    Engine::GameObject* MainObject() const override { return _mainObject; }
    IController& GameController() override { return _controller; }

private:
    Engine::GameObject* _mainObject;
    Controller _controller;
};

}  // namespace Framework::Core
