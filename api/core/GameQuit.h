#pragma once
// "Quit the game" for the layers below the app: the app installs its exit flow
// (the channel's exit, or the engine's quit); until then the engine quits.
#include <functional>
#include <utility>

#include "engine/core/Application.h"

namespace Framework::Core {

class GameQuit {
public:
    using Handler = std::function<void()>;

    static void SetHandler(Handler handler) { Slot() = std::move(handler); }
    // Main thread.
    static void Request() {
        if (Handler& handler = Slot()) {
            Handler copy = handler;
            copy();
        } else {
            Engine::Application::Quit(0);
        }
    }

private:
    static Handler& Slot() {
        static Handler handler;
        return handler;
    }
};

}  // namespace Framework::Core
