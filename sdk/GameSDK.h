#pragma once
// Selects, creates and starts the adapter for the build's channel id.
#include <functional>
#include <string>

#include "api/sdk/ISDK.h"

namespace SDK {

class SDKBaseBehaviour;

class GameSDK {
public:
    // The current adapter; null until Init selected one (or once its object is gone).
    static ISDK* SDK();
    static SDKBaseBehaviour* Adapter();

    // Channel 0: returns at once, SDK unchanged. 6 and 8: the channel hub
    // adapter; 7: the PC adapter; any other id creates nothing and leaves SDK
    // empty. An adapter made by an earlier Init is destroyed with its object,
    // so only one adapter answers to its object name. The callback is added as
    // a listener before the adapter's Init.
    static void Init(const SDKListener& callback);
    static void Init(SDKAllCallback callback) { Init(MakeListener(std::move(callback))); }

    // Forgets the current adapter without destroying it (tests).
    static void Reset();

    // The App's channel 7 start-up hook: GameSDK::Init whose "Init" report
    // reaches the App with its result and error text.
};

}  // namespace SDK
