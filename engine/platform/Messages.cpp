/*
 * Hands a text message from any thread to the receiver components of a named object. Send queues a
 * call on the main thread, and Deliver makes that call, turning every failure into a console
 * warning.
 */
#include "engine/platform/Messages.h"

#include <exception>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"

namespace Engine {

void Messages::Send(const std::string& objectName, const std::string& method, const std::string& text) {
    // The strings are captured by value because the call runs after Send has returned and its
    // arguments may be gone.
    MainThread::Post([objectName, method, text] { Deliver(objectName, method, text); });
}

void Messages::Deliver(const std::string& objectName, const std::string& method, const std::string& text) {
    GameObject* go = GameObject::Find(objectName);
    if (!go) {
        Console::LogWarning("message \"" + method + "\" for \"" + objectName + "\": no such object");
        return;
    }
    auto receivers = go->GetComponents<IMessageReceiver>();
    if (receivers.empty()) {
        Console::LogWarning("message \"" + method + "\" for \"" + objectName +
                            "\": the object has no receiver");
        return;
    }
    bool taken = false;
    for (IMessageReceiver* r : receivers) {
        try {
            // The call stands left of `||`, so later receivers still get the message once one has
            // taken it.
            taken = r->ReceiveMessage(method, text) || taken;
        } catch (const std::exception& e) {
            // A throw counts as taken, so "no such method" is not logged on top of the failure.
            taken = true;
            Console::LogWarning("message \"" + method + "\" for \"" + objectName + "\" failed: " + e.what());
        } catch (...) {
            taken = true;
            Console::LogWarning("message \"" + method + "\" for \"" + objectName + "\" failed");
        }
    }
    if (!taken) Console::LogWarning("message \"" + method + "\" for \"" + objectName + "\": no such method");
}

}  // namespace Engine
