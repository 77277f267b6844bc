#pragma once
// The UI entity registry: elements register under string keys while they are
// active, so scripts (a tutorial pointing at a button) find the element that
// currently shows a key. The last registered live, active element wins.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Serialization.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/ui/IDynamicInfinityItem.h"

namespace Framework::UI {

// Keys and lists that leave the registry are kept (up to SPARE_KEYS) for the
// keys that come next, so a recycled list item re-keying its entity every
// time it shows another entry allocates nothing once warm.
class UIEntitys {
public:
    static constexpr std::size_t SPARE_KEYS = 256;

    static Engine::Transform* GetEntity(const std::string& key);
    static bool HasEntity(const std::string& key);
    static void EnableEntity(const std::string& name, Engine::Transform* ui);
    static void DisableEntity(const std::string& key, Engine::Transform* t);
    // Empties the registry and lets go of the kept keys.
    static void Clear();
    static std::size_t KeyCount();
    static std::size_t SpareCount();

private:
    using EntityMap = std::map<std::string, std::vector<Engine::Ref<Engine::Transform>>>;
    static EntityMap& Entitys();
    static std::vector<EntityMap::node_type>& Spare();
    // A key whose list is empty leaves the map; its node is kept when there is room.
    static void Drop(EntityMap::iterator it);
};

class BaseUIEntity : public Core::BaseBehaviour {
public:
    void EnableEntity();
    void DisableEntity();
    const std::string& Key() const { return _key; }
    bool IsRegistered() const { return _isEnable; }
    EMBER_COMPONENT(BaseUIEntity, "Framework.UI.BaseUIEntity");

protected:
    void OnEnable() override { EnableEntity(); }
    void OnDisable() override { DisableEntity(); }
    // A new key: the element leaves its old key whatever its activity and
    // registers under the new one when active.
    void Rekey(std::string key);
    // Rekey with format filled in with value, built in a buffer the element
    // keeps (the old key's), so a re-key allocates nothing once warm.
    void RekeyFormatted(const std::string& format, std::string_view value);
    std::string _key;
    bool _isEnable = false;

private:
    std::string _nextKey;
};

// Formats {0} in `format` with `value`.
std::string FormatKey(const std::string& format, const std::string& value);
// The same into `out`, reusing its buffer.
void FormatKeyInto(std::string& out, std::string_view format, std::string_view value);

class UIEntity : public BaseUIEntity {
public:
    std::string _rawKey;
    EMBER_COMPONENT(UIEntity, "Framework.UI.UIEntity", EMBER_FIELD(_rawKey));

protected:
    void Awake() override { _key = _rawKey; }
};

class NameUIEntity : public BaseUIEntity {
public:
    std::string _rawcommand;
    Engine::Ref<Engine::GameObject> _target;
    EMBER_COMPONENT(NameUIEntity, "Framework.UI.NameUIEntity", EMBER_FIELD(_rawcommand),
                    EMBER_FIELD(_target));

protected:
    void OnEnable() override;
};

class DynamicUIEntityChild : public BaseUIEntity {
public:
    std::string _rawcommand;
    EMBER_COMPONENT(DynamicUIEntityChild, "Framework.UI.DynamicUIEntityChild", EMBER_FIELD(_rawcommand));
    void OnNameChange(const std::string& value) { RekeyFormatted(_rawcommand, value); }
};

class DynamicUIEntity : public BaseUIEntity, public IDynamicInfinityItem {
public:
    std::string _rawcommand;
    std::vector<Engine::Ref<DynamicUIEntityChild>> childs;
    EMBER_COMPONENT(DynamicUIEntity, "Framework.UI.DynamicUIEntity", EMBER_FIELD(_rawcommand),
                    EMBER_FIELD(childs));
    // The list passes the data index plus 1.
    void OnIndexChange(int index) override;
    void OnSelected() override {}
};

class InstanceUIEntity : public BaseUIEntity {
public:
    std::string _rawcommand;
    EMBER_COMPONENT(InstanceUIEntity, "Framework.UI.InstanceUIEntity", EMBER_FIELD(_rawcommand));
    void OnNameChange(const std::string& value) { RekeyFormatted(_rawcommand, value); }
    void OnNameMoveChange(const std::string& value) { RekeyFormatted(_rawcommand, value); }
};

}  // namespace Framework::UI
