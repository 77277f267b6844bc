#pragma once
// Sprite atlases by tag. When something needs an atlas that is not loaded (a
// template naming a sprite of an atlas, a call to GetSprite), the engine raises
// atlasRequested with the tag and a callback; whoever answers loads the atlas
// and hands it to the callback, which registers it. Loading an atlas out of a
// bundle registers it too; every registration raises atlasRegistered.
//
// Registered atlases are held weakly: an atlas nobody holds any more is gone.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Event.h"

namespace Engine {

class SpriteAtlasManager {
public:
    using AtlasCallback = std::function<void(std::shared_ptr<SpriteAtlas>)>;

    static Event<const std::string&, const AtlasCallback&>& atlasRequested();
    static Event<const std::shared_ptr<SpriteAtlas>&>& atlasRegistered();

    // Remembers the atlas under its tag (replacing an older one) and raises
    // atlasRegistered. Nullptr is ignored.
    static void Register(const std::shared_ptr<SpriteAtlas>& atlas);
    // The registered atlas of that tag while it is alive, or nullptr.
    static std::shared_ptr<SpriteAtlas> Find(std::string_view tag);
    // Find(), else raises atlasRequested and returns what the answer registered
    // (nullptr when nobody answered before returning).
    static std::shared_ptr<SpriteAtlas> RequestAtlas(const std::string& tag);
    // The sprite of that name out of the atlas of that tag (requested when needed).
    static std::shared_ptr<Sprite> GetSprite(const std::string& tag, std::string_view spriteName);

    // How many requests were raised (for diagnostics and tests).
    static std::size_t RequestCount();
    // Forgets registrations and subscribers.
    static void Reset();
};

}  // namespace Engine
