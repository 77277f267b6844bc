/*
 * Picks the channel adapter for the build's channel id, puts it on a new game object and holds the
 * one reference that SDK and Adapter read. Init works in a fixed order: retire the previous
 * adapter, create the next, store it, add the listener, start it.
 */
#include "sdk/GameSDK.h"

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "framework/config/AppConst.h"
#include "sdk/SDKBaseBehaviour.h"
#include "sdk/channelhub/ChannelHubSDK.h"
#include "sdk/quillmere/QuillmereGameSDK.h"

namespace SDK {

namespace {
Engine::Ref<SDKBaseBehaviour>& Current() {
    static Engine::Ref<SDKBaseBehaviour> current;
    return current;
}
}  // namespace

SDKBaseBehaviour* GameSDK::Adapter() {
    return Current().Get();
}

ISDK* GameSDK::SDK() {
    return Adapter();
}

void GameSDK::Reset() {
    Current().Reset();
}

void GameSDK::Init(const SDKListener& callback) {
    using Agency = Framework::Core::AppConst::GameAgencyType;
    const int id = Framework::Core::AppConst::GameAgencyId;
    if (id == Agency::TARVO_ID) return;
    if (SDKBaseBehaviour* old = Current().Get()) {
        // Renamed first: the replacement takes the name in this frame, while
        // the old object is only freed at the end of it.
        old->GetGameObject()->SetName(old->GetGameObject()->Name() + " (replaced)");
        Engine::Object::Destroy(old->GetGameObject());
    }
    // Cleared before the channel is chosen, so the branch for an unsupported id returns with no
    // adapter left behind.
    Current().Reset();
    SDKBaseBehaviour* adapter = nullptr;
    if (id == Agency::QUILLMERE_ID || id == Agency::QUILLMERE_ZHANZHANG_ID) {
        adapter = Engine::GameObject::Create()->AddComponent<ChannelHub::ChannelHubSDK>();
    } else if (id == Agency::QUILLMERE_PC_ID) {
        adapter = Engine::GameObject::Create()->AddComponent<QuillmereGame::QuillmereGameSDK>();
    } else {
        Engine::Console::LogWarning("GameSDK.Init: no channel SDK for channel " + std::to_string(id));
        return;
    }
    // Stored before the adapter's own Init, so a listener called during that start already finds
    // this adapter through SDK().
    Current() = Engine::Ref<SDKBaseBehaviour>(adapter);
    adapter->AddListeener(callback);
    adapter->Init();
}

}  // namespace SDK
