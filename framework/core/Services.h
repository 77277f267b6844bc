#pragma once
// The ordered service registry. Main thread only, no locks.
//
// Plain services are held (shared ownership); component services are held by
// their scene object and read as gone once it is destroyed, so the registry
// never hands out a dangling component.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/core/IServer.h"
#include "api/core/TypeName.h"
#include "engine/core/Object.h"

namespace Framework::Core {

// A registry entry, or a cached handle to one: empty once the service is gone.
class ServiceHandle {
public:
    ServiceHandle() = default;
    static ServiceHandle Owned(std::shared_ptr<IServer> s);
    static ServiceHandle Unowned(IServer* s);

    IServer* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    // The address even when gone (identity only).
    IServer* Address() const { return _ptr; }
    // A weak copy for caches: does not keep an owned service alive.
    ServiceHandle Weak() const;

private:
    IServer* _ptr = nullptr;
    std::shared_ptr<IServer> _strong;
    std::weak_ptr<IServer> _weak;
    Engine::Ref<Engine::Object> _object;
    enum class Kind { None, Strong, Weak, Object, Raw } _kind = Kind::None;
};

class Services {
public:
    // Live services in registration order.
    static std::vector<IServer*> AllService();
    static std::size_t Count();
    // Whether `service` is registered and alive; allocates nothing.
    static bool Contains(const IServer* service);

    // Appends a service the registry shares ownership of. The same object twice
    // logs "重复添加服务类:<type>" and leaves one entry; the service is returned.
    template <typename T>
    static std::shared_ptr<T> AddService(std::shared_ptr<T> service) {
        if (!service) return service;
        Add(ServiceHandle::Owned(std::static_pointer_cast<IServer>(service)),
            DemangledName(typeid(*service)));
        return service;
    }
    // Appends a service owned elsewhere: a component (tracked by its scene object)
    // or an object that outlives its registration.
    template <typename T>
    static T* AddService(T* service) {
        if (!service) return service;
        Add(ServiceHandle::Unowned(static_cast<IServer*>(service)), DemangledName(typeid(*service)));
        return service;
    }

    // The first live service, in registration order, that is a T; nullptr if none.
    template <typename T>
    static T* GetService() {
        for (auto& h : List())
            if (auto p = dynamic_cast<T*>(h.Get())) return p;
        return nullptr;
    }
    template <typename T>
    static ServiceHandle GetServiceHandle() {
        for (auto& h : List())
            if (dynamic_cast<T*>(h.Get())) return h.Weak();
        return {};
    }

    // From last to first: every T gets Uninit (when it has the hook), is removed,
    // then a full collection runs. An Uninit that throws is logged; removal goes on.
    template <typename T>
    static void RemoveServices() {
        RemoveWhere([](IServer* s) { return dynamic_cast<T*>(s) != nullptr; });
    }

    // From first to last, re-reading the count each step: Init on every service
    // with the hook. An Init that throws is logged and the walk goes on.
    static void InitAllServices();
    // From last to first: Uninit on every service with the hook (errors logged,
    // the walk goes on); then the registry is emptied.
    static void ClearAllServices();

private:
    static std::vector<ServiceHandle>& List();
    static void Add(ServiceHandle handle, const std::string& typeName);
    static void RemoveWhere(const std::function<bool(IServer*)>& match);
};

// "A full garbage collection": the Lua host installs its collector; without one
// there is nothing to collect (C++ destruction is deterministic).
class GC {
public:
    static void Collect();
    static void SetCollector(std::function<void()> collector);
};

}  // namespace Framework::Core
