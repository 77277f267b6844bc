#pragma once
// The service contract: every manager is an IServer held by the service
// registry (Framework::Core::Services) and found through Global.
namespace Framework::Core {

// Marker of a registered service.
class IServer {
public:
    virtual ~IServer() = default;
};

// Called once by Services::InitAllServices, in registration order.
class IServerInitHandler {
public:
    virtual ~IServerInitHandler() = default;
    virtual void Init() = 0;
};

// Called when the service leaves the registry (RemoveServices, ClearAllServices).
class IServerUninitHandler {
public:
    virtual ~IServerUninitHandler() = default;
    virtual void Uninit() = 0;
};

}  // namespace Framework::Core
