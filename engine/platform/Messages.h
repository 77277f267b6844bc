#pragma once
// Engine messages to a named object: any thread sends (object name, method,
// text); the main thread delivers them, in the order sent, to the receiver
// component of the active object found by that name. A plug-in's native side
// answers its engine-side listener this way.
#include <string>

namespace Engine {

// A component that takes messages by method name. Returns false for a method
// it does not know (the sender gets a warning on the console).
class IMessageReceiver {
public:
    virtual ~IMessageReceiver() = default;
    virtual bool ReceiveMessage(const std::string& method, const std::string& text) = 0;
};

class Messages {
public:
    // Any thread. Delivered in a later main-thread drain; an unknown object, an
    // object without a receiver or an unknown method gives a console warning,
    // and an error thrown by the receiver is logged: none reaches the sender.
    static void Send(const std::string& objectName, const std::string& method, const std::string& text);
    // Main thread: delivers at once (what a drained Send does).
    static void Deliver(const std::string& objectName, const std::string& method, const std::string& text);
};

}  // namespace Engine
