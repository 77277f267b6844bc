/*
 * Keeps one process-wide table from tag to weakly held atlas, and turns a missed lookup into an
 * event that a subscriber can answer. RequestAtlas tries Find first, then raises the event with a
 * callback that feeds Register, which stores the entry and notifies its own listeners. The table,
 * both events and the request counter live in one function-local static without a lock.
 */
#include "engine/assets/SpriteAtlasManager.h"

#include <map>

namespace Engine {

namespace {
struct AtlasState {
    Event<const std::string&, const SpriteAtlasManager::AtlasCallback&> requested;
    Event<const std::shared_ptr<SpriteAtlas>&> registered;
    // The transparent comparator lets Find search by string_view without building a std::string.
    std::map<std::string, std::weak_ptr<SpriteAtlas>, std::less<>> atlases;
    std::size_t requests = 0;
};
AtlasState& S() {
    static AtlasState s;
    return s;
}
}  // namespace

Event<const std::string&, const SpriteAtlasManager::AtlasCallback&>& SpriteAtlasManager::atlasRequested() {
    return S().requested;
}

Event<const std::shared_ptr<SpriteAtlas>&>& SpriteAtlasManager::atlasRegistered() {
    return S().registered;
}

void SpriteAtlasManager::Register(const std::shared_ptr<SpriteAtlas>& atlas) {
    if (!atlas) return;
    S().atlases[atlas->Tag()] = atlas;
    S().registered.Invoke(atlas);
}

std::shared_ptr<SpriteAtlas> SpriteAtlasManager::Find(std::string_view tag) {
    auto& m = S().atlases;
    auto it = m.find(tag);
    if (it == m.end()) return nullptr;
    auto atlas = it->second.lock();
    // A dead or destroyed entry is dropped by the lookup that meets it, so RequestAtlas sees a
    // miss and asks again.
    if (!atlas || atlas->IsDestroyed()) {
        m.erase(it);
        return nullptr;
    }
    return atlas;
}

std::shared_ptr<SpriteAtlas> SpriteAtlasManager::RequestAtlas(const std::string& tag) {
    if (auto atlas = Find(tag)) return atlas;
    ++S().requests;
    // The answer may come at once (it is returned, and held until then) or
    // later; either way the callback registers the atlas.
    auto answered = std::make_shared<std::shared_ptr<SpriteAtlas>>();
    // Held weakly so that a callback kept for later does not keep the slot alive; a late answer
    // then skips the slot and only registers.
    std::weak_ptr<std::shared_ptr<SpriteAtlas>> slot = answered;
    AtlasCallback callback = [slot](std::shared_ptr<SpriteAtlas> a) {
        if (!a) return;
        if (auto s = slot.lock()) *s = a;
        Register(a);
    };
    S().requested.Invoke(tag, callback);
    if (*answered) return *answered;
    // Covers a subscriber that called Register itself instead of using the callback.
    return Find(tag);
}

std::shared_ptr<Sprite> SpriteAtlasManager::GetSprite(const std::string& tag, std::string_view spriteName) {
    auto atlas = RequestAtlas(tag);
    return atlas ? atlas->GetSprite(spriteName) : nullptr;
}

std::size_t SpriteAtlasManager::RequestCount() {
    return S().requests;
}

void SpriteAtlasManager::Reset() {
    auto& s = S();
    s.atlases.clear();
    s.requested.Clear();
    s.registered.Clear();
    s.requests = 0;
}

}  // namespace Engine
