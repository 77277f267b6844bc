#include "framework/ui/UIEntitys.h"

#include "engine/core/GameObject.h"

namespace Framework::UI {

std::map<std::string, std::vector<Engine::Ref<Engine::Transform>>>& UIEntitys::Entitys() {
    static std::map<std::string, std::vector<Engine::Ref<Engine::Transform>>> map;
    return map;
}

Engine::Transform* UIEntitys::GetEntity(const std::string& key) {
    auto& map = Entitys();
    auto it = map.find(key);
    if (it == map.end()) return nullptr;
    auto& list = it->second;
    Engine::Transform* found = nullptr;
    while (!list.empty()) {
        Engine::Transform* t = list.back().Get();
        if (t && t->GetGameObject()->ActiveInHierarchy()) {
            found = t;
            break;
        }
        list.pop_back();
    }
    if (list.empty()) map.erase(it);
    return found;
}

bool UIEntitys::HasEntity(const std::string& key) {
    auto& map = Entitys();
    auto it = map.find(key);
    if (it == map.end()) return false;
    if (it->second.empty()) {
        map.erase(it);
        return false;
    }
    return true;
}

void UIEntitys::EnableEntity(const std::string& name, Engine::Transform* ui) {
    if (!ui || !ui->GetGameObject()->ActiveInHierarchy()) return;
    Entitys()[name].emplace_back(ui);
}

void UIEntitys::DisableEntity(const std::string& key, Engine::Transform* t) {
    auto& map = Entitys();
    auto it = map.find(key);
    if (it == map.end()) return;
    auto& list = it->second;
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] && list[i].Get() == t) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (list.empty()) map.erase(it);
}

void UIEntitys::Clear() {
    Entitys().clear();
}

std::size_t UIEntitys::KeyCount() {
    return Entitys().size();
}

std::string FormatKey(const std::string& format, const std::string& value) {
    std::string out = format;
    for (std::size_t pos = out.find("{0}"); pos != std::string::npos;
         pos = out.find("{0}", pos + value.size()))
        out.replace(pos, 3, value);
    return out;
}

void BaseUIEntity::EnableEntity() {
    if (_key.empty() || _isEnable || !GetGameObject()->ActiveInHierarchy()) return;
    _isEnable = true;
    UIEntitys::EnableEntity(_key, GetTransform());
}

void BaseUIEntity::DisableEntity() {
    if (_key.empty() || !_isEnable) return;
    if (GetGameObject()->ActiveInHierarchy() && Enabled()) return;
    // Every object up the chain still active and the component enabled: the
    // element is being destroyed, and its entry waits for GetEntity to drop it.
    bool chainActive = Enabled();
    for (Engine::Transform* t = GetTransform(); t && chainActive; t = t->Parent())
        chainActive = t->GetGameObject()->ActiveSelf();
    if (chainActive) return;
    _isEnable = false;
    UIEntitys::DisableEntity(_key, GetTransform());
}

void BaseUIEntity::Rekey(std::string key) {
    if (_isEnable) UIEntitys::DisableEntity(_key, GetTransform());
    _isEnable = false;
    _key = std::move(key);
    EnableEntity();
}

void NameUIEntity::OnEnable() {
    if (_target) _key = FormatKey(_rawcommand, _target->Name());
    EnableEntity();
}

void DynamicUIEntity::OnIndexChange(int index) {
    std::string value = std::to_string(index);
    Rekey(FormatKey(_rawcommand, value));
    for (auto& child : childs)
        if (child) child->OnNameChange(value);
}

}  // namespace Framework::UI
