#pragma once
// A registry of engine routines started on a dedicated host object
// "[CoroutineUitlitys]" (made on demand, kept across scene loads), with a
// stop-all for restarts. Main thread.
#include <functional>
#include <map>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"

namespace Framework::Common {

// The routine host: a component with no members of its own.
class CoroutineObject : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(CoroutineObject, "Framework.Common.CoroutineObject");
};

class ICoroutineUitlitys {
public:
    virtual ~ICoroutineUitlitys() = default;
    // The routine numbered `index` while it is alive, else empty; an unknown
    // number throws std::out_of_range.
    virtual Engine::Coroutine Item(int index) = 0;
    virtual Engine::Coroutine Start(Engine::Routine routine) = 0;
    virtual void Stop(const Engine::Coroutine& handle) = 0;
    virtual void StopAll(std::function<void()> callback) = 0;
};

class CoroutineUitlitys : public ICoroutineUitlitys {
public:
    Engine::Coroutine Item(int index) override;
    Engine::Coroutine Start(Engine::Routine routine) override;
    void Stop(const Engine::Coroutine& handle) override;
    void StopAll(std::function<void()> callback) override;

    // The host, made when absent or destroyed.
    CoroutineObject* Obj();
    int NextNumber() const { return _coun; }

private:
    int _coun = 0;
    std::map<int, std::weak_ptr<Engine::detail::CoroutineState>> _coroutines;
    Engine::Ref<CoroutineObject> _object;
};

}  // namespace Framework::Common
