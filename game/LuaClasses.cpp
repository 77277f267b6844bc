// The scene helpers as scripts see them: global names, like the scene
// components of the game themselves.
#include "engine/lua/Lua.h"
#include "framework/core/Global.h"
#include "framework/lua/LuaBound.h"
#include "game/AssetPacker.h"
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
    // The strings are what scripts use: a C++ member can be renamed freely, while a changed string
    // breaks callers. padding goes through a lambda because it belongs to the class, not to an
    // object, and it has no setter. A run packs what was queued before it, so the AddTexture calls
    // come before Process or CreatePack.
    Bind<NewAssetPacker>("NewAssetPacker")
        .Base<Engine::MonoBehaviour>()
        .Property(
            "padding", [](const NewAssetPacker&) { return NewAssetPacker::padding; },
            "Pixels left around each packed texture.")
        .Property("pixelsPerUnit", &NewAssetPacker::pixelsPerUnit,
                  "Pixels per world unit of the sprites made.")
        .Property("useCache", &NewAssetPacker::useCache, "A stored setting; packing does not read it.")
        .Property("cacheName", &NewAssetPacker::cacheName,
                  "The cache folder name and sheet name; must be a plain folder name to save.")
        .Property("cacheVersion", &NewAssetPacker::cacheVersion,
                  "A stored setting; packing does not read it.")
        .Property("deletePreviousCacheVersion", &NewAssetPacker::deletePreviousCacheVersion,
                  "Whether a save first removes the older folders under the cache folder.")
        .Property("allow4096Textures", &NewAssetPacker::allow4096Textures,
                  "Whether sheets are 4096 wide instead of 2048.")
        .Method("AddTextureToPack", &NewAssetPacker::AddTextureToPack, "texture, id",
                "Queues a texture under a name for the next run.")
        .Method("AddTexturesToPack", &NewAssetPacker::AddTexturesToPack, "textures, names",
                "Queues textures under the names of the same index.")
        .Method("Process", &NewAssetPacker::Process, "allow4096Textures",
                "Packs the queued textures onto new sheets; an error when one does not fit.")
        .Method("CreatePack", &NewAssetPacker::CreatePack, "savePath",
                "Packs the queued textures, saving the new sheets under savePath when it is not empty.")
        .Method("GetSprite", &NewAssetPacker::GetSprite, "id", "The sprite of that name, or nil.")
        .Method("GetSprites", &NewAssetPacker::GetSprites, "prefix",
                "The sprites whose names start with prefix, by name.")
        .Method("Dispose", &NewAssetPacker::Dispose, "Destroys the packer's sheets and forgets its sprites.")
        .Method("Destroy", &NewAssetPacker::Destroy, "The same as Dispose.")
        .Property(
            "SheetCount", [](const NewAssetPacker& p) { return static_cast<int>(p.Sheets().size()); },
            "Number of sheets made.")
        .Property(
            "Occupancy", [](const NewAssetPacker& p) { return p.Occupancy().Ratio(); },
            "Packed texture area over sheet area, 0 to 1.")
        .Method(
            "AddOnProcessCompleted",
            [](NewAssetPacker& p, L::Function fn) {
                // The handler owns the Lua function, which is held as long as the subscription is.
                // RemoveOnProcessCompleted needs the id returned here, so a script that wants to
                // stop listening must keep it.
                return p.OnProcessCompleted.Subscribe(
                    [fn = std::move(fn)] { Framework::Lua::CallIfAlive(fn); });
            },
            "fn: fun()", "Adds a handler for a run that placed every texture; returns its id.")
        .Method(
            "RemoveOnProcessCompleted",
            [](NewAssetPacker& p, Engine::SubscriptionId id) { return p.OnProcessCompleted.Unsubscribe(id); },
            "id", "Removes a handler by id; returns whether it was there.");
    // AddUser and RemoveUser have no binding: panels register through CreateAssetPacker on
    // AssetPackerComponent. A script that calls Creat itself packs the images but names no panel
    // as a user, so Delet is not held back on its account.
    Bind<AssetPackerManager>("AssetPackerManager")
        .Base<Engine::MonoBehaviour>()
        .Method("Creat", &AssetPackerManager::Creat, "tag, targets",
                "Packs the targets' textures on the tag's packer and gives each its packed sprite.")
        .Method("Delet", &AssetPackerManager::Delet, "tag",
                "Disposes the tag's packer unless a panel still uses the tag.")
        .Method("GetPacker", &AssetPackerManager::GetPacker, "tag", "The tag's packer, or nil.")
        .Method("UserCount", &AssetPackerManager::UserCount, "tag", "Number of panels using the tag.")
        .Method("Uninit", &AssetPackerManager::Uninit, "Does nothing.")
        // A Lua list is a copy: the call gives back the list with the path added.
        .Method(
            "SavePathToListWithoutRepeat",
            [](AssetPackerManager&, std::vector<std::string> list, const std::string& path) {
                // Changes the by-value parameter, which the caller's table never sees, so the
                // script must take the result. {"a", "b"} with "b" comes back with two entries,
                // with "c" three. The manager argument is unused, yet the method is still called
                // on an instance.
                AssetPackerManager::SavePathToListWithoutRepeat(list, path);
                return list;
            },
            "list, path", "Returns the list with path added unless it is there already.");
    // InitAllTargetImage only collects; AutoSetAllTargetImageAndInit first fills in missing
    // sprites and targets, then collects and tags. CreateAssetPacker takes its targets and tag as
    // arguments, so a script passes ArrAllTargetImage and PakerTagName itself when it wants the
    // panel's own.
    Bind<AssetPackerComponent>("AssetPackerComponent")
        .Base<Engine::MonoBehaviour>()
        .Property("assetPackerManager", &AssetPackerComponent::assetPackerManager, "The manager of packers.")
        .Property("DefaultSprite", &AssetPackerComponent::DefaultSprite,
                  "The sprite given to images without one at set-up.")
        .Property("PakerTagName", &AssetPackerComponent::PakerTagName, "The tag of the panel's packer.")
        .Property("ArrAllTargetImage", &AssetPackerComponent::ArrAllTargetImage, "The panel's target images.")
        .Method(
            "CreateAssetPacker",
            [](AssetPackerComponent& c, const TargetList& targets, const std::string& tag) {
                c.CreateAssetPacker(targets, tag);
            },
            "targets, tag", "Registers the panel with the tag and packs the targets.")
        .Method("InitAllTargetImage", &AssetPackerComponent::InitAllTargetImage,
                "Collects every target image below the panel, inactive ones too.")
        .Method("AutoSetAllTargetImageAndInit", &AssetPackerComponent::AutoSetAllTargetImageAndInit,
                "Gives images the default sprite and a target where missing, collects them and tags them.")
        .Method("SetAllName", &AssetPackerComponent::SetAllName, "Gives every target image the panel's tag.");
    // The properties point straight at the fields, so writing AssetSprite or TargetImage stores
    // the value and leaves the picture as it is; SetNewSprite does both. filtrateList starts as
    // {"UIMask"} and is read as a copy: to filter one more name, a script has to write back the
    // whole list.
    Bind<AssetPackerTargetImage>("AssetPackerTargetImage")
        .Base<Engine::MonoBehaviour>()
        .Property("filtrateList", &AssetPackerTargetImage::filtrateList,
                  "Sprite names that are never recorded.")
        .Property("TargetImage", &AssetPackerTargetImage::TargetImage, "The image on the object.")
        .Property("AssetSprite", &AssetPackerTargetImage::AssetSprite, "The packed sprite last given.")
        .Property("PakerTagName", &AssetPackerTargetImage::PakerTagName,
                  "The tag of the packer it draws from.")
        .Property("SpriteName", &AssetPackerTargetImage::SpriteName, "The name of the image's sprite.")
        .Property("Texture2D", &AssetPackerTargetImage::Texture2D, "The texture to pack for the image.")
        .Property("IsInited", &AssetPackerTargetImage::IsInited, "Whether Init has run.")
        .Method("Init", &AssetPackerTargetImage::Init,
                "Once: takes the image and its sprite's name unless that is filtered.")
        .Method("SetNewSprite", &AssetPackerTargetImage::SetNewSprite, "sprite",
                "Puts the sprite on the image and records it.")
        .Method("IsIn", &AssetPackerTargetImage::IsIn, "name", "Whether the name is in filtrateList.")
        .Method("InitInEditorMode", &AssetPackerTargetImage::InitInEditorMode,
                "Records the image's sprite name and texture unless filtered.");
}

}  // namespace

// Binds the map and fight classes here and leaves the rest to the two calls at the end.
// BindAssetPacker has internal linkage, so code outside reaches it through this function.
void RegisterLuaClasses() {
    using Engine::Lua::Bind;
    // Writes to IsScale go through SetIsScale. maxOrthographicSize is applied as a pinch zooms
    // out, so lowering it does not shrink a wider view at once. SetInitPos and SetMovePos hold pos
    // to the map's limits. SetMovePos turns the component off until the move ends; without a
    // camera it neither moves nor calls back. SetGuideMovePos does not use time and calls action
    // before it returns.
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
    // The pan limits, speed and zoom settings are scene data and get no binding here. The result
    // drops the depth, and a component without a camera gives (0, 0), which a script cannot tell
    // from a real screen point.
    Bind<FightCamera>("FightCamera")
        .Summary("The camera of the fight scene.")
        .Base<Engine::MonoBehaviour>()
        .Method("WorldToScreenPoint", &FightCamera::WorldToScreenPoint, "wordPos",
                "The screen point of a world position, through the fight camera.");
    // Writing starts a one-second fade instead of setting the value, and reading gives the
    // brightness reached so far, not the target. A write of 0.5 at brightness 1 ends near 0.52, so
    // a script must not wait for equality.
    Bind<FightSceneController>("FightSceneController")
        .Summary("Settings of the fight scene.")
        .Base<Engine::MonoBehaviour>()
        .Property("Luminance", &FightSceneController::Luminance, &FightSceneController::SetLuminance,
                  "Brightness of the fight scene.");
    // shake and time are read when StartCameraShake is called, so set them first; a change during
    // a shake counts for the next one. The time scale is sampled at the same moment.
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

// linked refers to a flag of each listed type, which makes the linker keep the code that registers
// them. fly, SceneObjectRender, NewBehaviourScript, NewBehaviourScript1 and ClipObj are listed for
// scene data alone and get no binding below. A new scene type that nothing else refers to needs
// its flag in the list too.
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

    Bind<ChrSpeed>("ChrSpeed")
        .Base<Engine::MonoBehaviour>()
        .Property("mySpeed", &ChrSpeed::mySpeed, "The speed given to the object's animator each frame.");
    Bind<PTspeed>("PTspeed").Base<Engine::MonoBehaviour>().Property(
        "mSpeed", &PTspeed::mSpeed, "The playback speed given to the object's particle system each frame.");
    // This is the time scale of the whole game, not one object's speed. It reaches CameraShake
    // too, which reads the scale as a shake starts and runs on unscaled time when it is 0.
    Bind<Playspeed>("Playspeed")
        .Base<Engine::MonoBehaviour>()
        .Property("mySpeed", &Playspeed::mySpeed, "The time scale given to the game each frame.");
    // play_list and unplay_list stay in C++: scripts get their sizes, worked out on each read and
    // without a setter.
    Bind<ClickEffemtCtl>("ClickEffemtCtl")
        .Base<Engine::MonoBehaviour>()
        .Property("isActive", &ClickEffemtCtl::isActive, "Whether releases play effects.")
        .Property("deleteTime", &ClickEffemtCtl::deleteTime, "Seconds between removals of an idle effect.")
        .Property("timer", &ClickEffemtCtl::timer, "Seconds since the last removal.")
        .Property(
            "playCount", [](const ClickEffemtCtl& c) { return static_cast<int>(c.play_list.size()); },
            "Number of effects playing.")
        .Property(
            "idleCount", [](const ClickEffemtCtl& c) { return static_cast<int>(c.unplay_list.size()); },
            "Number of finished effects kept for reuse.")
        .Method("PlayAt", &ClickEffemtCtl::PlayAt, "screenPosition",
                "Plays one effect at a screen position.");
    Bind<CoordinateUtilitys>("CoordinateUtilitys")
        // The move runs on the application's routine host; scripts get its handle.
        .Static(
            "MoveAtParabolic",
            [](Transform* t, Vector3 target, float speed, float maxHeight) {
                // MoveAtParabolic only makes the routine; StartCoroutine is what runs it, over
                // later frames. The call returns before the move is done, so a script must not act
                // as if t were at target already.
                return Framework::Core::Global::StartCoroutine(
                    CoordinateUtilitys::MoveAtParabolic(t, target, speed, maxHeight));
            },
            "t, target, speed, maxHeight",
            "Moves t on a parabola to target at speed along the ground, maxHeight half-way; returns the "
            "routine "
            "handle.");
    using Fade = ModelRendererMatrielFadeInOut::ModelRendererMatrielFadeInOut;
    // The namespace and the class share one name, hence the doubled path. FadeIn dims and FadeOut
    // restores. FadeIn also overwrites reverseTime: with challengeTime 2, a reverseTime of 0.5 set
    // beforehand becomes 2, so a different return time has to be set between FadeIn and FadeOut.
    // With maskVal 0.3 a value of 0.8 goes down to 0.24.
    Bind<Fade>("ModelRendererMatrielFadeInOut.ModelRendererMatrielFadeInOut")
        .Base<Engine::MonoBehaviour>()
        .Property("maskVal", &Fade::maskVal, "The fraction of their values the materials fade down to.")
        .Property("challengeTime", &Fade::challengeTime, "Seconds a fade takes, in unscaled time.")
        .Property("reverseTime", &Fade::reverseTime,
                  "Seconds the fade back takes; FadeIn sets it to challengeTime.")
        .Property("afterScaletime", &Fade::afterScaletime,
                  "Seconds the fade down takes; FadeIn sets it to challengeTime.")
        .Property("IsFaded", &Fade::IsFaded, "Whether materials are faded and not yet brought back.")
        .Method(
            "FadeIn", [](Fade& f, std::vector<Transform*> transforms) { f.FadeIn(transforms); }, "transforms",
            "Fades the scene's materials and those below the transforms down to maskVal.")
        .Method("FadeOut", &Fade::FadeOut, "Fades the materials back to their values before the fade.");
    // Apply resets before it scales, so calling it again after the screen's shape changes does not
    // scale on top of the earlier result.
    Bind<ScaleParticles>("ScaleParticles")
        .Base<Engine::MonoBehaviour>()
        .Method("Apply", &ScaleParticles::Apply,
                "Resets the recorded scales and applies the screen's aspect again.");
    // GetSmoothDamp keeps its speed in yVelocitys, so one component can follow one value at a
    // time; a script that turns to another should set it to 0 first.
    // ScreenPointToLocalPointInRectangle returns zero on failure, which looks the same as a true
    // hit on the origin.
    Bind<NoviceGuide>("NoviceGuide")
        .Base<Engine::MonoBehaviour>()
        .Property("yVelocitys", &NoviceGuide::yVelocitys, "The velocity GetSmoothDamp carries between calls.")
        .Method(
            "GetWorldCorners",
            [](NoviceGuide& g, Engine::UI::RectTransform* image) {
                // Copied into a vector, so the script's list is its own and changing it leaves the
                // guide's corners alone.
                auto c = g.GetWorldCorners(image);
                return std::vector<Vector3>(c.begin(), c.end());
            },
            "image", "The four world corners of the rectangle (the last ones kept when it is missing).")
        .Method(
            "GetVectors",
            [](NoviceGuide& g) {
                // Not a plain read: it replaces the corners the guide keeps, so GetWorldCorners
                // with a missing image afterwards gives these four.
                auto c = g.GetVectors();
                return std::vector<Vector3>(c.begin(), c.end());
            },
            "Four fixed corners (-4.5, 4.5, 40), kept as the current ones.")
        .Method("GetSmoothDamp", &NoviceGuide::GetSmoothDamp, "current, diameter, zValue",
                "Smoothly damps current towards diameter over zValue seconds.")
        .Static("ScreenPointToLocalPointInRectangle", &NoviceGuide::ScreenPointToLocalPointInRectangle,
                "canvas, world, camera",
                "The screen point's position in the rectangle's local frame, or zero when it cannot be "
                "worked out.");
}

}  // namespace Game
