/*
 * Keeps a registry from string keys to transforms, through which an active UI element is found by
 * name. Components enter it through BaseUIEntity::EnableEntity and leave through DisableEntity,
 * and _isEnable records whether they are in. Several transforms may share a key; the latest active
 * one answers. The map and the spare nodes are static and so shared by all callers. A key whose
 * list runs empty is taken out, and its node may be kept for the next new key.
 */
#include "framework/ui/UIEntitys.h"

#include "engine/core/GameObject.h"

namespace Framework::UI {

UIEntitys::EntityMap& UIEntitys::Entitys() {
    static EntityMap map;
    return map;
}

// Reserved up front, so adding a node in Drop does not reallocate as long as the SPARE_KEYS limit
// holds.
std::vector<UIEntitys::EntityMap::node_type>& UIEntitys::Spare() {
    static std::vector<EntityMap::node_type> spare = [] {
        std::vector<EntityMap::node_type> v;
        v.reserve(SPARE_KEYS);
        return v;
    }();
    return spare;
}

// The iterator is no longer valid after this, so callers make it their last use of the entry.
void UIEntitys::Drop(EntityMap::iterator it) {
    auto& spare = Spare();
    if (spare.size() >= SPARE_KEYS) {
        Entitys().erase(it);
        return;
    }
    EntityMap::node_type node = Entitys().extract(it);
    // The list lets go of its references but keeps its room.
    node.mapped().clear();
    spare.push_back(std::move(node));
}

// Searches from the newest entry back and removes dead or inactive ones on the way, so a lookup
// changes the registry. For entries A, B with B inactive, B is dropped and A is returned but stays
// listed.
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
    if (list.empty()) Drop(it);
    return found;
}

// True means that something is listed, not that it is alive or active: GetEntity may still return
// null for the same key.
bool UIEntitys::HasEntity(const std::string& key) {
    auto& map = Entitys();
    auto it = map.find(key);
    if (it == map.end()) return false;
    if (it->second.empty()) {
        Drop(it);
        return false;
    }
    return true;
}

void UIEntitys::EnableEntity(const std::string& name, Engine::Transform* ui) {
    if (!ui || !ui->GetGameObject()->ActiveInHierarchy()) return;
    auto& map = Entitys();
    auto it = map.find(name);
    if (it == map.end()) {
        auto& spare = Spare();
        if (spare.empty()) {
            it = map.emplace(name, EntityMap::mapped_type{}).first;
        } else {
            // A spare node brings its key buffer and the list's room along, which saves allocating
            // them again.
            EntityMap::node_type node = std::move(spare.back());
            spare.pop_back();
            node.key() = name;  // into the kept key's buffer
            it = map.insert(std::move(node)).position;
        }
    }
    it->second.emplace_back(ui);
}

void UIEntitys::DisableEntity(const std::string& key, Engine::Transform* t) {
    auto& map = Entitys();
    auto it = map.find(key);
    if (it == map.end()) return;
    auto& list = it->second;
    // Removes only the newest match, so a transform listed twice under a key needs two calls.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] && list[i].Get() == t) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (list.empty()) Drop(it);
}

void UIEntitys::Clear() {
    Entitys().clear();
    Spare().clear();
}

std::size_t UIEntitys::KeyCount() {
    return Entitys().size();
}

std::size_t UIEntitys::SpareCount() {
    return Spare().size();
}

std::string FormatKey(const std::string& format, const std::string& value) {
    std::string out;
    FormatKeyInto(out, format, value);
    return out;
}

// Replaces each {0}: "item_{0}" with "5" gives "item_5". Inserted text is not searched again.
// Neither view may point into out, which is cleared first.
void FormatKeyInto(std::string& out, std::string_view format, std::string_view value) {
    out.clear();
    for (std::size_t from = 0;;) {
        std::size_t pos = format.find("{0}", from);
        if (pos == std::string_view::npos) {
            out.append(format.substr(from));
            return;
        }
        out.append(format.substr(from, pos - from));
        out.append(value);
        from = pos + 3;
    }
}

// The flag keeps a component from being listed twice. With an empty key or an inactive object
// nothing is recorded, so a later call can still register it.
void BaseUIEntity::EnableEntity() {
    if (_key.empty() || _isEnable || !GetGameObject()->ActiveInHierarchy()) return;
    _isEnable = true;
    UIEntitys::EnableEntity(_key, GetTransform());
}

void BaseUIEntity::DisableEntity() {
    if (_key.empty() || !_isEnable) return;
    // Nothing was switched off, so the entry stays.
    if (GetGameObject()->ActiveInHierarchy() && Enabled()) return;
    // Every object up the chain still active and the component enabled: the
    // element is being destroyed, and its entry waits for GetEntity to drop it.
    bool chainActive = Enabled();
    // A parent that is switched off ends the walk with false, and the entry is removed below.
    for (Engine::Transform* t = GetTransform(); t && chainActive; t = t->Parent())
        chainActive = t->GetGameObject()->ActiveSelf();
    if (chainActive) return;
    _isEnable = false;
    UIEntitys::DisableEntity(_key, GetTransform());
}

// The old entry has to go while _key still holds its name. Clearing the flag then lets
// EnableEntity register again instead of returning early.
void BaseUIEntity::Rekey(std::string key) {
    if (_isEnable) UIEntitys::DisableEntity(_key, GetTransform());
    _isEnable = false;
    _key = std::move(key);
    EnableEntity();
}

void BaseUIEntity::RekeyFormatted(const std::string& format, std::string_view value) {
    FormatKeyInto(_nextKey, format, value);
    if (_isEnable) UIEntitys::DisableEntity(_key, GetTransform());
    _isEnable = false;
    // The old key's buffer becomes the next one's.
    _key.swap(_nextKey);
    EnableEntity();
}

// The key is built before registering; without a target the present _key is used.
void NameUIEntity::OnEnable() {
    if (_target) _key = FormatKey(_rawcommand, _target->Name());
    EnableEntity();
}

void DynamicUIEntity::OnIndexChange(int index) {
    // Short enough for the string's own room: no allocation.
    const std::string value = std::to_string(index);
    // With "cell_{0}" and index 3 the element moves to "cell_3", and the children receive the bare
    // "3" to build their own names.
    RekeyFormatted(_rawcommand, value);
    for (auto& child : childs)
        if (child) child->OnNameChange(value);
}

}  // namespace Framework::UI
