/*
 * Packs the textures of UI images that share a tag into one NewAssetPacker per tag and puts the
 * resulting sprites back on the images. A panel component collects its target images, registers
 * itself as a user of the tag with the manager, and calls Creat. The manager keeps the packers by
 * tag, on child objects of one persistent object. When a panel is destroyed it withdraws as a user
 * and asks for deletion, which goes ahead once no panel uses the tag.
 */
#include "game/AssetPacker.h"

#include <algorithm>
#include <exception>

#include "api/ui/IUIManager.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "framework/core/Global.h"

// ----------------------------------------------------------------- manager

void AssetPackerManager::Awake() {
    EnsureObject();
}

// Does nothing while the holder object exists, so Creat can call it again before it needs the
// parent.
void AssetPackerManager::EnsureObject() {
    if (_assetPackerManager) return;
    Engine::GameObject* go = Engine::GameObject::Create(kObjectName);
    Engine::Object::DontDestroyOnLoad(go);
    _assetPackerManager = go;
}

void AssetPackerManager::OnDestroy() {
    for (auto& [tag, packer] : mDicAllAssetPacker)
        if (packer) packer->Dispose();
    mDicAllAssetPacker.clear();
    // The holder was marked DontDestroyOnLoad, so a scene change does not remove it and it is
    // destroyed here.
    if (auto* go = _assetPackerManager.Get()) Engine::Object::Destroy(go);
}

void AssetPackerManager::Creat(const std::string& tag,
                               const std::vector<Engine::Ref<AssetPackerTargetImage>>& targets) {
    // The tag names the packer's cache folder, which is deleted and rewritten.
    if (!NewAssetPacker::IsSafeCacheName(tag)) {
        Engine::Console::LogError("AssetPackerManager: refused tag \"" + tag +
                                  "\" (not a plain folder name)");
        return;
    }
    if (targets.empty()) return;
    std::vector<AssetPackerTargetImage*> chosen;
    std::vector<std::shared_ptr<Engine::Texture2D>> textures;
    std::vector<std::string> names;
    for (const auto& ref : targets) {
        AssetPackerTargetImage* t = ref.Get();
        // Skips targets that are gone, have no source texture or carry another tag. The three
        // vectors are filled together, so textures[i] and names[i] belong to chosen[i].
        if (!t || !t->Texture2D || t->PakerTagName != tag) continue;
        chosen.push_back(t);
        textures.push_back(t->Texture2D);
        names.push_back(t->SpriteName);
    }
    if (chosen.empty()) return;

    // A second panel with the same tag adds its textures to the existing packer.
    NewAssetPacker* packer = GetPacker(tag);
    if (!packer) {
        EnsureObject();
        Engine::GameObject* child = Engine::GameObject::Create(tag);
        child->GetTransform()->SetParent(_assetPackerManager->GetTransform(), false);
        packer = child->AddComponent<NewAssetPacker>();
        packer->useCache = false;
        packer->cacheName = tag;
        packer->cacheVersion = 1;
        mDicAllAssetPacker[tag] = packer;
    }
    packer->AddTexturesToPack(textures, names);
    try {
        packer->Process(false);
    } catch (const std::exception& e) {
        // The packer's text alone does not say which panel group failed.
        Engine::Console::LogError("AssetPackerManager: tag \"" + tag + "\": " + e.what());
        // The targets keep the sprites they had; the packer stays registered under its tag.
        return;
    }
    // The lookup uses the SpriteName that was passed to the packer in names, so it must not change
    // between the two.
    for (AssetPackerTargetImage* t : chosen)
        t->SetNewSprite(packer->GetSprite(t->SpriteName));
}

void AssetPackerManager::Delet(const std::string& tag) {
    // With two panels on a tag, the first one destroyed leaves a count of 1 and the packer stays;
    // the second brings it to 0 and the packer goes.
    if (int users = UserCount(tag); users > 0) {
        Engine::Console::Log("AssetPackerManager: \"" + tag + "\" is still used by " + std::to_string(users) +
                             " panel(s); kept");
        return;
    }
    if (auto it = mDicAllAssetPacker.find(tag); it != mDicAllAssetPacker.end()) {
        if (NewAssetPacker* packer = it->second.Get()) packer->Dispose();
        mDicAllAssetPacker.erase(it);
    }
    if (!_assetPackerManager) return;
    Engine::Transform* root = _assetPackerManager->GetTransform();
    for (int i = 0; i < root->ChildCount(); ++i) {
        Engine::GameObject* child = root->GetChild(i)->GetGameObject();
        // The child is found by name, as Creat names it after the tag. One already waiting to be
        // destroyed is passed over, so that a newer child with the same tag is the one found.
        if (child->Name() == tag && !child->IsDestroyPending()) {
            Engine::Object::Destroy(child);
            break;
        }
    }
}

void AssetPackerManager::SavePathToListWithoutRepeat(std::vector<std::string>& list,
                                                     const std::string& path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

// Gives null both for an unknown tag and for an entry whose packer no longer exists; Creat then
// builds a new packer and overwrites the entry.
NewAssetPacker* AssetPackerManager::GetPacker(const std::string& tag) const {
    auto it = mDicAllAssetPacker.find(tag);
    return it == mDicAllAssetPacker.end() ? nullptr : it->second.Get();
}

void AssetPackerManager::AddUser(const std::string& tag, const AssetPackerComponent* panel) {
    if (panel) _users[tag].insert(panel->GetInstanceID());
}

void AssetPackerManager::RemoveUser(const std::string& tag, const AssetPackerComponent* panel) {
    auto it = _users.find(tag);
    if (it == _users.end() || !panel) return;
    it->second.erase(panel->GetInstanceID());
    // Drops the tag with its last user, so _users holds no empty entries.
    if (it->second.empty()) _users.erase(it);
}

int AssetPackerManager::UserCount(const std::string& tag) const {
    auto it = _users.find(tag);
    return it == _users.end() ? 0 : static_cast<int>(it->second.size());
}

// ------------------------------------------------------------------- panel

AssetPackerManager* AssetPackerComponent::Manager() {
    // Uses the cached manager while it lives; otherwise looks on the parent of the main canvas and
    // adds a manager there if none exists, so panels under that root share one.
    if (auto* m = assetPackerManager.Get()) return m;
    auto* ui = Framework::Core::Global::UIManager();
    Engine::Transform* canvas = ui ? ui->MainCanvas() : nullptr;
    Engine::Transform* root = canvas ? canvas->Parent() : nullptr;
    if (!root) {
        Engine::Console::LogWarning("AssetPackerComponent: no UI root to find the AssetPackerManager on");
        return nullptr;
    }
    auto* m = root->GetGameObject()->GetComponent<AssetPackerManager>();
    if (!m) m = root->GetGameObject()->AddComponent<AssetPackerManager>();
    assetPackerManager = m;
    return m;
}

void AssetPackerComponent::CreateAssetPacker(const std::vector<Engine::Ref<AssetPackerTargetImage>>& targets,
                                             const std::string& tag) {
    AssetPackerManager* m = Manager();
    if (!m) return;
    // Records the tag once per panel, however often this is called. An unusable tag is not
    // recorded, but still goes to Creat, which logs the refusal.
    if (NewAssetPacker::IsSafeCacheName(tag) && _tags.insert(tag).second) m->AddUser(tag, this);
    m->Creat(tag, targets);
}

void AssetPackerComponent::Start() {
    CreateAssetPacker(ArrAllTargetImage, PakerTagName);
}

void AssetPackerComponent::OnDestroy() {
    // Reads the cached reference instead of calling Manager(), which could create a new manager
    // during teardown.
    AssetPackerManager* m = assetPackerManager.Get();
    if (!m) return;
    for (const auto& tag : _tags) {
        // Must come before Delet: while this panel is still counted, Delet would keep the packer.
        m->RemoveUser(tag, this);
        m->Delet(tag);
    }
    _tags.clear();
}

void AssetPackerComponent::InitAllTargetImage() {
    ArrAllTargetImage.clear();
    for (AssetPackerTargetImage* t : GetGameObject()->GetComponentsInChildren<AssetPackerTargetImage>(true)) {
        ArrAllTargetImage.emplace_back(t);
        t->InitInEditorMode();
    }
}

void AssetPackerComponent::AutoSetAllTargetImageAndInit() {
    for (Engine::UI::Image* image : GetGameObject()->GetComponentsInChildren<Engine::UI::Image>(true)) {
        // The default sprite is set before InitAllTargetImage, which takes each target's name and
        // texture from the image's sprite.
        if (!image->GetSprite()) image->SetSprite(DefaultSprite);
        if (!image->GetGameObject()->GetComponent<AssetPackerTargetImage>())
            image->GetGameObject()->AddComponent<AssetPackerTargetImage>();
    }
    InitAllTargetImage();
    // Works on the list that InitAllTargetImage has just rebuilt, so it has to run last.
    SetAllName();
}

void AssetPackerComponent::SetAllName() {
    for (const auto& ref : ArrAllTargetImage)
        if (auto* t = ref.Get()) t->PakerTagName = PakerTagName;
}

// ------------------------------------------------------------------- image

void AssetPackerTargetImage::Init() {
    if (IsInited) return;
    IsInited = true;
    TargetImage = GetGameObject()->GetComponent<Engine::UI::Image>();
    // A sprite whose name is in filtrateList leaves SpriteName as it was.
    if (auto* image = TargetImage.Get())
        if (auto sprite = image->GetSprite(); sprite && !IsIn(sprite->Name())) SpriteName = sprite->Name();
}

void AssetPackerTargetImage::SetNewSprite(std::shared_ptr<Engine::Sprite> sprite) {
    // Sets TargetImage if that has not happened yet; without it the new sprite would not reach the
    // image.
    Init();
    AssetSprite = sprite;
    // A null sprite clears the image's sprite too, but SpriteName keeps its last value.
    if (auto* image = TargetImage.Get()) image->SetSprite(sprite);
    if (sprite && !IsIn(sprite->Name())) SpriteName = sprite->Name();
}

bool AssetPackerTargetImage::IsIn(const std::string& name) const {
    return std::find(filtrateList.begin(), filtrateList.end(), name) != filtrateList.end();
}

void AssetPackerTargetImage::InitInEditorMode() {
    // Cleared first, so a target without a usable sprite ends up with no texture and Creat skips
    // it.
    Texture2D.reset();
    auto* image = GetGameObject()->GetComponent<Engine::UI::Image>();
    if (!image) return;
    auto sprite = image->GetSprite();
    if (sprite && !sprite->Name().empty() && !IsIn(sprite->Name())) {
        SpriteName = sprite->Name();
        Texture2D = sprite->Texture();
    }
}
