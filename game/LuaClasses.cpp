// The scene helpers as scripts see them: global names, like the scene
// components of the game themselves.
#include "engine/lua/Lua.h"
#include "game/AssetPacker.h"
#include "framework/core/Global.h"
#include "game/FightScene.h"
#include "game/GameScene.h"
#include "game/MapCamera.h"
#include "game/VisualHelpers.h"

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
        .Summary("The camera of the world map.")
        .Base<Engine::MonoBehaviour>()
        .Property("IsScale", &MapCamera::IsScale, &MapCamera::SetIsScale,
                  "Whether the map camera is zooming.")
        .Property("_isDisable", &MapCamera::IsDisable, "Turns the map camera's input handling off.")
        .Property("maxOrthographicSize", &MapCamera::maxOrthographicSize,
                  "The largest orthographic size zooming may reach.")
        .Method("SetInitPos", &MapCamera::SetInitPos, "pos", "Puts the camera at a position at once.")
        .Method("SetMovePos", &MapCamera::SetMovePos, "pos, time, action",
                "Moves the camera to a position over time, then calls back.")
        .Method("SetGuideMovePos", &MapCamera::SetGuideMovePos, "posx, time, action, isMoveRecover",
                "Moves the camera along x for a guide step, then calls back.")
        .Method("Drag", &MapCamera::Drag, "data", "Moves the camera by a drag event.");
    Bind<FightCamera>("FightCamera")
        .Summary("The camera of the fight scene.")
        .Base<Engine::MonoBehaviour>()
        .Method("WorldToScreenPoint", &FightCamera::WorldToScreenPoint, "wordPos",
                "The screen point of a world position, through the fight camera.");
    Bind<FightSceneController>("FightSceneController")
        .Summary("Settings of the fight scene.")
        .Base<Engine::MonoBehaviour>()
        .Property("Luminance", &FightSceneController::Luminance, &FightSceneController::SetLuminance,
                  "Brightness of the fight scene.");
    Bind<CameraShake>("CameraShake")
        .Summary("Shakes the camera it is on.")
        .Base<Engine::MonoBehaviour>()
        .Property("shake", &CameraShake::shake, "How far the camera shakes.")
        .Property("time", &CameraShake::time, "How long a shake lasts, in seconds.")
        .Method("StartCameraShake", &CameraShake::StartCameraShake,
                "Starts a shake of the camera this component is on.");
    BindAssetPacker();
    RegisterVisualLuaClasses();
}

void RegisterVisualLuaClasses() {
    using Engine::Transform;
    using Engine::Vector3;
    using Engine::Lua::Bind;
    // Scene data names these types: keep their registrations in the program.
    static const bool linked = ChrSpeed::_emberRegistered && PTspeed::_emberRegistered &&
                               Playspeed::_emberRegistered && fly::_emberRegistered &&
                               SceneObjectRender::_emberRegistered && NewBehaviourScript::_emberRegistered &&
                               NewBehaviourScript1::_emberRegistered && ClickEffemtCtl::_emberRegistered &&
                               ClipObj::_emberRegistered && ScaleParticles::_emberRegistered &&
                               NoviceGuide::_emberRegistered &&
                               ModelRendererMatrielFadeInOut::ModelRendererMatrielFadeInOut::_emberRegistered;
    (void)linked;

    Bind<ChrSpeed>("ChrSpeed").Base<Engine::MonoBehaviour>().Property("mySpeed", &ChrSpeed::mySpeed);
    Bind<PTspeed>("PTspeed").Base<Engine::MonoBehaviour>().Property("mSpeed", &PTspeed::mSpeed);
    Bind<Playspeed>("Playspeed").Base<Engine::MonoBehaviour>().Property("mySpeed", &Playspeed::mySpeed);
    Bind<ClickEffemtCtl>("ClickEffemtCtl")
        .Base<Engine::MonoBehaviour>()
        .Property("isActive", &ClickEffemtCtl::isActive)
        .Property("deleteTime", &ClickEffemtCtl::deleteTime)
        .Property("timer", &ClickEffemtCtl::timer)
        .Property("playCount", [](const ClickEffemtCtl& c) { return static_cast<int>(c.play_list.size()); })
        .Property("idleCount", [](const ClickEffemtCtl& c) { return static_cast<int>(c.unplay_list.size()); })
        .Method("PlayAt", &ClickEffemtCtl::PlayAt);
    Bind<CoordinateUtilitys>("CoordinateUtilitys")
        // The move runs on the application's routine host; scripts get its handle.
        .Static("MoveAtParabolic", [](Transform* t, Vector3 target, float speed, float maxHeight) {
            return Framework::Core::Global::StartCoroutine(
                CoordinateUtilitys::MoveAtParabolic(t, target, speed, maxHeight));
        });
    using Fade = ModelRendererMatrielFadeInOut::ModelRendererMatrielFadeInOut;
    Bind<Fade>("ModelRendererMatrielFadeInOut.ModelRendererMatrielFadeInOut")
        .Base<Engine::MonoBehaviour>()
        .Property("maskVal", &Fade::maskVal)
        .Property("challengeTime", &Fade::challengeTime)
        .Property("reverseTime", &Fade::reverseTime)
        .Property("afterScaletime", &Fade::afterScaletime)
        .Property("IsFaded", &Fade::IsFaded)
        .Method("FadeIn", [](Fade& f, std::vector<Transform*> transforms) { f.FadeIn(transforms); })
        .Method("FadeOut", &Fade::FadeOut);
    Bind<ScaleParticles>("ScaleParticles")
        .Base<Engine::MonoBehaviour>()
        .Method("Apply", &ScaleParticles::Apply);
    Bind<NoviceGuide>("NoviceGuide")
        .Base<Engine::MonoBehaviour>()
        .Property("yVelocitys", &NoviceGuide::yVelocitys)
        .Method("GetWorldCorners",
                [](NoviceGuide& g, Engine::UI::RectTransform* image) {
                    auto c = g.GetWorldCorners(image);
                    return std::vector<Vector3>(c.begin(), c.end());
                })
        .Method("GetVectors",
                [](NoviceGuide& g) {
                    auto c = g.GetVectors();
                    return std::vector<Vector3>(c.begin(), c.end());
                })
        .Method("GetSmoothDamp", &NoviceGuide::GetSmoothDamp)
        .Static("ScreenPointToLocalPointInRectangle", &NoviceGuide::ScreenPointToLocalPointInRectangle);
}

}  // namespace Game
