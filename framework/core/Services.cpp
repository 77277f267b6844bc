/*
 * Keeps the list of registered services and the handles that track whether each is still alive. A
 * handle may own its service, watch it weakly, follow an engine object or hold a bare pointer, and
 * Get hides the difference. Services are initialised in registration order and shut down in
 * reverse, with exceptions logged so that one failure does not stop the rest.
 */
#include "framework/core/Services.h"

#include <exception>

#include "engine/core/Console.h"

namespace Framework::Core {

ServiceHandle ServiceHandle::Owned(std::shared_ptr<IServer> s) {
    ServiceHandle h;
    // Read before the move below, which leaves s empty.
    h._ptr = s.get();
    if (auto obj = dynamic_cast<Engine::Object*>(s.get())) {
        // An engine object handed over with shared ownership still dies with its scene.
        h._object = Engine::Ref<Engine::Object>(obj);
    }
    h._strong = std::move(s);
    h._kind = Kind::Strong;
    return h;
}

// An engine object's destruction can be noticed, but a plain pointer's cannot, so its owner must
// remove such a service before destroying it.
ServiceHandle ServiceHandle::Unowned(IServer* s) {
    ServiceHandle h;
    h._ptr = s;
    if (auto obj = dynamic_cast<Engine::Object*>(s)) {
        h._object = Engine::Ref<Engine::Object>(obj);
        h._kind = Kind::Object;
    } else {
        h._kind = Kind::Raw;
    }
    return h;
}

IServer* ServiceHandle::Get() const {
    switch (_kind) {
        case Kind::None:
            return nullptr;
        case Kind::Strong:
            // Identity() separates a handle that was given an engine object from one that never
            // was; only the former can count as destroyed here.
            if (_object.Identity() && !_object) return nullptr;
            return _ptr;
        case Kind::Weak:
            // Checked first because _ptr dangles once the last owner is gone.
            if (_weak.expired()) return nullptr;
            if (_object.Identity() && !_object) return nullptr;
            return _ptr;
        case Kind::Object:
            return _object ? _ptr : nullptr;
        case Kind::Raw:
            return _ptr;
    }
    return nullptr;
}

// Turns an owning handle into a watching one. The other kinds own nothing and are copied
// unchanged.
ServiceHandle ServiceHandle::Weak() const {
    ServiceHandle h = *this;
    if (_kind == Kind::Strong) {
        h._weak = _strong;
        h._strong.reset();
        h._kind = Kind::Weak;
    }
    return h;
}

std::vector<ServiceHandle>& Services::List() {
    static std::vector<ServiceHandle> services;
    return services;
}

std::vector<IServer*> Services::AllService() {
    std::vector<IServer*> out;
    for (auto& h : List())
        if (auto p = h.Get()) out.push_back(p);
    return out;
}

// The Get() test keeps a dead entry from matching a new object at the same address.
bool Services::Contains(const IServer* service) {
    if (!service) return false;
    for (auto& h : List())
        if (h.Address() == service && h.Get()) return true;
    return false;
}

// Counts dead entries too, so it can exceed the size of AllService().
std::size_t Services::Count() {
    return List().size();
}

// A live duplicate is logged and dropped, and the first registration stays.
void Services::Add(ServiceHandle handle, const std::string& typeName) {
    for (auto& h : List()) {
        if (h.Address() == handle.Address() && h.Get()) {
            Engine::Console::LogError("重复添加服务类:" + typeName);
            return;
        }
    }
    List().push_back(std::move(handle));
}

void Services::InitAllServices() {
    auto& list = List();
    // The size is read again each round, so a service added by another's Init is initialised in
    // the same pass: with two entries, a third added meanwhile is reached at i = 2.
    for (std::size_t i = 0; i < list.size(); ++i) {
        ServiceHandle h = list[i];  // a copy: Init may append and move the list
        auto init = dynamic_cast<IServerInitHandler*>(h.Get());
        if (!init) continue;
        try {
            init->Init();
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        } catch (...) {
            Engine::Console::LogException("unknown error in a service's Init");
        }
    }
}

void Services::RemoveWhere(const std::function<bool(IServer*)>& match) {
    auto& list = List();
    for (std::size_t i = list.size(); i-- > 0;) {
        if (i >= list.size()) continue;  // an Uninit removed entries meanwhile
        // The copy keeps an owned service alive through its own Uninit and the erase below.
        ServiceHandle h = list[i];
        IServer* s = h.Get();
        if (!s || !match(s)) continue;
        if (auto uninit = dynamic_cast<IServerUninitHandler*>(s)) {
            try {
                uninit->Uninit();
            } catch (const std::exception& e) {
                Engine::Console::LogException(e);
            } catch (...) {
                Engine::Console::LogException("unknown error in a service's Uninit");
            }
        }
        // Find it again: the Uninit may have changed the list.
        for (std::size_t j = list.size(); j-- > 0;) {
            if (list[j].Address() == h.Address()) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                break;
            }
        }
        // Releases the copy first, so a service with no other owner is already destroyed when the
        // collector runs.
        h = ServiceHandle();
        GC::Collect();
    }
}

// Entries stay listed while the Uninit calls run, so services can still find one another during
// shutdown.
void Services::ClearAllServices() {
    auto& list = List();
    for (std::size_t i = list.size(); i-- > 0;) {
        if (i >= list.size()) continue;
        ServiceHandle h = list[i];
        if (auto uninit = dynamic_cast<IServerUninitHandler*>(h.Get())) {
            try {
                uninit->Uninit();
            } catch (const std::exception& e) {
                Engine::Console::LogException(e);
            } catch (...) {
                Engine::Console::LogException("unknown error in a service's Uninit");
            }
        }
    }
    std::vector<ServiceHandle> dropped;
    // Empties the registry before destruction starts, so a destructor that queries it does not
    // meet a half-cleared list.
    dropped.swap(list);
    dropped.clear();  // owned services are destroyed here, after every Uninit ran
}

namespace {
std::function<void()>& Collector() {
    static std::function<void()> c;
    return c;
}
}  // namespace

// Does nothing until SetCollector has supplied a function; an empty one turns it off again.
void GC::Collect() {
    if (auto& c = Collector()) {
        try {
            c();
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        }
    }
}

void GC::SetCollector(std::function<void()> collector) {
    Collector() = std::move(collector);
}

}  // namespace Framework::Core
