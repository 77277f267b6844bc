#pragma once
// The seam through which framework code asks the player a question or tells
// them of an error that stops the game, before (and without) the UI subsystem.
// The UI installs a presenter that opens a real dialog box; until then the
// default presenter writes the dialog to the console and presses nothing.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Event.h"

namespace Framework::UI {

struct DialogButton {
    std::string title;              // empty: the box's default caption
    std::function<void()> onClick;  // empty: the button only closes the box
};

struct DialogRequest {
    std::string title;
    std::string text;
    std::vector<DialogButton> buttons;
};

class IDialogPresenter {
public:
    virtual ~IDialogPresenter() = default;
    virtual void Present(const DialogRequest& request) = 0;
    // Whether a request now reaches someone who can press its buttons.
    virtual bool CanPresent() const { return true; }
};

// Writes "[Dialog] title: text" as a console warning; no button is pressed.
class ConsoleDialogPresenter : public IDialogPresenter {
public:
    void Present(const DialogRequest& request) override {
        Engine::Console::LogWarning("[Dialog] " + request.title + ": " + request.text);
    }
};

class DialogPresenter {
public:
    // Main thread. OnShown observers see every request before the presenter does.
    static void Show(const DialogRequest& request) {
        OnShown().Invoke(request);
        std::shared_ptr<IDialogPresenter> presenter = Slot();
        if (presenter) {
            presenter->Present(request);
        } else {
            ConsoleDialogPresenter().Present(request);
        }
    }
    // One button.
    static void Show(std::string title, std::string text, std::string caption,
                     std::function<void()> onClick) {
        DialogRequest request{std::move(title), std::move(text), {}};
        request.buttons.push_back(DialogButton{std::move(caption), std::move(onClick)});
        Show(request);
    }

    // A dialog after which the game cannot go on (its button quits): shown as
    // above, after the OnFatalShown observers (a headless run fails on it).
    static void ShowFatal(std::string title, std::string text, std::string caption,
                          std::function<void()> onClick) {
        DialogRequest request{std::move(title), std::move(text), {}};
        request.buttons.push_back(DialogButton{std::move(caption), std::move(onClick)});
        OnFatalShown().Invoke(request);
        Show(request);
    }
    static Engine::Event<const DialogRequest&>& OnFatalShown() {
        static Engine::Event<const DialogRequest&> shown;
        return shown;
    }

    // nullptr restores the console presenter.
    static void SetPresenter(std::shared_ptr<IDialogPresenter> presenter) { Slot() = std::move(presenter); }
    static std::shared_ptr<IDialogPresenter> Presenter() { return Slot(); }
    static Engine::Event<const DialogRequest&>& OnShown() {
        static Engine::Event<const DialogRequest&> shown;
        return shown;
    }

private:
    static std::shared_ptr<IDialogPresenter>& Slot() {
        static std::shared_ptr<IDialogPresenter> presenter;
        return presenter;
    }
};

}  // namespace Framework::UI
