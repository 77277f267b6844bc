#pragma once
// The demo's look at the asset path: `--load-prefab NAME` instantiates a
// template through the asset manager once the game phase has begun (so after
// the update phase downloaded the bundles) and logs what came out: the bundle
// it came from, every object with its components, and the assets the
// DemoAssetView components of the template refer to.
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Serialization.h"

namespace Emberstride {

// Holds the kinds of asset references a template can make.
class DemoAssetView : public Engine::MonoBehaviour {
public:
    std::string caption;
    std::shared_ptr<Engine::Sprite> icon;
    std::shared_ptr<Engine::Texture2D> background;
    std::shared_ptr<Engine::Material> material;
    std::shared_ptr<Engine::TextAsset> text;
    EMBER_COMPONENT(DemoAssetView, "Emberstride.DemoAssetView", EMBER_FIELD(caption), EMBER_FIELD(icon),
                    EMBER_FIELD(background), EMBER_FIELD(material), EMBER_FIELD(text));

    // "icon gold 16x16 (atlas common), ..." for the references that are set.
    std::string Describe() const;
};

// Instantiates prefabs/{name}.prefab and logs it; false (logged) when it fails.
bool LoadDemoTemplate(const std::string& name);

}  // namespace Emberstride
