#pragma once
// The UI entity registry: elements register under string keys while they are
// active, so scripts (a tutorial pointing at a button) find the element that
// currently shows a key. The last registered live, active element wins.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Serialization.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/ui/IDynamicInfinityItem.h"

namespace Framework::UI {

class UIEntitys {
public:
    static Engine::Transform* GetEntity(const std::string& key);
    static bool HasEntity(const std::string& key);
    static void EnableEntity(const std::string& name, Engine::Transform* ui);
    static void DisableEntity(const std::string& key, Engine::Transform* t);
    static void Clear();
    static std::size_t KeyCount();

private:
    static std::map<std::string, std::vector<Engine::Ref<Engine::Transform>>>& Entitys();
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
    std::string _key;
    bool _isEnable = false;
};

// Formats {0} in `format` with `value`.
std::string FormatKey(const std::string& format, const std::string& value);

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
    void OnNameChange(const std::string& value) { Rekey(FormatKey(_rawcommand, value)); }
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
    void OnNameChange(const std::string& value) { Rekey(FormatKey(_rawcommand, value)); }
    void OnNameMoveChange(const std::string& value) { Rekey(FormatKey(_rawcommand, value)); }
};

}  // namespace Framework::UI
