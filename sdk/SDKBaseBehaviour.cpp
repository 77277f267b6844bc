/*
 * Keeps the listener list and delivers each SDK result to it, so that one listener's exception
 * does not stop the others.
 */
#include "sdk/SDKBaseBehaviour.h"

#include <algorithm>
#include <exception>

#include "engine/core/Console.h"

namespace SDK {

// Duplicates are kept: a callback added twice is called twice and needs two removals.
void SDKBaseBehaviour::AddListeener(const SDKListener& callback) {
    if (callback) _onAllCallback.push_back(callback);
}

void SDKBaseBehaviour::RemoveListeener(const SDKListener& callback) {
    if (!callback) return;
    auto it = std::find(_onAllCallback.begin(), _onAllCallback.end(), callback);
    if (it != _onAllCallback.end()) _onAllCallback.erase(it);
}

void SDKBaseBehaviour::ForAllCallback(const std::string& api, const SDKResult& result) {
    // Iterating a copy keeps the loop valid when a listener adds or removes entries during its
    // call.
    const std::vector<SDKListener> snapshot = _onAllCallback;
    for (const SDKListener& listener : snapshot) {
        try {
            (*listener)(api, result);
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        } catch (...) {
            Engine::Console::LogException("unknown error in an SDK listener of \"" + api + "\"");
        }
    }
}

}  // namespace SDK
