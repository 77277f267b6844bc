#pragma once
// Panels whose images draw from shared sheets: a panel (AssetPackerComponent)
// names a tag and its images (AssetPackerTargetImage); the manager
// (AssetPackerManager, on the UI root) keeps one NewAssetPacker per tag.
//
// A tag's packer lives while a panel uses it: panels register themselves with
// the tag, and the packer and its sheets go when the last one is destroyed.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Serialization.h"
#include "engine/ui/Graphic.h"
#include "game/NewAssetPacker.h"

class AssetPackerTargetImage;
class AssetPackerComponent;

class AssetPackerManager : public Engine::MonoBehaviour {
public:
    static constexpr const char* kObjectName = "[AssetPackerManager]";

    Engine::Ref<Engine::GameObject> _assetPackerManager;
    std::map<std::string, Engine::Ref<NewAssetPacker>> mDicAllAssetPacker;

    // Packs the textures of the targets of that tag that have one (onto the
    // tag's packer, made on first use) and gives each its packed sprite. A tag
    // that is not a plain folder name is refused; a failed run is logged and
    // assigns nothing.
    void Creat(const std::string& tag, const std::vector<Engine::Ref<AssetPackerTargetImage>>& targets);
    // Disposes the tag's packer and destroys its object, unless a panel still
    // uses the tag (then it stays and the refusal is logged).
    void Delet(const std::string& tag);
    static void SavePathToListWithoutRepeat(std::vector<std::string>& list, const std::string& path);
    void Uninit() {}

    NewAssetPacker* GetPacker(const std::string& tag) const;
    // Panels that use a tag; Delet waits for the last one.
    void AddUser(const std::string& tag, const AssetPackerComponent* panel);
    void RemoveUser(const std::string& tag, const AssetPackerComponent* panel);
    int UserCount(const std::string& tag) const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void EnsureObject();
    std::map<std::string, std::set<std::int64_t>> _users;

public:
    EMBER_COMPONENT(AssetPackerManager, "AssetPackerManager");
};

class AssetPackerComponent : public Engine::MonoBehaviour {
public:
    Engine::Ref<AssetPackerManager> assetPackerManager;
    std::shared_ptr<Engine::Sprite> DefaultSprite;
    std::string PakerTagName = "Default";
    std::vector<Engine::Ref<AssetPackerTargetImage>> ArrAllTargetImage;

    // Registers this panel with the tag and packs the targets (Creat).
    void CreateAssetPacker(const std::vector<Engine::Ref<AssetPackerTargetImage>>& targets,
                           const std::string& tag);
    // Set-up: collects every target image below the panel, inactive ones too.
    void InitAllTargetImage();
    // Set-up: gives images without a sprite the default one, adds a target
    // where missing, collects them and gives them the panel's tag.
    void AutoSetAllTargetImageAndInit();
    void SetAllName();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // The manager on the UI root (the main canvas's parent), added there when missing.
    AssetPackerManager* Manager();
    std::set<std::string> _tags;  // the tags this panel registered with

public:
    EMBER_COMPONENT(AssetPackerComponent, "AssetPackerComponent", EMBER_FIELD(assetPackerManager),
                    EMBER_FIELD(DefaultSprite), EMBER_FIELD(PakerTagName), EMBER_FIELD(ArrAllTargetImage));
};

class AssetPackerTargetImage : public Engine::MonoBehaviour {
public:
    std::vector<std::string> filtrateList{"UIMask"};
    Engine::Ref<Engine::UI::Image> TargetImage;
    std::shared_ptr<Engine::Sprite> AssetSprite;
    std::string PakerTagName = "Default";
    std::string SpriteName;
    std::shared_ptr<Engine::Texture2D> Texture2D;
    bool IsInited = false;

    // Once: takes the image and the name of its sprite unless that is filtered.
    void Init();
    void SetNewSprite(std::shared_ptr<Engine::Sprite> sprite);
    bool IsIn(const std::string& name) const;
    // Set-up: records the sprite's name and texture unless it is filtered.
    void InitInEditorMode();

protected:
    void Start() override { Init(); }

public:
    EMBER_COMPONENT(AssetPackerTargetImage, "AssetPackerTargetImage", EMBER_FIELD(filtrateList),
                    EMBER_FIELD(PakerTagName), EMBER_FIELD(SpriteName), EMBER_FIELD(Texture2D));
};
