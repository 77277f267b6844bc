#pragma once
// The aggregation plug-in's stand-in: answers as the platform would, from its
// own worker thread a few frames after each call, with engine messages to the
// listener object. What it answers comes from a small JSON script:
//
//   { "delayFrames": 2,
//     "init":   { "ok": true }                      or { "ok": false, "error": "..." },
//     "login":  { "ok": true, "uid": "1001", "userName": "u", "token": "t" }
//                                                   or { "ok": false, "error": "..." },
//     "logout": { "ok": true },
//     "pay":    [ "ok", "failed", "cancelled" ],     one per payment, the last repeats
//     "hasExitDialog": false,
//     "exit":   { "confirm": true },
//     "events": [ { "afterFrames": 10, "callback": "onSwitchAccountSuccess",
//                   "body": { "uid": "2002", "token": "t2" } } ] }
//
// "events" are sent unasked, counted from the successful init; a "body" given
// as a JSON text is sent as it stands (malformed bodies included). Every call
// is recorded, with the role and order records it carried.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/channelhub/ChannelHubPlugin.h"

namespace SDK::ChannelHub {

struct PluginCall {
    int order = 0;  // 1, 2, ... in call order
    std::string name;
    std::optional<GameRoleInfo> role;
    std::optional<OrderInfo> orderInfo;
};

class FakeChannelHub : public IChannelHubPlugin {
public:
    // Throws std::runtime_error naming what is wrong with the script.
    explicit FakeChannelHub(const std::string& scriptJson = "{}");
    // Throws as the constructor would, without starting anything.
    static void CheckScript(const std::string& scriptJson);
    ~FakeChannelHub() override;

    void SetListener(const std::string& objectName) override;
    void InitSDK() override;
    void Login() override;
    void Logout() override;
    void Pay(const OrderInfo& order, const GameRoleInfo& role) override;
    void CreateRole(const GameRoleInfo& role) override;
    void EnterGame(const GameRoleInfo& role) override;
    void UpdateRole(const GameRoleInfo& role) override;
    bool IsChannelHasExitDialog() override;
    void Exit() override;
    void ExitGame() override;

    std::vector<PluginCall> Calls() const;
    // Answers scheduled but not yet sent.
    std::size_t PendingAnswers() const;

    struct State;

private:
    void Record(PluginCall call);
    void Answer(int afterFrames, std::string method, std::string body);
    std::shared_ptr<State> _state;
};

}  // namespace SDK::ChannelHub
