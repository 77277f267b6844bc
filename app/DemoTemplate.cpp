/*
 * Instantiates one named template and writes a single log entry telling what came out of it.
 * LoadDemoTemplate works out which bundle the prefab belongs to, loads the prefab through the
 * asset manager, then has Walk go down the object tree and build one text line per object. Where
 * an object carries a DemoAssetView, Walk appends its Describe text, so asset references appear
 * beside the object that holds them. The bundle lookup only feeds the log text; the load does not
 * use its result.
 */
#include "app/DemoTemplate.h"

#include "api/asset/IAssetBundleManager.h"
#include "api/asset/IAssetManager.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "framework/asset/AssetBundleUtility.h"
#include "framework/asset/AssetLoaderHelper.h"
#include "framework/core/Global.h"
#include "framework/records/ABFileInfo.h"

namespace Emberstride {

namespace {
std::string Size(const Engine::Texture2D& t) {
    return std::to_string(t.Width()) + "x" + std::to_string(t.Height());
}

// Cuts at the first line break, so a text asset of several lines does not break up the
// one-line-per-object layout of the log.
std::string FirstLine(const std::string& text) {
    auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// Goes depth first, a parent before its children. The count and the text are shared by reference
// through the recursion, and a child's path is its parent's plus "/" and its own name: root A with
// child B gives "A" and then "A/B".
void Walk(const Engine::GameObject* go, const std::string& path, int& count, std::string& out) {
    ++count;
    std::string line = "  " + path + " [";
    bool first = true;
    for (const auto& c : go->Components()) {
        const auto* entry = Engine::ComponentRegistry::Find(*c);
        line += (first ? "" : ", ") + (entry ? entry->name : std::string("?"));
        first = false;
    }
    line += "]";
    if (auto* view = go->GetComponent<DemoAssetView>()) {
        std::string d = view->Describe();
        if (!d.empty()) line += " " + d;
    }
    out += "\n" + line;
    for (Engine::Transform* child : go->GetTransform()->Children())
        Walk(child->GetGameObject(), path + "/" + child->GetGameObject()->Name(), count, out);
}
}  // namespace

std::string DemoAssetView::Describe() const {
    std::string out;
    // Puts the comma before a part, not after it, so references that are not set leave no stray
    // separators.
    auto add = [&](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    if (icon) {
        add("icon " + icon->Name() + " " + std::to_string(static_cast<int>(icon->GetRect().width)) + "x" +
            std::to_string(static_cast<int>(icon->GetRect().height)) +
            (icon->AtlasTag().empty() ? "" : " (atlas " + icon->AtlasTag() + ")"));
    }
    if (background) add("texture " + background->Name() + " " + Size(*background));
    if (material) {
        auto tex = material->GetTexture("_MainTex");
        add("material " + material->Name() + " (" + material->Shader() +
            (tex ? ", _MainTex " + tex->Name() + " " + Size(*tex) : std::string()) + ")");
    }
    if (text) add("text \"" + FirstLine(text->Text()) + "\"");
    return out;
}

bool LoadDemoTemplate(const std::string& name) {
    using namespace Framework;
    auto* assets = Core::Global::AssetManager();
    if (!assets) {
        Engine::Console::LogWarning("emberstride: no asset manager in this build; --load-prefab " + name +
                                    " skipped");
        return false;
    }
    const std::string full = Asset::AssetLoaderHelper::GetAssetFullPath(assets->GetPrefabPath(name));
    std::string where;
    if (auto* bundles = Core::Global::BundleManager()) {
        std::string bundle = bundles->AssetPathToBundlePath(full);
        if (!bundle.empty()) {
            auto location = bundles->GetBundleLocation(bundle);
            // The disk is looked at only when the bundle is not built in. A bundle that is neither
            // built in nor found there gets its location alone, with no note about a copy.
            bool downloaded = location != Asset::ABLocationType::BuiltIn &&
                              Asset::AssetBundleUtility::FileExists(
                                  Asset::AssetBundleUtility::GetPersistentDataPath(bundle));
            where = " from bundle \"" + bundle + "\" (" + Asset::ToString(location) +
                    (downloaded                                   ? ", downloaded copy"
                     : location == Asset::ABLocationType::BuiltIn ? ", built-in copy"
                                                                  : "") +
                    ")";
        }
    }
    Engine::GameObject* go = assets->LoadPrefab(name, true);
    if (!go) {
        Engine::Console::LogError("emberstride: the template \"" + name + "\" could not be instantiated");
        return false;
    }
    int count = 0;
    std::string tree;
    Walk(go, go->Name(), count, tree);
    Engine::Console::Log("emberstride: instantiated template \"" + name + "\"" + where + " as \"" +
                         go->Name() + "\", " + std::to_string(count) + " objects:" + tree);
    return true;
}

}  // namespace Emberstride
