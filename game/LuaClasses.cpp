// The scene helpers as scripts see them: global names, like the scene
// components of the game themselves.
#include "engine/lua/Lua.h"
#include "game/AssetPacker.h"
#include "game/FightScene.h"
#include "game/GameScene.h"
#include "game/MapCamera.h"

namespace Game {

namespace {

// The runtime texture packer: the packer, the manager of packers by tag, the
// panel and its images. Failures of a pack run reach the script as errors.
void BindAssetPacker() {
    namespace L = Engine::Lua;
    using Engine::Lua::Bind;
    using TargetList = std::vector<Engine::Ref<AssetPackerTargetImage>>;
    Bind<NewAssetPacker>("NewAssetPacker")
        .Base<Engine::MonoBehaviour>()
        .Property("padding", [](const NewAssetPacker&) { return NewAssetPacker::padding; })
        .Property("pixelsPerUnit", &NewAssetPacker::pixelsPerUnit)
        .Property("useCache", &NewAssetPacker::useCache)
        .Property("cacheName", &NewAssetPacker::cacheName)
        .Property("cacheVersion", &NewAssetPacker::cacheVersion)
        .Property("deletePreviousCacheVersion", &NewAssetPacker::deletePreviousCacheVersion)
        .Property("allow4096Textures", &NewAssetPacker::allow4096Textures)
        .Method("AddTextureToPack", &NewAssetPacker::AddTextureToPack)
        .Method("AddTexturesToPack", &NewAssetPacker::AddTexturesToPack)
        .Method("Process", &NewAssetPacker::Process)
        .Method("CreatePack", &NewAssetPacker::CreatePack)
        .Method("GetSprite", &NewAssetPacker::GetSprite)
        .Method("GetSprites", &NewAssetPacker::GetSprites)
        .Method("Dispose", &NewAssetPacker::Dispose)
        .Method("Destroy", &NewAssetPacker::Destroy)
        .Property("SheetCount", [](const NewAssetPacker& p) { return static_cast<int>(p.Sheets().size()); })
        .Property("Occupancy", [](const NewAssetPacker& p) { return p.Occupancy().Ratio(); })
        .Method("AddOnProcessCompleted",
                [](NewAssetPacker& p, L::Function fn) {
                    return p.OnProcessCompleted.Subscribe([fn = std::move(fn)] {
                        if (fn.IsAlive()) fn.Action();
                    });
                })
        .Method("RemoveOnProcessCompleted", [](NewAssetPacker& p, Engine::SubscriptionId id) {
            return p.OnProcessCompleted.Unsubscribe(id);
        });
    Bind<AssetPackerManager>("AssetPackerManager")
        .Base<Engine::MonoBehaviour>()
        .Method("Creat", &AssetPackerManager::Creat)
        .Method("Delet", &AssetPackerManager::Delet)
        .Method("GetPacker", &AssetPackerManager::GetPacker)
        .Method("UserCount", &AssetPackerManager::UserCount)
        .Method("Uninit", &AssetPackerManager::Uninit)
        // A Lua list is a copy: the call gives back the list with the path added.
        .Method("SavePathToListWithoutRepeat",
                [](AssetPackerManager&, std::vector<std::string> list, const std::string& path) {
                    AssetPackerManager::SavePathToListWithoutRepeat(list, path);
                    return list;
                });
    Bind<AssetPackerComponent>("AssetPackerComponent")
        .Base<Engine::MonoBehaviour>()
        .Property("assetPackerManager", &AssetPackerComponent::assetPackerManager)
        .Property("DefaultSprite", &AssetPackerComponent::DefaultSprite)
        .Property("PakerTagName", &AssetPackerComponent::PakerTagName)
        .Property("ArrAllTargetImage", &AssetPackerComponent::ArrAllTargetImage)
        .Method("CreateAssetPacker", [](AssetPackerComponent& c, const TargetList& targets,
                                        const std::string& tag) { c.CreateAssetPacker(targets, tag); })
        .Method("InitAllTargetImage", &AssetPackerComponent::InitAllTargetImage)
        .Method("AutoSetAllTargetImageAndInit", &AssetPackerComponent::AutoSetAllTargetImageAndInit)
        .Method("SetAllName", &AssetPackerComponent::SetAllName);
    Bind<AssetPackerTargetImage>("AssetPackerTargetImage")
        .Base<Engine::MonoBehaviour>()
        .Property("filtrateList", &AssetPackerTargetImage::filtrateList)
        .Property("TargetImage", &AssetPackerTargetImage::TargetImage)
        .Property("AssetSprite", &AssetPackerTargetImage::AssetSprite)
        .Property("PakerTagName", &AssetPackerTargetImage::PakerTagName)
        .Property("SpriteName", &AssetPackerTargetImage::SpriteName)
        .Property("Texture2D", &AssetPackerTargetImage::Texture2D)
        .Property("IsInited", &AssetPackerTargetImage::IsInited)
        .Method("Init", &AssetPackerTargetImage::Init)
        .Method("SetNewSprite", &AssetPackerTargetImage::SetNewSprite)
        .Method("IsIn", &AssetPackerTargetImage::IsIn)
        .Method("InitInEditorMode", &AssetPackerTargetImage::InitInEditorMode);
}

}  // namespace

void RegisterLuaClasses() {
    using Engine::Lua::Bind;
    Bind<MapCamera>("MapCamera")
        .Base<Engine::MonoBehaviour>()
        .Property("IsScale", &MapCamera::IsScale, &MapCamera::SetIsScale)
        .Property("_isDisable", &MapCamera::IsDisable)
        .Property("maxOrthographicSize", &MapCamera::maxOrthographicSize)
        .Method("SetInitPos", &MapCamera::SetInitPos)
        .Method("SetMovePos", &MapCamera::SetMovePos)
        .Method("SetGuideMovePos", &MapCamera::SetGuideMovePos)
        .Method("Drag", &MapCamera::Drag);
    Bind<FightCamera>("FightCamera")
        .Base<Engine::MonoBehaviour>()
        .Method("WorldToScreenPoint", &FightCamera::WorldToScreenPoint);
    Bind<FightSceneController>("FightSceneController")
        .Base<Engine::MonoBehaviour>()
        .Property("Luminance", &FightSceneController::Luminance, &FightSceneController::SetLuminance);
    Bind<CameraShake>("CameraShake")
        .Base<Engine::MonoBehaviour>()
        .Property("shake", &CameraShake::shake)
        .Property("time", &CameraShake::time)
        .Method("StartCameraShake", &CameraShake::StartCameraShake);
    BindAssetPacker();
}

}  // namespace Game
