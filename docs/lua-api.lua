---@meta
-- The host classes visible to Lua, as annotations for the Lua language server: put this
-- file on the workspace library path. Generated with docs/lua-api.md from the binding
-- registry; do not edit.

---@class AssetPackerComponent : Engine.MonoBehaviour
---@field ArrAllTargetImage (AssetPackerTargetImage?)[] The panel's target images.
---@field DefaultSprite Engine.Sprite? The sprite given to images without one at set-up.
---@field PakerTagName string The tag of the panel's packer.
---@field assetPackerManager AssetPackerManager? The manager of packers.
AssetPackerComponent = {}

---Gives images the default sprite and a target where missing, collects them and tags them.
function AssetPackerComponent:AutoSetAllTargetImageAndInit() end

---Registers the panel with the tag and packs the targets.
---@param targets (AssetPackerTargetImage?)[]
---@param tag string
function AssetPackerComponent:CreateAssetPacker(targets, tag) end

---Collects every target image below the panel, inactive ones too.
function AssetPackerComponent:InitAllTargetImage() end

---Gives every target image the panel's tag.
function AssetPackerComponent:SetAllName() end

---@class AssetPackerManager : Engine.MonoBehaviour
AssetPackerManager = {}

---Packs the targets' textures on the tag's packer and gives each its packed sprite.
---@param tag string
---@param targets (AssetPackerTargetImage?)[]
function AssetPackerManager:Creat(tag, targets) end

---Disposes the tag's packer unless a panel still uses the tag.
---@param tag string
function AssetPackerManager:Delet(tag) end

---The tag's packer, or nil.
---@param tag string
---@return NewAssetPacker?
function AssetPackerManager:GetPacker(tag) end

---Returns the list with path added unless it is there already.
---@param list string[]
---@param path string
---@return string[]
function AssetPackerManager:SavePathToListWithoutRepeat(list, path) end

---Does nothing.
function AssetPackerManager:Uninit() end

---Number of panels using the tag.
---@param tag string
---@return integer
function AssetPackerManager:UserCount(tag) end

---@class AssetPackerTargetImage : Engine.MonoBehaviour
---@field AssetSprite Engine.Sprite? The packed sprite last given.
---@field IsInited boolean Whether Init has run.
---@field PakerTagName string The tag of the packer it draws from.
---@field SpriteName string The name of the image's sprite.
---@field TargetImage Engine.UI.Image? The image on the object.
---@field Texture2D Engine.Texture2D? The texture to pack for the image.
---@field filtrateList string[] Sprite names that are never recorded.
AssetPackerTargetImage = {}

---Once: takes the image and its sprite's name unless that is filtered.
function AssetPackerTargetImage:Init() end

---Records the image's sprite name and texture unless filtered.
function AssetPackerTargetImage:InitInEditorMode() end

---Whether the name is in filtrateList.
---@param name string
---@return boolean
function AssetPackerTargetImage:IsIn(name) end

---Puts the sprite on the image and records it.
---@param sprite Engine.Sprite?
function AssetPackerTargetImage:SetNewSprite(sprite) end

---Shakes the camera it is on.
---@class CameraShake : Engine.MonoBehaviour
---@field shake number How far the camera shakes.
---@field time number How long a shake lasts, in seconds.
CameraShake = {}

---Starts a shake of the camera this component is on.
function CameraShake:StartCameraShake() end

---@class ChrSpeed : Engine.MonoBehaviour
---@field mySpeed number The speed given to the object's animator each frame.
ChrSpeed = {}

---@class ClickEffemtCtl : Engine.MonoBehaviour
---@field deleteTime integer Seconds between removals of an idle effect.
---@field idleCount integer (read-only) Number of finished effects kept for reuse.
---@field isActive boolean Whether releases play effects.
---@field playCount integer (read-only) Number of effects playing.
---@field timer number Seconds since the last removal.
ClickEffemtCtl = {}

---Plays one effect at a screen position.
---@param screenPosition Engine.Vector2
function ClickEffemtCtl:PlayAt(screenPosition) end

---@class CoordinateUtilitys
CoordinateUtilitys = {}

---Moves t on a parabola to target at speed along the ground, maxHeight half-way; returns the routine handle.
---@param t Engine.Transform?
---@param target Engine.Vector3
---@param speed number
---@param maxHeight number
---@return Engine.Coroutine
function CoordinateUtilitys.MoveAtParabolic(t, target, speed, maxHeight) end

---Sets the playback speed of an effect.
---@class EffectSpeedControl
---@field Speed number Playback speed of the effect's particle systems and animators.
EffectSpeedControl = {}

Engine = {}

---Plays animation clips by name.
---@class Engine.Animation : Engine.MonoBehaviour
Engine.Animation = {}

---Whether the named clip is playing.
---@param clip string
---@return boolean
function Engine.Animation:IsPlaying(clip) end

---Plays the default clip, or the named one.
---@param clip string
---@return boolean
---@overload fun(self: Engine.Animation): boolean
function Engine.Animation:Play(clip) end

---Sets the playback speed of the named clip.
---@param clip string
---@param speed number
function Engine.Animation:SetSpeed(clip, speed) end

---Stops every clip.
function Engine.Animation:Stop() end

---Plays the states of an animation controller.
---@class Engine.Animator : Engine.MonoBehaviour
---@field layerCount integer (read-only) Number of layers.
---@field speed number Playback speed.
Engine.Animator = {}

---Fades into the named state over a normalised duration.
---@param stateName string
---@param duration number
function Engine.Animator:CrossFade(stateName, duration) end

---Length in seconds of the current state on a layer.
---@param layer integer
---@return number
function Engine.Animator:GetCurrentStateLength(layer) end

---Name of the current state on a layer.
---@param layer integer
---@return string
function Engine.Animator:GetCurrentStateName(layer) end

---Normalised time of the current state on a layer.
---@param layer integer
---@return number
function Engine.Animator:GetCurrentStateNormalizedTime(layer) end

---Whether a layer is between two states.
---@param layer integer
---@return boolean
function Engine.Animator:IsInTransition(layer) end

---Plays the named state, on a layer if given.
---@param stateName string
---@param layer integer
---@overload fun(self: Engine.Animator, stateName: string)
function Engine.Animator:Play(stateName, layer) end

---The running application: paths, platform, frame rate, quitting.
---@class Engine.Application
---@field dataPath string (static) (read-only) Folder of the application's data.
---@field identifier string (static) (read-only) The application identifier.
---@field isMobilePlatform boolean (static) (read-only) Whether it runs on a mobile platform.
---@field isPlaying boolean (static) (read-only) Whether the player is running.
---@field persistentDataPath string (static) (read-only) Folder for data kept between runs.
---@field platform string (static) (read-only) The platform it runs on.
---@field productName string (static) (read-only) The product name.
---@field runInBackground boolean (static) Whether it keeps running when not focused.
---@field streamingAssetsPath string (static) (read-only) Folder of the streaming assets.
---@field targetFrameRate integer (static) Frame rate the player aims for.
---@field temporaryCachePath string (static) (read-only) Folder for temporary files.
---@field version string (static) (read-only) The application version.
Engine.Application = {}

---Opens a URL with the system's handler.
---@param url string
function Engine.Application.OpenURL(url) end

---Quits the application, with an exit code if given.
---@param code integer
---@overload fun()
function Engine.Application.Quit(code) end

---A loaded asset bundle.
---@class Engine.AssetBundle : Engine.Object
---@field IsUnloaded boolean (read-only) Whether the bundle has been unloaded.
Engine.AssetBundle = {}

---Whether the bundle holds an asset of that name.
---@param name string
---@return boolean
function Engine.AssetBundle:Contains(name) end

---Names of every asset in the bundle.
---@return string[]
function Engine.AssetBundle:GetAllAssetNames() end

---Loads an asset by name, of a kind if given ("TextAsset", "Prefab" ...); nil when missing.
---@param name string
---@param kind string?
---@return Engine.Object?
---@overload fun(self: Engine.AssetBundle, name: string): Engine.Object?
function Engine.AssetBundle:LoadAsset(name, kind) end

---Sound data.
---@class Engine.AudioClip : Engine.Object
---@field channels integer (read-only) Number of channels.
---@field frequency integer (read-only) Sample rate in hertz.
---@field length number (read-only) Length in seconds.
---@field samples integer (read-only) Length in samples.
Engine.AudioClip = {}

---The listener of every sound: master volume and pause.
---@class Engine.AudioListener : Engine.Behaviour
---@field pause boolean (static) Pauses every sound.
---@field volume number (static) Master volume, 0 to 1.
Engine.AudioListener = {}

---Plays a clip.
---@class Engine.AudioSource : Engine.MonoBehaviour
---@field clip Engine.AudioClip? The clip to play.
---@field isPlaying boolean (read-only) Whether it is playing.
---@field loop boolean Whether the clip loops.
---@field mute boolean Whether it is muted.
---@field pitch number Pitch (playback speed) factor.
---@field playOnAwake boolean Plays when the object wakes.
---@field time number Playback position in seconds.
---@field volume number Volume, 0 to 1.
Engine.AudioSource = {}

---Pauses playback.
function Engine.AudioSource:Pause() end

---Plays the clip.
function Engine.AudioSource:Play() end

---Stops playback.
function Engine.AudioSource:Stop() end

---Resumes paused playback.
function Engine.AudioSource:UnPause() end

---A component that can be enabled and disabled.
---@class Engine.Behaviour : Engine.Component
---@field enabled boolean Whether the behaviour is enabled.
---@field isActiveAndEnabled boolean (read-only) Enabled and on an active object.
Engine.Behaviour = {}

---A box-shaped collider.
---@class Engine.BoxCollider : Engine.Behaviour
---@field center Engine.Vector3 Centre of the box, local.
---@field isTrigger boolean Whether the collider is a trigger.
---@field size Engine.Vector3 Size of the box, local.
Engine.BoxCollider = {}

---The point of the box nearest a world position.
---@param worldPoint Engine.Vector3
---@return Engine.Vector3
function Engine.BoxCollider:ClosestPoint(worldPoint) end

---Whether a world position is inside the box.
---@param worldPoint Engine.Vector3
---@return boolean
function Engine.BoxCollider:Contains(worldPoint) end

---A camera.
---@class Engine.Camera : Engine.Behaviour
---@field aspect number (read-only) Width over height.
---@field depth number Drawing order among cameras.
---@field farClipPlane number Far clipping distance.
---@field fieldOfView number Vertical field of view in degrees.
---@field nearClipPlane number Near clipping distance.
---@field orthographic boolean Whether the projection is orthographic.
---@field orthographicSize number Half the view height in orthographic mode.
---@field pixelHeight integer (read-only) Height of the view in pixels.
---@field pixelWidth integer (read-only) Width of the view in pixels.
---@field main Engine.Camera? (static) (read-only) The camera tagged "MainCamera", or nil.
Engine.Camera = {}

---The world position of a screen point (z: distance from the camera).
---@param screenPoint Engine.Vector3
---@return Engine.Vector3
function Engine.Camera:ScreenToWorldPoint(screenPoint) end

---The screen point of a world position.
---@param worldPoint Engine.Vector3
---@return Engine.Vector3
function Engine.Camera:WorldToScreenPoint(worldPoint) end

---A colour with red, green, blue and alpha from 0 to 1.
---@class Engine.Color
---@field a number Alpha.
---@field b number Blue.
---@field g number Green.
---@field r number Red.
---@field black Engine.Color (static) (read-only) Black.
---@field blue Engine.Color (static) (read-only) Blue.
---@field clear Engine.Color (static) (read-only) Fully transparent.
---@field green Engine.Color (static) (read-only) Green.
---@field red Engine.Color (static) (read-only) Red.
---@field white Engine.Color (static) (read-only) White.
---@operator mul(number): Engine.Color
---@overload fun(): Engine.Color
---@overload fun(red: number, green: number, blue: number): Engine.Color
---@overload fun(red: number, green: number, blue: number, alpha: number): Engine.Color
Engine.Color = {}

---A colour from red, green, blue and alpha (0 to 1; alpha 1 if left out).
---@param red number
---@param green number
---@param blue number
---@param alpha number
---@return Engine.Color
---@overload fun(): Engine.Color
---@overload fun(red: number, green: number, blue: number): Engine.Color
function Engine.Color.New(red, green, blue, alpha) end

---The colour between from and to at t (0 to 1).
---@param from Engine.Color
---@param to Engine.Color
---@param t number
---@return Engine.Color
function Engine.Color.Lerp(from, to, t) end

---A part of a game object.
---@class Engine.Component : Engine.Object
---@field gameObject Engine.GameObject? (read-only) The object the component is on.
---@field tag string (read-only) The tag of its object.
---@field transform Engine.Transform? (read-only) The transform of its object.
Engine.Component = {}

---Whether its object has that tag.
---@param tag string
---@return boolean
function Engine.Component:CompareTag(tag) end

---A component of that type name on its object, or nil.
---@param type string
---@return Engine.Component?
function Engine.Component:GetComponent(type) end

---The engine log.
---@class Engine.Console
Engine.Console = {}

---Writes a line to the log.
---@param message string
function Engine.Console.Log(message) end

---Writes an error to the log.
---@param message string
function Engine.Console.LogError(message) end

---Writes a warning to the log.
---@param message string
function Engine.Console.LogWarning(message) end

---A routine started from Lua.
---@class Engine.Coroutine
Engine.Coroutine = {}

---Whether the routine has ended.
---@return boolean
function Engine.Coroutine:IsDone() end

---Whether the routine is still running.
---@return boolean
function Engine.Coroutine:IsRunning() end

---Whether the routine was stopped.
---@return boolean
function Engine.Coroutine:IsStopped() end

---Starts a routine from a function.
function Engine.Coroutine:StartCoroutine() end

---An object in the scene, holding components.
---@class Engine.GameObject : Engine.Object
---@field activeInHierarchy boolean (read-only) Whether it and all its parents are active.
---@field activeSelf boolean (read-only) Its own active flag.
---@field layer integer The layer it is on.
---@field tag string Its tag.
---@field transform Engine.Transform? (read-only) Its transform.
---@overload fun(name: string): Engine.GameObject
---@overload fun(): Engine.GameObject
Engine.GameObject = {}

---A new, empty object with that name.
---@param name string
---@return Engine.GameObject
---@overload fun(): Engine.GameObject
function Engine.GameObject.New(name) end

---Adds a component by type name and returns it.
---@param typeName string
---@return Engine.Component?
function Engine.GameObject:AddComponent(typeName) end

---Whether it has that tag.
---@param tag string
---@return boolean
function Engine.GameObject:CompareTag(tag) end

---A component of that type name, or nil.
---@param type string
---@return Engine.Component?
function Engine.GameObject:GetComponent(type) end

---Turns the object on or off.
---@param active boolean
function Engine.GameObject:SetActive(active) end

---The active object at that name or path, or nil.
---@param path string
---@return Engine.GameObject?
function Engine.GameObject.Find(path) end

---An active object with that tag, or nil.
---@param tag string
---@return Engine.GameObject?
function Engine.GameObject.FindWithTag(tag) end

---Mouse and touch input.
---@class Engine.Input
---@field mousePosition Engine.Vector3 (static) (read-only) Pointer position in screen pixels.
---@field mouseScrollDelta Engine.Vector2 (static) (read-only) Scroll this frame.
---@field multiTouchEnabled boolean (static) Whether several touches are tracked.
---@field touchCount integer (static) (read-only) Touches this frame.
---@field touchSupported boolean (static) (read-only) Whether the device has touch input.
Engine.Input = {}

---Whether a mouse button is held.
---@param button integer
---@return boolean
function Engine.Input.GetMouseButton(button) end

---Whether a mouse button went down this frame.
---@param button integer
---@return boolean
function Engine.Input.GetMouseButtonDown(button) end

---Whether a mouse button went up this frame.
---@param button integer
---@return boolean
function Engine.Input.GetMouseButtonUp(button) end

---The touch at an index (0-based) of this frame.
---@param index integer
---@return Engine.Touch
function Engine.Input.GetTouch(index) end

---Layer names and numbers.
---@class Engine.LayerMask
Engine.LayerMask = {}

---The name of a layer number.
---@param layer integer
---@return string
function Engine.LayerMask.LayerToName(layer) end

---The number of a named layer, -1 if none.
---@param name string
---@return integer
function Engine.LayerMask.NameToLayer(name) end

---A shader with its property values.
---@class Engine.Material : Engine.Object
---@field shader string (read-only) Its shader name.
---@overload fun(): Engine.Material
---@overload fun(shader: string): Engine.Material
Engine.Material = {}

---A material with that shader name.
---@param shader string
---@return Engine.Material
---@overload fun(): Engine.Material
function Engine.Material.New(shader) end

---A colour property.
---@param name string
---@return Engine.Color
function Engine.Material:GetColor(name) end

---A number property.
---@param name string
---@return number
function Engine.Material:GetFloat(name) end

---Whether it has that property.
---@param name string
---@return boolean
function Engine.Material:HasProperty(name) end

---Sets a colour property.
---@param name string
---@param color Engine.Color
function Engine.Material:SetColor(name, color) end

---Sets a number property.
---@param name string
---@param value number
function Engine.Material:SetFloat(name, value) end

---A behaviour with invokes and routines.
---@class Engine.MonoBehaviour : Engine.Behaviour
Engine.MonoBehaviour = {}

---Cancels every pending invoke.
function Engine.MonoBehaviour:CancelInvoke() end

---Whether an invoke is pending.
---@return boolean
function Engine.MonoBehaviour:IsInvoking() end

---Stops the routines the behaviour started.
function Engine.MonoBehaviour:StopAllCoroutines() end

---The base of every engine object; reads as gone once destroyed.
---@class Engine.Object
---@field name string The object's name.
Engine.Object = {}

---An id unique to this object in the run.
---@return integer
function Engine.Object:GetInstanceID() end

---Destroys the object, after a delay in seconds if given.
---@param obj Engine.Object?
---@param delay number
---@overload fun(obj: Engine.Object?)
function Engine.Object.Destroy(obj, delay) end

---Destroys the object at once.
---@param obj Engine.Object?
function Engine.Object.DestroyImmediate(obj) end

---Keeps the object when the scene changes.
---@param obj Engine.Object?
function Engine.Object.DontDestroyOnLoad(obj) end

---A copy of an object, under a parent if given.
---@param original Engine.GameObject?
---@param parent Engine.Transform?
---@return Engine.GameObject?
---@overload fun(original: Engine.GameObject?): Engine.GameObject?
function Engine.Object.Instantiate(original, parent) end

---A particle effect.
---@class Engine.ParticleSystem : Engine.MonoBehaviour
---@field duration number Length of one cycle in seconds.
---@field isEmitting boolean (read-only) Whether it emits.
---@field isPaused boolean (read-only) Whether it is paused.
---@field isPlaying boolean (read-only) Whether it plays.
---@field isStopped boolean (read-only) Whether it is stopped.
---@field loop boolean Whether it loops.
---@field simulationSpeed number Speed factor of the simulation.
---@field time number (read-only) Playback position in seconds.
---@field useUnscaledTime boolean Runs on unscaled time.
Engine.ParticleSystem = {}

---Pauses.
function Engine.ParticleSystem:Pause() end

---Plays, with its children unless told otherwise.
---@param withChildren boolean
---@overload fun(self: Engine.ParticleSystem)
function Engine.ParticleSystem:Play(withChildren) end

---Advances the simulation by a time in seconds.
---@param time number
---@param withChildren boolean
---@param restart boolean
---@overload fun(self: Engine.ParticleSystem, time: number)
function Engine.ParticleSystem:Simulate(time, withChildren, restart) end

---Stops, with its children unless told otherwise.
---@param withChildren boolean
---@overload fun(self: Engine.ParticleSystem)
function Engine.ParticleSystem:Stop(withChildren) end

---Small values kept between runs.
---@class Engine.PlayerPrefs
Engine.PlayerPrefs = {}

---Deletes every key.
function Engine.PlayerPrefs.DeleteAll() end

---Deletes a key.
---@param key string
function Engine.PlayerPrefs.DeleteKey(key) end

---A stored number, or the default (0 if not given).
---@param key string
---@param defaultValue number
---@return number
---@overload fun(key: string): number
function Engine.PlayerPrefs.GetFloat(key, defaultValue) end

---A stored integer, or the default (0 if not given).
---@param key string
---@param defaultValue integer
---@return integer
---@overload fun(key: string): integer
function Engine.PlayerPrefs.GetInt(key, defaultValue) end

---A stored string, or the default ("" if not given).
---@param key string
---@param defaultValue string
---@return string
---@overload fun(key: string): string
function Engine.PlayerPrefs.GetString(key, defaultValue) end

---Whether the key is stored.
---@param key string
---@return boolean
function Engine.PlayerPrefs.HasKey(key) end

---Writes the stored values to disk.
---@return boolean
function Engine.PlayerPrefs.Save() end

---Stores a number.
---@param key string
---@param value number
function Engine.PlayerPrefs.SetFloat(key, value) end

---Stores an integer.
---@param key string
---@param value integer
function Engine.PlayerPrefs.SetInt(key, value) end

---Stores a string.
---@param key string
---@param value string
function Engine.PlayerPrefs.SetString(key, value) end

---A template object to instantiate.
---@class Engine.Prefab : Engine.Object
Engine.Prefab = {}

---A rotation.
---@class Engine.Quaternion
---@field eulerAngles Engine.Vector3 (read-only) The rotation as Euler angles in degrees.
---@field w number W component.
---@field x number X component.
---@field y number Y component.
---@field z number Z component.
---@field identity Engine.Quaternion (static) (read-only) No rotation.
---@operator mul(Engine.Quaternion): Engine.Quaternion
---@operator mul(Engine.Vector3): Engine.Vector3
---@overload fun(): Engine.Quaternion
---@overload fun(x: number, y: number, z: number, w: number): Engine.Quaternion
Engine.Quaternion = {}

---A rotation from its components.
---@param x number
---@param y number
---@param z number
---@param w number
---@return Engine.Quaternion
---@overload fun(): Engine.Quaternion
function Engine.Quaternion.New(x, y, z, w) end

---Angle in degrees between two rotations.
---@param from Engine.Quaternion
---@param to Engine.Quaternion
---@return number
function Engine.Quaternion.Angle(from, to) end

---A rotation of an angle in degrees about an axis.
---@param angleDeg number
---@param axis Engine.Vector3
---@return Engine.Quaternion
function Engine.Quaternion.AngleAxis(angleDeg, axis) end

---A rotation from Euler angles in degrees.
---@param xDeg number
---@param yDeg number
---@param zDeg number
---@return Engine.Quaternion
---@overload fun(euler: Engine.Vector3): Engine.Quaternion
function Engine.Quaternion.Euler(xDeg, yDeg, zDeg) end

---The opposite rotation.
---@param rotation Engine.Quaternion
---@return Engine.Quaternion
function Engine.Quaternion.Inverse(rotation) end

---The product lhs * rhs.
---@param lhs Engine.Quaternion
---@param rhs Engine.Quaternion
---@return Engine.Quaternion
function Engine.Quaternion.Mul(lhs, rhs) end

---A vector turned by a rotation.
---@param rotation Engine.Quaternion
---@param vector Engine.Vector3
---@return Engine.Vector3
function Engine.Quaternion.Rotate(rotation, vector) end

---Spherical interpolation between two rotations at t (0 to 1).
---@param from Engine.Quaternion
---@param to Engine.Quaternion
---@param t number
---@return Engine.Quaternion
function Engine.Quaternion.Slerp(from, to, t) end

---A rectangle from its lower left corner and size.
---@class Engine.Rect
---@field height number Height.
---@field width number Width.
---@field x number Left edge.
---@field y number Bottom edge.
---@overload fun(): Engine.Rect
---@overload fun(x: number, y: number, width: number, height: number): Engine.Rect
Engine.Rect = {}

---A rectangle from its corner and size.
---@param x number
---@param y number
---@param width number
---@param height number
---@return Engine.Rect
---@overload fun(): Engine.Rect
function Engine.Rect.New(x, y, width, height) end

---Draws an object: material and sorting.
---@class Engine.Renderer : Engine.Behaviour
---@field material Engine.Material? (read-only) Its material.
---@field sharedMaterial Engine.Material? The material it shares.
---@field sortingLayerID integer Id of its sorting layer.
---@field sortingLayerName string Name of its sorting layer.
---@field sortingOrder integer Order within its sorting layer.
Engine.Renderer = {}

---The screen: size, density, resolution.
---@class Engine.Screen
---@field dpi number (static) (read-only) Screen density in dots per inch.
---@field fullScreen boolean (static) (read-only) Whether it runs full screen.
---@field height integer (static) (read-only) Height in pixels.
---@field sleepTimeout integer (static) Seconds before the screen dims (-1: never).
---@field width integer (static) (read-only) Width in pixels.
Engine.Screen = {}

---Sets the resolution in pixels.
---@param width integer
---@param height integer
function Engine.Screen.SetResolution(width, height) end

---Sorting layer names and ids.
---@class Engine.SortingLayer
Engine.SortingLayer = {}

---The name of a sorting layer id.
---@param id integer
---@return string
function Engine.SortingLayer.IDToName(id) end

---The id of a named sorting layer.
---@param name string
---@return integer
function Engine.SortingLayer.NameToID(name) end

---A part of a texture to draw.
---@class Engine.Sprite : Engine.Object
---@field atlasTag string (read-only) Tag of the atlas it belongs to.
---@field pivot Engine.Vector2 (read-only) Pivot point in pixels.
---@field rect Engine.Rect (read-only) Its rectangle in the texture.
---@field texture Engine.Texture2D? (read-only) Its texture.
Engine.Sprite = {}

---The device.
---@class Engine.SystemInfo
---@field deviceModel string (static) (read-only) Device model.
---@field deviceName string (static) (read-only) Device name.
---@field deviceUniqueIdentifier string (static) (read-only) An identifier unique to the device.
---@field operatingSystem string (static) (read-only) Operating system and version.
---@field systemMemorySize integer (static) (read-only) Memory in megabytes.
Engine.SystemInfo = {}

---A text or byte file asset.
---@class Engine.TextAsset : Engine.Object
---@field bytes string (read-only) The contents as bytes.
---@field size integer (read-only) Size in bytes.
---@field text string (read-only) The contents as text.
Engine.TextAsset = {}

---An image.
---@class Engine.Texture2D : Engine.Object
---@field height integer (read-only) Height in pixels.
---@field width integer (read-only) Width in pixels.
Engine.Texture2D = {}

---The colour of a pixel.
---@param x integer
---@param y integer
---@return Engine.Color
function Engine.Texture2D:GetPixel(x, y) end

---Frame and clock times.
---@class Engine.Time
---@field captureFramerate integer (static) Fixed frame rate for capture (0: off).
---@field deltaTime number (static) (read-only) Seconds since the last frame, scaled.
---@field fixedDeltaTime number (static) Seconds per fixed step.
---@field fixedTime number (static) (read-only) Time of the latest fixed step.
---@field fixedUnscaledDeltaTime number (static) (read-only) Seconds per fixed step, unscaled.
---@field fixedUnscaledTime number (static) (read-only) Unscaled time of the latest fixed step.
---@field frameCount integer (static) (read-only) Frames since start.
---@field inFixedTimeStep boolean (static) (read-only) Whether a fixed step is running.
---@field maximumDeltaTime number (static) Longest frame time counted.
---@field maximumParticleDeltaTime number (static) Longest particle step.
---@field realtimeSinceStartup number (static) (read-only) Real seconds since start.
---@field renderedFrameCount integer (static) (read-only) Frames drawn since start.
---@field smoothDeltaTime number (static) (read-only) Smoothed frame time.
---@field time number (static) (read-only) Scaled seconds since start.
---@field timeScale number (static) Speed of scaled time (1: normal).
---@field timeSinceLevelLoad number (static) (read-only) Seconds since the scene loaded.
---@field unscaledDeltaTime number (static) (read-only) Seconds since the last frame, unscaled.
---@field unscaledTime number (static) (read-only) Unscaled seconds since start.
Engine.Time = {}

---One touch of this frame.
---@class Engine.Touch
---@field deltaPosition Engine.Vector2 Movement since the last frame.
---@field fingerId integer Id of the finger.
---@field phase Engine.TouchPhase Phase of the touch.
---@field position Engine.Vector2 Position in screen pixels.
---@field tapCount integer Number of taps.
Engine.Touch = {}

---A trail behind a moving object.
---@class Engine.TrailRenderer : Engine.MonoBehaviour
---@field positionCount integer (read-only) Number of points in the trail.
Engine.TrailRenderer = {}

---Removes every point.
function Engine.TrailRenderer:Clear() end

---Position, rotation, scale and parent of an object.
---@class Engine.Transform : Engine.Component
---@field childCount integer (read-only) Number of children.
---@field eulerAngles Engine.Vector3 World rotation as Euler angles in degrees.
---@field forward Engine.Vector3 (read-only) World forward direction.
---@field localEulerAngles Engine.Vector3 Local rotation as Euler angles in degrees.
---@field localPosition Engine.Vector3 Position relative to the parent.
---@field localRotation Engine.Quaternion Rotation relative to the parent.
---@field localScale Engine.Vector3 Scale relative to the parent.
---@field lossyScale Engine.Vector3 (read-only) Approximate world scale.
---@field parent Engine.Transform? The parent, or nil.
---@field position Engine.Vector3 World position.
---@field right Engine.Vector3 (read-only) World right direction.
---@field root Engine.Transform? (read-only) The topmost parent.
---@field rotation Engine.Quaternion World rotation.
---@field up Engine.Vector3 (read-only) World up direction.
Engine.Transform = {}

---Unparents every child.
function Engine.Transform:DetachChildren() end

---A descendant at a path ("a/b"), or nil.
---@param path string
---@return Engine.Transform?
function Engine.Transform:Find(path) end

---The child at an index (0-based).
---@param index integer
---@return Engine.Transform?
function Engine.Transform:GetChild(index) end

---The path of names from the root.
---@return string
function Engine.Transform:GetPath() end

---Index among its siblings.
---@return integer
function Engine.Transform:GetSiblingIndex() end

---A world position in local space.
---@param worldPoint Engine.Vector3
---@return Engine.Vector3
function Engine.Transform:InverseTransformPoint(worldPoint) end

---Whether it is the transform or below it.
---@param parent Engine.Transform?
---@return boolean
function Engine.Transform:IsChildOf(parent) end

---Rotates by Euler angles in degrees, in world space if told.
---@param eulers Engine.Vector3
---@param worldPoint boolean
---@overload fun(self: Engine.Transform, eulers: Engine.Vector3)
function Engine.Transform:Rotate(eulers, worldPoint) end

---Moves it first among its siblings.
function Engine.Transform:SetAsFirstSibling() end

---Moves it last among its siblings.
function Engine.Transform:SetAsLastSibling() end

---Sets the parent (nil: none), keeping the world position unless told otherwise.
---@param parent Engine.Transform?
---@param worldPositionStays boolean
---@overload fun(self: Engine.Transform, parent: Engine.Transform?)
function Engine.Transform:SetParent(parent, worldPositionStays) end

---Moves it to an index among its siblings.
---@param index integer
function Engine.Transform:SetSiblingIndex(index) end

---A local position in world space.
---@param localPoint Engine.Vector3
---@return Engine.Vector3
function Engine.Transform:TransformPoint(localPoint) end

---Moves by an offset, in world space if told.
---@param translation Engine.Vector3
---@param worldPoint boolean
---@overload fun(self: Engine.Transform, translation: Engine.Vector3)
function Engine.Transform:Translate(translation, worldPoint) end

Engine.Tween = {}

---Tweens, pauses and calls played in order.
---@class Engine.Tween.Sequence : Engine.Tween.Tween
Engine.Tween.Sequence = {}

---Adds a tween at the end.
---@param tween Engine.Tween.Tween?
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:Append(tween) end

---Adds a call at the end.
---@param fn fun()
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:AppendCallback(fn) end

---Adds a pause at the end, in seconds.
---@param seconds number
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:AppendInterval(seconds) end

---Inserts a tween at a time in seconds.
---@param at number
---@param tween Engine.Tween.Tween?
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:Insert(at, tween) end

---Inserts a call at a time in seconds.
---@param at number
---@param fn fun()
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:InsertCallback(at, fn) end

---Plays a tween together with the last one added.
---@param tween Engine.Tween.Tween?
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:Join(tween) end

---Adds a tween at the start.
---@param tween Engine.Tween.Tween?
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:Prepend(tween) end

---Adds a pause at the start, in seconds.
---@param seconds number
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:PrependInterval(seconds) end

---A running tween; its setters return the tween for chaining.
---@class Engine.Tween.Tween
Engine.Tween.Tween = {}

---Jumps to the end.
function Engine.Tween.Tween:Complete() end

---Loops finished so far.
---@return integer
function Engine.Tween.Tween:CompletedLoops() end

---Start delay in seconds.
---@return number
function Engine.Tween.Tween:Delay() end

---Length in seconds, of one loop or of all loops.
---@param includeLoops boolean
---@return number
---@overload fun(self: Engine.Tween.Tween): number
function Engine.Tween.Tween:Duration(includeLoops) end

---Seconds played.
---@return number
function Engine.Tween.Tween:Elapsed() end

---Share of the tween played, 0 to 1.
---@return number
function Engine.Tween.Tween:ElapsedPercentage() end

---Jumps to a time in seconds, playing on if told.
---@param seconds number
---@param andPlay boolean
---@overload fun(self: Engine.Tween.Tween, seconds: number)
function Engine.Tween.Tween:Goto(seconds, andPlay) end

---Whether the tween is alive.
---@return boolean
function Engine.Tween.Tween:IsActive() end

---Whether it has completed.
---@return boolean
function Engine.Tween.Tween:IsComplete() end

---Whether it is playing.
---@return boolean
function Engine.Tween.Tween:IsPlaying() end

---Kills the tween, completing it first if told.
---@param complete boolean
---@overload fun(self: Engine.Tween.Tween)
function Engine.Tween.Tween:Kill(complete) end

---Number of loops (-1: endless).
---@return integer
function Engine.Tween.Tween:Loops() end

---Calls back when it completes; returns the tween.
---@param fn fun()
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnComplete(fn) end

---Calls back when it is killed; returns the tween.
---@param fn fun()
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnKill(fn) end

---Calls back when it pauses; returns the tween.
---@param fn fun()
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnPause(fn) end

---Calls back when it plays; returns the tween.
---@param fn fun()
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnPlay(fn) end

---Calls back when it starts; returns the tween.
---@param fn fun()
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnStart(fn) end

---Calls back after each loop; returns the tween.
---@param fn fun()
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnStepComplete(fn) end

---Calls back every update; returns the tween.
---@param fn fun()
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnUpdate(fn) end

---Pauses.
function Engine.Tween.Tween:Pause() end

---Plays.
function Engine.Tween.Tween:Play() end

---Plays again from the start.
function Engine.Tween.Tween:Restart() end

---Goes back to the start and pauses.
function Engine.Tween.Tween:Rewind() end

---Whether it is killed on completion; returns the tween.
---@param value boolean
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetAutoKill(value) end

---Sets the start delay in seconds; returns the tween.
---@param seconds number
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetDelay(seconds) end

---Sets the easing (with amplitude and period for elastic and back eases); returns the tween.
---@param ease Engine.Tween.Ease
---@param amplitude number
---@param period number
---@return Engine.Tween.Tween?
---@overload fun(self: Engine.Tween.Tween, ease: Engine.Tween.Ease): Engine.Tween.Tween?
---@overload fun(self: Engine.Tween.Tween, ease: Engine.Tween.Ease, amplitude: number): Engine.Tween.Tween?
function Engine.Tween.Tween:SetEase(ease, amplitude, period) end

---Sets the loop count (-1: endless) and kind; returns the tween.
---@param loops integer
---@param type Engine.Tween.LoopType
---@return Engine.Tween.Tween?
---@overload fun(self: Engine.Tween.Tween, loops: integer): Engine.Tween.Tween?
function Engine.Tween.Tween:SetLoops(loops, type) end

---Whether end values are relative to the start; returns the tween.
---@param value boolean
---@return Engine.Tween.Tween?
---@overload fun(self: Engine.Tween.Tween): Engine.Tween.Tween?
function Engine.Tween.Tween:SetRelative(value) end

---Whether values snap to integers; returns the tween.
---@param value boolean
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetSnapping(value) end

---Sets the object the tween is filed under; returns the tween.
---@param target Engine.Object?
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetTarget(target) end

---Whether it runs on unscaled time; returns the tween.
---@param ignoreTimeScale boolean
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetUpdate(ignoreTimeScale) end

---Pauses if playing, else plays.
function Engine.Tween.Tween:TogglePause() end

---Starts and controls tweens.
---@class Engine.Tween.Tweens
Engine.Tween.Tweens = {}

---Number of live tweens.
---@return integer
function Engine.Tween.Tweens.ActiveCount() end

---Completes the tweens of a target; returns how many.
---@param target Engine.Object?
---@return integer
function Engine.Tween.Tweens.Complete(target) end

---Calls a function after a delay in seconds.
---@param delay number
---@param fn fun()
---@param ignoreTimeScale boolean
---@return Engine.Tween.Tween?
---@overload fun(delay: number, fn: fun()): Engine.Tween.Tween?
function Engine.Tween.Tweens.DelayedCall(delay, fn, ignoreTimeScale) end

---Whether a target has tweens (playing ones only if told).
---@param target Engine.Object?
---@param onlyPlaying boolean
---@return boolean
---@overload fun(target: Engine.Object?): boolean
function Engine.Tween.Tweens.IsTweening(target, onlyPlaying) end

---Kills the tweens of a target, completing them first if told; returns how many.
---@param target Engine.Object?
---@param complete boolean
---@return integer
---@overload fun(target: Engine.Object?): integer
function Engine.Tween.Tweens.Kill(target, complete) end

---Kills every tween, completing them first if told; returns how many.
---@param complete boolean
---@return integer
---@overload fun(): integer
function Engine.Tween.Tweens.KillAll(complete) end

---Tweens the local position.
---@param target Engine.Transform?
---@param endValue Engine.Vector3
---@param duration number
---@param snap boolean
---@return Engine.Tween.Tween?
---@overload fun(target: Engine.Transform?, endValue: Engine.Vector3, duration: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalMove(target, endValue, duration, snap) end

---Tweens the local x.
---@param target Engine.Transform?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalMoveX(target, endValue, duration) end

---Tweens the local y.
---@param target Engine.Transform?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalMoveY(target, endValue, duration) end

---Tweens the local z.
---@param target Engine.Transform?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalMoveZ(target, endValue, duration) end

---Tweens the local rotation to Euler angles.
---@param target Engine.Transform?
---@param euler Engine.Vector3
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalRotate(target, euler, duration) end

---Tweens a colour property of a material ("_Color" if not named).
---@param material Engine.Material?
---@param property string
---@param endValue Engine.Color
---@param duration number
---@return Engine.Tween.Tween?
---@overload fun(material: Engine.Material?, endValue: Engine.Color, duration: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.MaterialColor(material, property, endValue, duration) end

---Tweens the alpha of a material colour ("_Color" if not named).
---@param material Engine.Material?
---@param property string
---@param alpha number
---@param duration number
---@return Engine.Tween.Tween?
---@overload fun(material: Engine.Material?, alpha: number, duration: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.MaterialFade(material, property, alpha, duration) end

---Tweens a number property of a material.
---@param material Engine.Material?
---@param property string
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.MaterialFloat(material, property, endValue, duration) end

---Tweens the world position.
---@param target Engine.Transform?
---@param endValue Engine.Vector3
---@param duration number
---@param snap boolean
---@return Engine.Tween.Tween?
---@overload fun(target: Engine.Transform?, endValue: Engine.Vector3, duration: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.Move(target, endValue, duration, snap) end

---Tweens the world x.
---@param target Engine.Transform?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.MoveX(target, endValue, duration) end

---Tweens the world y.
---@param target Engine.Transform?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.MoveY(target, endValue, duration) end

---Tweens the world z.
---@param target Engine.Transform?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.MoveZ(target, endValue, duration) end

---Pauses the tweens of a target; returns how many.
---@param target Engine.Object?
---@return integer
function Engine.Tween.Tweens.Pause(target) end

---Plays the tweens of a target; returns how many.
---@param target Engine.Object?
---@return integer
function Engine.Tween.Tweens.Play(target) end

---Number of playing tweens.
---@return integer
function Engine.Tween.Tweens.PlayingCount() end

---Tweens the world rotation to Euler angles.
---@param target Engine.Transform?
---@param euler Engine.Vector3
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.Rotate(target, euler, duration) end

---Tweens the local scale (a number scales all axes).
---@param target Engine.Transform?
---@param endValue Engine.Vector3
---@param duration number
---@return Engine.Tween.Tween?
---@overload fun(target: Engine.Transform?, endValue: number, duration: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.Scale(target, endValue, duration) end

---Tweens the local x scale.
---@param target Engine.Transform?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.ScaleX(target, endValue, duration) end

---Tweens the local y scale.
---@param target Engine.Transform?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.ScaleY(target, endValue, duration) end

---A new, empty sequence.
---@return Engine.Tween.Sequence?
function Engine.Tween.Tweens.Sequence() end

---Shakes the position for a duration.
---@param target Engine.Transform?
---@param duration number
---@param strength Engine.Vector3
---@param vibrato integer
---@param randomness number
---@param snapping boolean
---@param fadeOut boolean
---@return Engine.Tween.Tween?
---@overload fun(target: Engine.Transform?, duration: number, strength: Engine.Vector3): Engine.Tween.Tween?
function Engine.Tween.Tweens.ShakePosition(target, duration, strength, vibrato, randomness, snapping, fadeOut) end

---Tweens a value read by a getter and written by a setter, filed under a target if given.
---@param getter fun(): number
---@param setter fun(value: number)
---@param target Engine.Object?
---@param endValue number
---@param duration number
---@return Engine.Tween.Tween?
---@overload fun(getter: fun(): number, setter: fun(value: number), endValue: number, duration: number): Engine.Tween.Tween?
---@overload fun(getter: fun(): Engine.Vector2, setter: fun(value: Engine.Vector2), endValue: Engine.Vector2, duration: number): Engine.Tween.Tween?
---@overload fun(getter: fun(): Engine.Vector3, setter: fun(value: Engine.Vector3), endValue: Engine.Vector3, duration: number): Engine.Tween.Tween?
---@overload fun(getter: fun(): Engine.Color, setter: fun(value: Engine.Color), endValue: Engine.Color, duration: number): Engine.Tween.Tween?
---@overload fun(getter: fun(): Engine.Vector2, setter: fun(value: Engine.Vector2), target: Engine.Object?, endValue: Engine.Vector2, duration: number): Engine.Tween.Tween?
---@overload fun(getter: fun(): Engine.Vector3, setter: fun(value: Engine.Vector3), target: Engine.Object?, endValue: Engine.Vector3, duration: number): Engine.Tween.Tween?
---@overload fun(getter: fun(): Engine.Color, setter: fun(value: Engine.Color), target: Engine.Object?, endValue: Engine.Color, duration: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.To(getter, setter, target, endValue, duration) end

Engine.UI = {}

---A clickable control.
---@class Engine.UI.Button : Engine.UI.Selectable
---@field onClick Engine.UI.ButtonClickedEvent? (read-only) Raised when the button is clicked.
Engine.UI.Button = {}

---@class Engine.UI.ButtonClickedEvent
Engine.UI.ButtonClickedEvent = {}

---Adds a handler; returns its id.
---@param fn fun()
---@return integer
function Engine.UI.ButtonClickedEvent:AddListener(fn) end

---Number of handlers set in the editor.
---@return integer
function Engine.UI.ButtonClickedEvent:GetPersistentEventCount() end

---Calls every handler.
function Engine.UI.ButtonClickedEvent:Invoke() end

---Removes every handler.
function Engine.UI.ButtonClickedEvent:RemoveAllListeners() end

---Removes a handler by id.
---@param id integer
function Engine.UI.ButtonClickedEvent:RemoveListener(id) end

---The root of a UI drawing.
---@class Engine.UI.Canvas : Engine.Behaviour
---@field isRootCanvas boolean (read-only) Whether no canvas is above it.
---@field overrideSorting boolean Whether it sorts on its own.
---@field rootCanvas Engine.UI.Canvas? (read-only) The topmost canvas above it.
---@field scaleFactor number Scale of the canvas.
---@field sortingLayerID integer Id of its sorting layer.
---@field sortingLayerName string Name of its sorting layer.
---@field sortingOrder integer Order within its sorting layer.
---@field worldCamera Engine.Camera? The camera it draws for.
Engine.UI.Canvas = {}

---Lays out every canvas now.
function Engine.UI.Canvas.ForceUpdateCanvases() end

---Opacity and input for a group of UI objects.
---@class Engine.UI.CanvasGroup : Engine.Behaviour
---@field alpha number Opacity of the group, 0 to 1.
---@field blocksRaycasts boolean Whether the group takes pointer hits.
---@field ignoreParentGroups boolean Whether groups above it are ignored.
---@field interactable boolean Whether the group's controls take input.
Engine.UI.CanvasGroup = {}

---A list of options to choose one from.
---@class Engine.UI.Dropdown : Engine.UI.Selectable
---@field onValueChanged Engine.UI.DropdownEvent? (read-only) Raised with the new index.
---@field value integer Index of the chosen option.
Engine.UI.Dropdown = {}

---Adds options by text.
---@param texts string[]
function Engine.UI.Dropdown:AddOptions(texts) end

---Removes every option.
function Engine.UI.Dropdown:ClearOptions() end

---Redraws the chosen option.
function Engine.UI.Dropdown:RefreshShownValue() end

---@class Engine.UI.DropdownEvent
Engine.UI.DropdownEvent = {}

---Adds a handler; returns its id.
---@param fn fun(index: integer)
---@return integer
function Engine.UI.DropdownEvent:AddListener(fn) end

---Number of handlers set in the editor.
---@return integer
function Engine.UI.DropdownEvent:GetPersistentEventCount() end

---Calls every handler.
---@param value integer
function Engine.UI.DropdownEvent:Invoke(value) end

---Removes every handler.
function Engine.UI.DropdownEvent:RemoveAllListeners() end

---Removes a handler by id.
---@param id integer
function Engine.UI.DropdownEvent:RemoveListener(id) end

---Sends pointer input to UI objects.
---@class Engine.UI.EventSystem : Engine.MonoBehaviour
---@field currentSelectedGameObject Engine.GameObject? The selected object, or nil.
---@field pixelDragThreshold integer Pixels a pointer moves before a drag starts.
---@field current Engine.UI.EventSystem? (static) (read-only) The active event system.
Engine.UI.EventSystem = {}

---Whether a pointer (by id) is over a UI object.
---@param id integer
---@return boolean
---@overload fun(self: Engine.UI.EventSystem): boolean
function Engine.UI.EventSystem:IsPointerOverGameObject(id) end

---A drawn UI element.
---@class Engine.UI.Graphic : Engine.MonoBehaviour
---@field canvas Engine.UI.Canvas? (read-only) The canvas it draws on.
---@field color Engine.Color Its colour.
---@field material Engine.Material? Its material.
---@field raycastTarget boolean Whether it takes pointer hits.
---@field rectTransform Engine.UI.RectTransform? (read-only) Its rect transform.
Engine.UI.Graphic = {}

---Redraws and relays it out.
function Engine.UI.Graphic:SetAllDirty() end

---Rebuilds its mesh.
function Engine.UI.Graphic:SetVerticesDirty() end

---@class Engine.UI.GraphicRaycaster : Engine.Behaviour
Engine.UI.GraphicRaycaster = {}

---Draws a sprite.
---@class Engine.UI.Image : Engine.UI.MaskableGraphic
---@field fillAmount number Share of the image shown, 0 to 1.
---@field overrideSprite Engine.Sprite? Sprite shown instead of the sprite.
---@field preserveAspect boolean Whether the sprite keeps its aspect.
---@field sprite Engine.Sprite? The sprite shown.
Engine.UI.Image = {}

---Sizes it to its sprite.
function Engine.UI.Image:SetNativeSize() end

---Lays out UI rects.
---@class Engine.UI.LayoutRebuilder
Engine.UI.LayoutRebuilder = {}

---Lays out a rect and its children now.
---@param rect Engine.UI.RectTransform?
function Engine.UI.LayoutRebuilder.ForceRebuildLayoutImmediate(rect) end

---Lays out a rect at the end of the frame.
---@param rect Engine.UI.RectTransform?
function Engine.UI.LayoutRebuilder.MarkLayoutForRebuild(rect) end

---A drawn UI element masks can apply to.
---@class Engine.UI.MaskableGraphic : Engine.UI.Graphic
---@field maskable boolean Whether masks apply to it.
Engine.UI.MaskableGraphic = {}

---What a pointer event knows: position, press, drag.
---@class Engine.UI.PointerEventData
---@field clickCount integer Clicks in a row.
---@field clickTime number Time of the last click.
---@field delta Engine.Vector2 Movement since the last event.
---@field dragging boolean Whether a drag is on.
---@field eligibleForClick boolean Whether a release would click.
---@field pointerCurrentRaycastObject Engine.GameObject? (read-only) The object under the pointer.
---@field pointerDrag Engine.GameObject? (read-only) The object being dragged.
---@field pointerEnter Engine.GameObject? (read-only) The object the pointer entered.
---@field pointerId integer Id of the pointer.
---@field pointerPress Engine.GameObject? (read-only) The object pressed.
---@field position Engine.Vector2 Pointer position in screen pixels.
---@field pressPosition Engine.Vector2 Where the press happened.
---@field rawPointerPress Engine.GameObject? (read-only) The object hit by the press.
---@field scrollDelta Engine.Vector2 Scroll amount.
---@field used boolean (read-only) Whether the event was used.
---@overload fun(): Engine.UI.PointerEventData
Engine.UI.PointerEventData = {}

---Event data of the current event system.
---@return Engine.UI.PointerEventData
function Engine.UI.PointerEventData.New() end

---Clears the data.
function Engine.UI.PointerEventData:Reset() end

---Marks the event used.
function Engine.UI.PointerEventData:Use() end

---Draws a texture.
---@class Engine.UI.RawImage : Engine.UI.MaskableGraphic
---@field texture Engine.Texture2D? The texture shown.
---@field uvRect Engine.Rect Part of the texture shown.
Engine.UI.RawImage = {}

---Position and size of a UI element in its parent.
---@class Engine.UI.RectTransform : Engine.Transform
---@field anchorMax Engine.Vector2 Upper right anchor.
---@field anchorMin Engine.Vector2 Lower left anchor.
---@field anchoredPosition Engine.Vector2 Position of the pivot from the anchors.
---@field anchoredPosition3D Engine.Vector3 Position of the pivot from the anchors, with z.
---@field offsetMax Engine.Vector2 Upper right corner from the upper right anchor.
---@field offsetMin Engine.Vector2 Lower left corner from the lower left anchor.
---@field pivot Engine.Vector2 Pivot, 0 to 1 on each axis.
---@field rect Engine.Rect (read-only) Its rectangle, local.
---@field sizeDelta Engine.Vector2 Size beyond the anchors' span.
Engine.UI.RectTransform = {}

---Sets the size along an axis (0: horizontal, 1: vertical).
---@param axis integer
---@param size number
function Engine.UI.RectTransform:SetSizeWithCurrentAnchors(axis, size) end

---Screen and rect helpers.
---@class Engine.UI.RectTransformUtility
Engine.UI.RectTransformUtility = {}

---Whether a screen point is inside a rect.
---@param rect Engine.UI.RectTransform?
---@param screenPoint Engine.Vector2
---@return boolean
function Engine.UI.RectTransformUtility.RectangleContainsScreenPoint(rect, screenPoint) end

---The screen point of a world position through a camera (nil: overlay).
---@param cam Engine.Camera?
---@param worldPoint Engine.Vector3
---@return Engine.Vector2
function Engine.UI.RectTransformUtility.WorldToScreenPoint(cam, worldPoint) end

---A scrolling view.
---@class Engine.UI.ScrollRect : Engine.MonoBehaviour
---@field content Engine.UI.RectTransform? The content that scrolls.
---@field horizontal boolean Whether it scrolls sideways.
---@field horizontalNormalizedPosition number Horizontal position, 0 to 1.
---@field normalizedPosition Engine.Vector2 Position, 0 to 1 on each axis.
---@field onValueChanged Engine.UI.ScrollRectEvent? (read-only) Raised with the new position.
---@field velocity Engine.Vector2 Scroll speed.
---@field vertical boolean Whether it scrolls up and down.
---@field verticalNormalizedPosition number Vertical position, 0 to 1.
Engine.UI.ScrollRect = {}

---Stops the scroll's motion.
function Engine.UI.ScrollRect:StopMovement() end

---@class Engine.UI.ScrollRectEvent
Engine.UI.ScrollRectEvent = {}

---Adds a handler; returns its id.
---@param fn fun(position: Engine.Vector2)
---@return integer
function Engine.UI.ScrollRectEvent:AddListener(fn) end

---Number of handlers set in the editor.
---@return integer
function Engine.UI.ScrollRectEvent:GetPersistentEventCount() end

---Calls every handler.
---@param value Engine.Vector2
function Engine.UI.ScrollRectEvent:Invoke(value) end

---Removes every handler.
function Engine.UI.ScrollRectEvent:RemoveAllListeners() end

---Removes a handler by id.
---@param id integer
function Engine.UI.ScrollRectEvent:RemoveListener(id) end

---A control that takes input.
---@class Engine.UI.Selectable : Engine.MonoBehaviour
---@field interactable boolean Whether it takes input.
Engine.UI.Selectable = {}

---Whether it and its groups take input.
---@return boolean
function Engine.UI.Selectable:IsInteractable() end

---A value picked by dragging a handle.
---@class Engine.UI.Slider : Engine.UI.Selectable
---@field maxValue number Largest value.
---@field minValue number Smallest value.
---@field normalizedValue number Value, 0 to 1.
---@field onValueChanged Engine.UI.SliderEvent? (read-only) Raised with the new value.
---@field value number The value.
Engine.UI.Slider = {}

---@class Engine.UI.SliderEvent
Engine.UI.SliderEvent = {}

---Adds a handler; returns its id.
---@param fn fun(value: number)
---@return integer
function Engine.UI.SliderEvent:AddListener(fn) end

---Number of handlers set in the editor.
---@return integer
function Engine.UI.SliderEvent:GetPersistentEventCount() end

---Calls every handler.
---@param value number
function Engine.UI.SliderEvent:Invoke(value) end

---Removes every handler.
function Engine.UI.SliderEvent:RemoveAllListeners() end

---Removes a handler by id.
---@param id integer
function Engine.UI.SliderEvent:RemoveListener(id) end

---Draws text.
---@class Engine.UI.Text : Engine.UI.MaskableGraphic
---@field fontSize integer Font size.
---@field lineSpacing number Space between lines.
---@field preferredHeight number (read-only) Height the text needs.
---@field preferredWidth number (read-only) Width the text needs.
---@field supportRichText boolean Whether markup is read.
---@field text string The text shown.
Engine.UI.Text = {}

---An on/off control.
---@class Engine.UI.Toggle : Engine.UI.Selectable
---@field group Engine.UI.ToggleGroup? The group it belongs to.
---@field isOn boolean Whether it is on.
---@field onValueChanged Engine.UI.ToggleEvent? (read-only) Raised with the new state.
Engine.UI.Toggle = {}

---Sets the state without raising onValueChanged.
---@param value boolean
function Engine.UI.Toggle:SetIsOnWithoutNotify(value) end

---@class Engine.UI.ToggleEvent
Engine.UI.ToggleEvent = {}

---Adds a handler; returns its id.
---@param fn fun(isOn: boolean)
---@return integer
function Engine.UI.ToggleEvent:AddListener(fn) end

---Number of handlers set in the editor.
---@return integer
function Engine.UI.ToggleEvent:GetPersistentEventCount() end

---Calls every handler.
---@param value boolean
function Engine.UI.ToggleEvent:Invoke(value) end

---Removes every handler.
function Engine.UI.ToggleEvent:RemoveAllListeners() end

---Removes a handler by id.
---@param id integer
function Engine.UI.ToggleEvent:RemoveListener(id) end

---Toggles of which at most one is on.
---@class Engine.UI.ToggleGroup : Engine.MonoBehaviour
---@field allowSwitchOff boolean Whether all may be off.
Engine.UI.ToggleGroup = {}

---Whether any toggle is on.
---@return boolean
function Engine.UI.ToggleGroup:AnyTogglesOn() end

---Turns every toggle off.
function Engine.UI.ToggleGroup:SetAllTogglesOff() end

---A 2D vector.
---@class Engine.Vector2
---@field magnitude number (read-only) Length.
---@field normalized Engine.Vector2 (read-only) Same direction, length 1.
---@field sqrMagnitude number (read-only) Squared length.
---@field x number X component.
---@field y number Y component.
---@field one Engine.Vector2 (static) (read-only) (1, 1).
---@field zero Engine.Vector2 (static) (read-only) (0, 0).
---@operator add(Engine.Vector2): Engine.Vector2
---@operator div(number): Engine.Vector2
---@operator mul(number): Engine.Vector2
---@operator sub(Engine.Vector2): Engine.Vector2
---@operator unm: Engine.Vector2
---@overload fun(): Engine.Vector2
---@overload fun(x: number, y: number): Engine.Vector2
Engine.Vector2 = {}

---A vector from x and y (zero without arguments).
---@param x number
---@param y number
---@return Engine.Vector2
---@overload fun(): Engine.Vector2
function Engine.Vector2.New(x, y) end

---lhs + rhs.
---@param lhs Engine.Vector2
---@param rhs Engine.Vector2
---@return Engine.Vector2
function Engine.Vector2.Add(lhs, rhs) end

---Distance between two points.
---@param from Engine.Vector2
---@param to Engine.Vector2
---@return number
function Engine.Vector2.Distance(from, to) end

---Dot product.
---@param lhs Engine.Vector2
---@param rhs Engine.Vector2
---@return number
function Engine.Vector2.Dot(lhs, rhs) end

---Whether the two are equal.
---@param lhs Engine.Vector2
---@param rhs Engine.Vector2
---@return boolean
function Engine.Vector2.Equals(lhs, rhs) end

---The point between from and to at t (0 to 1).
---@param from Engine.Vector2
---@param to Engine.Vector2
---@param t number
---@return Engine.Vector2
function Engine.Vector2.Lerp(from, to, t) end

---The vector times a number.
---@param vector Engine.Vector2
---@param scale number
---@return Engine.Vector2
function Engine.Vector2.Mul(vector, scale) end

---lhs - rhs.
---@param lhs Engine.Vector2
---@param rhs Engine.Vector2
---@return Engine.Vector2
function Engine.Vector2.Sub(lhs, rhs) end

---A 3D vector.
---@class Engine.Vector3
---@field magnitude number (read-only) Length.
---@field normalized Engine.Vector3 (read-only) Same direction, length 1.
---@field sqrMagnitude number (read-only) Squared length.
---@field x number X component.
---@field y number Y component.
---@field z number Z component.
---@field back Engine.Vector3 (static) (read-only) (0, 0, -1).
---@field down Engine.Vector3 (static) (read-only) (0, -1, 0).
---@field forward Engine.Vector3 (static) (read-only) (0, 0, 1).
---@field left Engine.Vector3 (static) (read-only) (-1, 0, 0).
---@field one Engine.Vector3 (static) (read-only) (1, 1, 1).
---@field right Engine.Vector3 (static) (read-only) (1, 0, 0).
---@field up Engine.Vector3 (static) (read-only) (0, 1, 0).
---@field zero Engine.Vector3 (static) (read-only) (0, 0, 0).
---@operator add(Engine.Vector3): Engine.Vector3
---@operator div(number): Engine.Vector3
---@operator mul(number): Engine.Vector3
---@operator sub(Engine.Vector3): Engine.Vector3
---@operator unm: Engine.Vector3
---@overload fun(): Engine.Vector3
---@overload fun(x: number, y: number, z: number): Engine.Vector3
Engine.Vector3 = {}

---A vector from x, y and z (zero without arguments).
---@param x number
---@param y number
---@param z number
---@return Engine.Vector3
---@overload fun(): Engine.Vector3
function Engine.Vector3.New(x, y, z) end

---lhs + rhs.
---@param lhs Engine.Vector3
---@param rhs Engine.Vector3
---@return Engine.Vector3
function Engine.Vector3.Add(lhs, rhs) end

---Cross product.
---@param lhs Engine.Vector3
---@param rhs Engine.Vector3
---@return Engine.Vector3
function Engine.Vector3.Cross(lhs, rhs) end

---Distance between two points.
---@param from Engine.Vector3
---@param to Engine.Vector3
---@return number
function Engine.Vector3.Distance(from, to) end

---Dot product.
---@param lhs Engine.Vector3
---@param rhs Engine.Vector3
---@return number
function Engine.Vector3.Dot(lhs, rhs) end

---Whether the two are equal.
---@param lhs Engine.Vector3
---@param rhs Engine.Vector3
---@return boolean
function Engine.Vector3.Equals(lhs, rhs) end

---The point between from and to at t (0 to 1).
---@param from Engine.Vector3
---@param to Engine.Vector3
---@param t number
---@return Engine.Vector3
function Engine.Vector3.Lerp(from, to, t) end

---current moved towards target by at most maxDelta.
---@param current Engine.Vector3
---@param target Engine.Vector3
---@param maxDelta number
---@return Engine.Vector3
function Engine.Vector3.MoveTowards(current, target, maxDelta) end

---The vector times a number.
---@param vector Engine.Vector3
---@param scale number
---@return Engine.Vector3
function Engine.Vector3.Mul(vector, scale) end

---The two multiplied component by component.
---@param lhs Engine.Vector3
---@param rhs Engine.Vector3
---@return Engine.Vector3
function Engine.Vector3.Scale(lhs, rhs) end

---lhs - rhs.
---@param lhs Engine.Vector3
---@param rhs Engine.Vector3
---@return Engine.Vector3
function Engine.Vector3.Sub(lhs, rhs) end

---A 4D vector.
---@class Engine.Vector4
---@field magnitude number (read-only) Length.
---@field w number W component.
---@field x number X component.
---@field y number Y component.
---@field z number Z component.
---@operator add(Engine.Vector4): Engine.Vector4
---@operator mul(number): Engine.Vector4
---@operator sub(Engine.Vector4): Engine.Vector4
---@overload fun(): Engine.Vector4
---@overload fun(x: number, y: number, z: number, w: number): Engine.Vector4
Engine.Vector4 = {}

---A vector from x, y, z and w (zero without arguments).
---@param x number
---@param y number
---@param z number
---@param w number
---@return Engine.Vector4
---@overload fun(): Engine.Vector4
function Engine.Vector4.New(x, y, z, w) end

---Dot product.
---@param lhs Engine.Vector4
---@param rhs Engine.Vector4
---@return number
function Engine.Vector4.Dot(lhs, rhs) end

---The point between from and to at t (0 to 1).
---@param from Engine.Vector4
---@param to Engine.Vector4
---@param t number
---@return Engine.Vector4
function Engine.Vector4.Lerp(from, to, t) end

---The camera of the fight scene.
---@class FightCamera : Engine.MonoBehaviour
FightCamera = {}

---The screen point of a world position, through the fight camera.
---@param wordPos Engine.Vector3
---@return Engine.Vector2
function FightCamera:WorldToScreenPoint(wordPos) end

---Settings of the fight scene.
---@class FightSceneController : Engine.MonoBehaviour
---@field Luminance number Brightness of the fight scene.
FightSceneController = {}

Framework = {}

Framework.Asset = {}

---How a bundle file is downloaded.
---@class Framework.Asset.ABFileDownloadInfo
---@field Crc integer Checksum of the bundle file.
---@field HashCode string Hash of the bundle file.
---@field Priority integer Download priority.
Framework.Asset.ABFileDownloadInfo = {}

---What the content list says of a bundle.
---@class Framework.Asset.ABFileInfo
---@field ABName string Bundle name.
---@field DownloadInfo Framework.Asset.ABFileDownloadInfo How the bundle is downloaded.
---@field LoadInfo Framework.Asset.ABFileLoadInfo What the bundle holds.
---@field Location Framework.Asset.ABLocationType Where the bundle lives.
---@field VariantName string Bundle variant.
Framework.Asset.ABFileInfo = {}

---What a bundle holds and needs.
---@class Framework.Asset.ABFileLoadInfo
---@field AllDependencies string[] Bundles it depends on.
---@field AssetPaths string[] Paths of the assets it holds.
Framework.Asset.ABFileLoadInfo = {}

---Loads one bundle.
---@class Framework.Asset.AssetBundleLoader
---@field AB Engine.AssetBundle? (read-only) The loaded bundle, or nil.
---@field BundleName string The bundle's name.
---@field IsDownloading boolean (read-only) Whether it is downloading.
---@field IsLoading boolean (read-only) Whether it is loading.
---@field OnLoaded Framework.Asset.AssetBundleLoader.LoadedEvent (read-only) Raised after every load (the bundle is none when the file could not be loaded).
---@overload fun(bundleName: string): Framework.Asset.AssetBundleLoader
Framework.Asset.AssetBundleLoader = {}

---A loader of the named bundle.
---@param bundleName string
---@return Framework.Asset.AssetBundleLoader
function Framework.Asset.AssetBundleLoader.New(bundleName) end

---Loads the bundle, waiting for a running download of it, without OnLoaded; returns the routine handle.
---@return Engine.Coroutine
function Framework.Asset.AssetBundleLoader:DoLoadAsync() end

---Loads the bundle from a location.
---@param location Framework.Asset.ABLocationType
---@return Engine.AssetBundle?
function Framework.Asset.AssetBundleLoader:Load(location) end

---Loads the bundle, waiting for a running download of it, then raises OnLoaded; returns the routine handle.
---@return Engine.Coroutine
function Framework.Asset.AssetBundleLoader:LoadAsync() end

---Returns a routine handle that ends when no load runs.
---@return Engine.Coroutine
function Framework.Asset.AssetBundleLoader:Wait() end

---@class Framework.Asset.AssetBundleLoader.LoadedEvent
---@field Count integer (read-only) Number of handlers.
Framework.Asset.AssetBundleLoader.LoadedEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(loader: Framework.Asset.AssetBundleLoader)
---@return integer
function Framework.Asset.AssetBundleLoader.LoadedEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Asset.AssetBundleLoader.LoadedEvent:Remove(id) end

---Loads bundles and finds the bundle of an asset.
---@class Framework.Asset.IAssetBundleManager
Framework.Asset.IAssetBundleManager = {}

---The bundle path of an asset path.
---@param assetPath string
---@return string
function Framework.Asset.IAssetBundleManager:AssetPathToBundlePath(assetPath) end

---The loaded bundle that holds an asset path.
---@param path string
---@return Engine.AssetBundle?
function Framework.Asset.IAssetBundleManager:GetAssetBundleAtAssetName(path) end

---Where a bundle lives.
---@param bundleName string
---@return Framework.Asset.ABLocationType
function Framework.Asset.IAssetBundleManager:GetBundleLocation(bundleName) end

---Loads a bundle by name.
---@param name string
---@return Engine.AssetBundle?
function Framework.Asset.IAssetBundleManager:LoadAssetBundle(name) end

---Loads assets and prefabs by name.
---@class Framework.Asset.IAssetManager
Framework.Asset.IAssetManager = {}

---Loads an asset by name and kind in the background and calls back with it (nil when missing).
---@param assetName string
---@param kind string?
---@param callback fun(asset: Engine.Object?)
---@param isCache boolean
function Framework.Asset.IAssetManager:AsynLoadAsset(assetName, kind, callback, isCache) end

---Loads a prefab in the background and calls back with an instance.
---@param name string
---@param callback fun(instance: Engine.GameObject?)
---@param isCache boolean
function Framework.Asset.IAssetManager:AsynLoadPrefab(name, callback, isCache) end

---The asset path of an effect name.
---@param name string
---@return string
function Framework.Asset.IAssetManager:GetEffectPath(name) end

---The asset path of a prefab name.
---@param name string
---@return string
function Framework.Asset.IAssetManager:GetPrefabPath(name) end

---Whether an asset exists at a path.
---@param path string
---@return boolean
function Framework.Asset.IAssetManager:HasAsset(path) end

---Whether a prefab of that name exists.
---@param prefabName string
---@return boolean
function Framework.Asset.IAssetManager:HasPrefab(prefabName) end

---Loads an asset by name, of a kind if given ("TextAsset", "Prefab" ...); nil when missing.
---@param assetName string
---@param kind string?
---@param isCache boolean
---@return Engine.Object?
function Framework.Asset.IAssetManager:LoadAsset(assetName, kind, isCache) end

---Loads a prefab and returns an instance (under a target if given).
---@param name string
---@param isCache boolean
---@param target string
---@return Engine.GameObject?
---@overload fun(self: Framework.Asset.IAssetManager, name: string, isCache: boolean): Engine.GameObject?
function Framework.Asset.IAssetManager:LoadPrefab(name, isCache, target) end

---A sprite by name from an atlas.
---@param spriteName string
---@param spriteAtlasName string
---@return Engine.Sprite?
function Framework.Asset.IAssetManager:LoadSpriteAtAtlas(spriteName, spriteAtlasName) end

---Lets go of an asset.
---@param asset Engine.Object?
function Framework.Asset.IAssetManager:UnloadAsset(asset) end

---Lets go of every asset not in use.
function Framework.Asset.IAssetManager:UnloadUnusedAssets() end

Framework.AudioSound = {}

---One sound played by the sound manager.
---@class Framework.AudioSound.ISound
---@field ClipName string The clip's name.
---@field IsLoop boolean Whether it loops.
---@field PlayerSign string? The sign it plays under.
---@field Source Engine.AudioSource? (read-only) Its audio source.
Framework.AudioSound.ISound = {}

---Stops and lets go of the sound.
function Framework.AudioSound.ISound:Dispose() end

---Plays at a volume, on unscaled time if told.
---@param volume number
---@param ignoreTimeScale boolean
---@return Engine.AudioSource?
---@overload fun(self: Framework.AudioSound.ISound): Engine.AudioSource?
function Framework.AudioSound.ISound:Play(volume, ignoreTimeScale) end

---Sets the playback speed.
---@param speed number
function Framework.AudioSound.ISound:SetSpeed(speed) end

---Sets the volume.
---@param volume number
function Framework.AudioSound.ISound:SetVolume(volume) end

---Plays music and sound effects.
---@class Framework.AudioSound.ISoundManager
Framework.AudioSound.ISoundManager = {}

---A new sound of a clip.
---@param clipName string
---@return Framework.AudioSound.ISound?
function Framework.AudioSound.ISoundManager:CreateSound(clipName) end

---Sets the effects volume.
---@param volume number
function Framework.AudioSound.ISoundManager:EffectSet(volume) end

---Sets the music volume.
---@param volume number
function Framework.AudioSound.ISoundManager:MusicSet(volume) end

---Plays a clip as music or an effect, with sign, loop, time and volume settings if given.
---@param clip string
---@param sign string?
---@param isLoop boolean
---@param ignore boolean
---@param type integer
---@param reduceRatio number
---@overload fun(self: Framework.AudioSound.ISoundManager, clip: string, type: integer)
function Framework.AudioSound.ISoundManager:Play(clip, sign, isLoop, ignore, type, reduceRatio) end

---Fades the music volume by a ratio over a time.
---@param ratio number
---@param soundLen number
function Framework.AudioSound.ISoundManager:SetBgmVolum(ratio, soundLen) end

---Stops every sound.
function Framework.AudioSound.ISoundManager:StopAll() end

---Stops the sounds of a sign.
---@param sign string?
function Framework.AudioSound.ISoundManager:StopByPlayerSign(sign) end

---The sound manager's state: volumes, counts, signs.
---@class Framework.AudioSound.SoundManager : Framework.AudioSound.ISoundManager
---@field EffectCount integer (read-only) Effects playing.
---@field EffectVolume number Effects volume.
---@field MusicCount integer (read-only) Music tracks playing.
---@field MusicSound Framework.AudioSound.ISound? (read-only) The music playing, or nil.
---@field MusicVolume number Music volume.
---@field igroeTimeEffect boolean Whether effects run on unscaled time.
---@field igroeTimeMusic boolean Whether music runs on unscaled time.
Framework.AudioSound.SoundManager = {}

---A clip by name.
---@param clipName string
---@return Engine.AudioClip?
function Framework.AudioSound.SoundManager:GetClipAtName(clipName) end

---Sets the speed of the sounds of a sign.
---@param sign string?
---@param speed number
function Framework.AudioSound.SoundManager:SetSpeedBySign(sign, speed) end

---Sets the volume of the sounds of a sign.
---@param sign string?
---@param volume number
function Framework.AudioSound.SoundManager:SetVolumeBySign(sign, volume) end

---The asset path of a sound name.
---@param soundName string
---@return string
function Framework.AudioSound.SoundManager.GetSoundPath(soundName) end

Framework.Common = {}

---@class Framework.Common.CoroutineUitlitys : Framework.Common.ICoroutineUitlitys
---@field NextNumber integer (read-only) The number the next routine started gets.
---@overload fun(): Framework.Common.CoroutineUitlitys
Framework.Common.CoroutineUitlitys = {}

---An empty registry; its host is made on first use.
---@return Framework.Common.CoroutineUitlitys
function Framework.Common.CoroutineUitlitys.New() end

---The engine's clock as an object.
---@class Framework.Common.EngineTime : Framework.Common.ITime
---@field Instance Framework.Common.ITime? (static) The engine's clock.
Framework.Common.EngineTime = {}

---@class Framework.Common.ICoroutineUitlitys
Framework.Common.ICoroutineUitlitys = {}

---The handle of routine number index while it runs, else nil; an unknown number is an error.
---@param index integer
---@return Engine.Coroutine?
function Framework.Common.ICoroutineUitlitys:Item(index) end

---Runs fn with the arguments as a routine on the registry's host; returns its handle.
---@param fn function
---@param ... any
---@return Engine.Coroutine
function Framework.Common.ICoroutineUitlitys:Start(fn, ...) end

---Stops one routine.
---@param handle Engine.Coroutine
function Framework.Common.ICoroutineUitlitys:Stop(handle) end

---Stops every routine and destroys the host, then calls the callback if given.
---@param callback fun()
---@overload fun(self: Framework.Common.ICoroutineUitlitys)
function Framework.Common.ICoroutineUitlitys:StopAll(callback) end

---Frame and clock times.
---@class Framework.Common.ITime
---@field CaptureFramerate integer Fixed frame rate for capture (0: off).
---@field DeltaTime number (read-only) Seconds since the last frame, scaled.
---@field FixedDeltaTime number Seconds per fixed step.
---@field FixedTime number (read-only) Time of the latest fixed step.
---@field FixedUnscaledDeltaTime number (read-only) Seconds per fixed step, unscaled.
---@field FixedUnscaledTime number (read-only) Unscaled time of the latest fixed step.
---@field FrameCount integer (read-only) Frames since start.
---@field InFixedTimeStep boolean (read-only) Whether a fixed step is running.
---@field MaximumDeltaTime number Longest frame time counted.
---@field MaximumParticleDeltaTime number Longest particle step.
---@field RealtimeSinceStartup number (read-only) Real seconds since start.
---@field RenderedFrameCount integer (read-only) Frames drawn since start.
---@field SmoothDeltaTime number (read-only) Smoothed frame time.
---@field Time number (read-only) Scaled seconds since start.
---@field TimeScale number Speed of scaled time (1: normal).
---@field TimeSinceLevelLoad number (read-only) Seconds since the scene loaded.
---@field UnscaledDeltaTime number (read-only) Seconds since the last frame, unscaled.
---@field UnscaledTime number (read-only) Unscaled seconds since start.
Framework.Common.ITime = {}

Framework.Core = {}

---Settings of the installed package.
---@class Framework.Core.ApkConfigInfo
---@field Channel integer Channel id.
---@field ChannelName string Channel name.
---@field Host string Server host.
---@field Port integer Server port.
---@overload fun(): Framework.Core.ApkConfigInfo
Framework.Core.ApkConfigInfo = {}

---Package settings.
---@return Framework.Core.ApkConfigInfo
function Framework.Core.ApkConfigInfo.New() end

---Logs every setting.
---@return string
function Framework.Core.ApkConfigInfo:DebugAll() end

---The application object: start, quit, frame handlers.
---@class Framework.Core.App : Engine.MonoBehaviour
---@field GameFacade Framework.Core.IFacade? (read-only) The game facade.
---@field _area string Area setting.
---@field _channelName string Channel name setting.
---@field _isNewWelfare boolean Welfare setting.
---@field _mode string Mode setting.
---@field _startScriptName string Name of the first script.
---@field _target string Target setting.
---@field Area string (static) (read-only) Area.
---@field Channel string (static) (read-only) Channel.
---@field IsNewWelfare boolean (static) (read-only) Welfare flag.
---@field Mode string (static) (read-only) Mode.
---@field Target string (static) (read-only) Target.
Framework.Core.App = {}

---Adds a handler run every fixed step; returns its id.
---@param fn fun()
---@return integer
function Framework.Core.App:AddOnGameFixedUpdateEvent(fn) end

---Adds a handler run late every frame; returns its id.
---@param fn fun()
---@return integer
function Framework.Core.App:AddOnGameLateUpdateEvent(fn) end

---Adds a handler run every frame; returns its id.
---@param fn fun()
---@return integer
function Framework.Core.App:AddOnGameUpdateEvent(fn) end

---A new registry of routines the script starts and stops by handle.
---@return Framework.Common.ICoroutineUitlitys?
function Framework.Core.App:CreateCoroutineUitlitys() end

---Quits the game.
function Framework.Core.App:QuitGame() end

---Removes a fixed-step handler by id.
---@param id integer
function Framework.Core.App:RemoveOnGameFixedUpdateEvent(id) end

---Removes a late-frame handler by id.
---@param id integer
function Framework.Core.App:RemoveOnGameLateUpdateEvent(id) end

---Removes a frame handler by id.
---@param id integer
function Framework.Core.App:RemoveOnGameUpdateEvent(id) end

---Starts the game.
function Framework.Core.App:StartupGame() end

---Settings and paths of the client.
---@class Framework.Core.AppConst
---@field AnalyticsAppID string (static) Analytics app id.
---@field BuglyAppID string (static) Crash-report app id.
---@field GameAgency string (static) Game agency.
---@field GameAgencyId integer (static) Game agency id.
---@field Host string (static) Server host.
---@field LANGUAGES string (static) Languages on offer.
---@field Port integer (static) Server port.
---@field Versions string (static) Version list.
---@field GameDefineName string (constant)
---@field DebugMode integer (constant)
---@field ASSET_HOT_UPDATE_MODE integer (constant)
---@field Platform string (constant)
---@field DownloadFileExtension string (constant)
---@field FPS integer (constant)
---@field UI_LAYER_DEFAULT integer (constant)
---@field UI_LAYER_TOP integer (constant)
---@field UI_TWEEN_AMIN_DEFAULT string (constant)
---@field AutoMemFreeInterval number (constant)
---@field LuaAutoMemFreeInterval number (constant)
---@field AssetRoot string (constant)
---@field PATH_AB_FILE_INFO string (constant)
---@field PATH_VERSIONS_FILE_INFO string (constant)
---@field PrefabsRootPath string (constant)
---@field SoundsRootPath string (constant)
---@field SpriteRootPath string (constant)
---@field SpriteAtlasRootPath string (constant)
---@field UIRootPath string (constant)
---@field EffectPath string (constant)
---@field PATH_DIALOG_BOX string (constant)
---@field PATH_TIPS_FORM string (constant)
---@field EDITOR_PORT integer (constant)
Framework.Core.AppConst = {}

---Font path for damage numbers of a type.
---@param type string
---@return string?
function Framework.Core.AppConst.GetHurtFontPath(type) end

---Name of a layer number.
---@param layer integer
---@return string?
function Framework.Core.AppConst.GetLayerName(layer) end

---Versions of the client.
---@class Framework.Core.AppInfo
---@field GameArea string (constant)
---@field GamePlatform string (constant)
---@field GameAgencyId integer (constant)
---@field GameAgencyName string (constant)
---@field GameDefineName string (constant)
---@field GameVersion string (constant)
---@field ASSET_VERSION_FILE string (constant)
---@field DEFAULT_ASSET_VERSION string (constant)
Framework.Core.AppInfo = {}

---Version of the content.
---@return string
function Framework.Core.AppInfo.AssetVersion() end

---A framework behaviour.
---@class Framework.Core.BaseBehaviour : Engine.MonoBehaviour
---@field IsDestroyed boolean (read-only) Whether it has been destroyed.
Framework.Core.BaseBehaviour = {}

---Version helpers.
---@class Framework.Core.BuildUtils
Framework.Core.BuildUtils = {}

---Whether the target version is newer than the source version.
---@param sourceVersion string
---@param targetVersion string
---@return boolean
function Framework.Core.BuildUtils.CheckIsNewVersion(sourceVersion, targetVersion) end

---Components by type name.
---@class Framework.Core.ComponentService : Framework.Core.BaseBehaviour
Framework.Core.ComponentService = {}

---The managers and helpers every script reaches.
---@class Framework.Core.Global
---@field App Framework.Core.App? (static) (read-only) The application object.
---@field AssetManager Framework.Asset.IAssetManager? (static) (read-only) The asset manager.
---@field BundleManager Framework.Asset.IAssetBundleManager? (static) (read-only) The bundle manager.
---@field Controller Framework.Core.IController? (static) (read-only) The command controller.
---@field FightPfbPoolManager Framework.Pool.IPrefabPoolManager? (static) (read-only) The prefab pools of the fight scene.
---@field GameFacade Framework.Core.IFacade? (static) (read-only) The game facade.
---@field LogManager Framework.Logger.ILogManager? (static) (read-only) The log manager.
---@field LuaManager Framework.Lua.ILuaManager? (static) (read-only) The Lua manager.
---@field MainObject Engine.GameObject? (static) (read-only) The object that holds the managers.
---@field PrefabPoolManager Framework.Pool.IPrefabPoolManager? (static) (read-only) The prefab pools.
---@field SoundManager Framework.AudioSound.ISoundManager? (static) (read-only) The sound manager.
---@field TimerManager Framework.Timer.TimerManager? (static) (read-only) The timer manager.
---@field UIManager Framework.UI.UIManager? (static) (read-only) The UI manager.
---@field UpdaterManager Framework.Updater.IUpdaterManager? (static) (read-only) The updater.
Framework.Core.Global = {}

---Runs the command registered for a message's name.
---@param message Framework.Core.IMessage
function Framework.Core.Global.ExecuteCommand(message) end

---Whether a command is registered under a name.
---@param name string
---@return boolean
function Framework.Core.Global.HasCommand(name) end

---The logger of that name.
---@param name string
---@return Framework.Logger.ILogger?
function Framework.Core.Global.Logger(name) end

---The stored guide data of a type.
---@param type integer
---@return string
function Framework.Core.Global.ReadGuideStartWarData(type) end

---Stores guide data of a type.
---@param type integer
---@param text string
function Framework.Core.Global.SaveGuideStartWarData(type, text) end

---Puts an object under the main object.
---@param go Engine.GameObject?
function Framework.Core.Global.SetParentToMain(go) end

---Shows the dialog box with a title, a text and up to three buttons (label and callback).
---@param title string
---@param text string
---@param button1 string
---@param callback1 fun()
---@param button2 string
---@param callback2 fun()
---@param button3 string
---@param callback3 fun()
---@overload fun(title: string, text: string, callback: fun())
---@overload fun(title: string, text: string, button: string, callback: fun())
---@overload fun(title: string, text: string, callback1: fun(), callback2: fun())
---@overload fun(title: string, text: string, callback1: fun(), callback2: fun(), callback3: fun())
---@overload fun(title: string, text: string, button1: string, callback1: fun(), button2: string, callback2: fun())
function Framework.Core.Global.ShowDialogBox(title, text, button1, callback1, button2, callback2, button3, callback3) end

---Shows a short tip text.
---@param text string
function Framework.Core.Global.ShowTip(text) end

---Starts a routine from a function and arguments.
---@param fn function
---@param ... any
---@return Engine.Coroutine
function Framework.Core.Global.StartCoroutine(fn, ...) end

---Starts the game.
function Framework.Core.Global.StartupGame() end

---Stops a routine.
---@param handle Engine.Coroutine
function Framework.Core.Global.StopCoroutine(handle) end

---A command run for a message.
---@class Framework.Core.ICommand
Framework.Core.ICommand = {}

---Runs the command for a message.
---@param message Framework.Core.IMessage
function Framework.Core.ICommand:Execute(message) end

---Registers and runs commands by name.
---@class Framework.Core.IController
Framework.Core.IController = {}

---Runs the command registered for a message's name.
---@param message Framework.Core.IMessage
function Framework.Core.IController:ExecuteCommand(message) end

---Whether a command is registered under a name.
---@param name string
---@return boolean
function Framework.Core.IController:HasCommand(name) end

---Registers a command class (a Lua table) under a name.
---@param name string
---@param commandClass table
function Framework.Core.IController:RegisterCommand(name, commandClass) end

---Registers a command class under several names.
---@param commandClass table
---@param names string[]
function Framework.Core.IController:RegisterMultiCommand(commandClass, names) end

---Removes the command of a name.
---@param name string
function Framework.Core.IController:RemoveCommand(name) end

---Removes the commands of several names.
---@param names string[]
function Framework.Core.IController:RemoveMultiCommand(names) end

---The game facade.
---@class Framework.Core.IFacade
---@field GameController Framework.Core.IController? (read-only) The command controller.
---@field MainObject Engine.GameObject? (read-only) The object that holds the managers.
Framework.Core.IFacade = {}

---A message: name, body and type.
---@class Framework.Core.IMessage
---@field Body any The message's body.
---@field Name string (read-only) The message's name.
---@field Type string? The message's type.
Framework.Core.IMessage = {}

---A text describing the message.
---@return string
function Framework.Core.IMessage:ToString() end

---Makes messages.
---@class Framework.Core.Message : Framework.Core.IMessage
---@overload fun(name: string): Framework.Core.Message
---@overload fun(name: string, body: any): Framework.Core.Message
---@overload fun(name: string, body: any, type: string?): Framework.Core.Message
Framework.Core.Message = {}

---A message with a name, and a body and type if given.
---@param name string
---@param body any
---@param type string?
---@return Framework.Core.Message
---@overload fun(name: string): Framework.Core.Message
---@overload fun(name: string, body: any): Framework.Core.Message
function Framework.Core.Message.New(name, body, type) end

Framework.Downloader = {}

---@class Framework.Downloader.DownloadFileUnit : Framework.Downloader.DownloadUnit
---@field Path string The destination file.
Framework.Downloader.DownloadFileUnit = {}

---@class Framework.Downloader.DownloadUnit
---@field ContentLength integer Size being fetched in bytes (0 while unknown).
---@field CurrentLength integer Bytes held so far.
---@field Error string (read-only) The error text, empty when there is none.
---@field Id integer The unit's number; orders units of equal priority.
---@field IsComplete boolean (read-only) Whether the unit finished successfully.
---@field IsDone boolean (read-only) Whether the unit finished, with success or an error.
---@field IsStartDownLoad boolean Whether a transfer of the unit has started and not completed.
---@field IsStoped boolean Whether the unit was asked to stop.
---@field OnComplete Framework.Downloader.DownloadUnit.CompleteEvent (read-only) Raised when the unit completes.
---@field OnError Framework.Downloader.DownloadUnit.ErrorEvent (read-only) Raised when the unit fails, with the error text.
---@field OnProgress Framework.Downloader.DownloadUnit.ProgressEvent (read-only) Raised when the progress changes.
---@field Priority integer Lower runs first.
---@field Progress number (read-only) Fraction fetched, 0 to 1.
---@field Speed integer Bytes per second of the running transfer.
---@field Url string The address to fetch.
Framework.Downloader.DownloadUnit = {}

---@class Framework.Downloader.DownloadUnit.CompleteEvent
---@field Count integer (read-only) Number of handlers.
Framework.Downloader.DownloadUnit.CompleteEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun()
---@return integer
function Framework.Downloader.DownloadUnit.CompleteEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Downloader.DownloadUnit.CompleteEvent:Remove(id) end

---@class Framework.Downloader.DownloadUnit.ErrorEvent
---@field Count integer (read-only) Number of handlers.
Framework.Downloader.DownloadUnit.ErrorEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(error: string)
---@return integer
function Framework.Downloader.DownloadUnit.ErrorEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Downloader.DownloadUnit.ErrorEvent:Remove(id) end

---@class Framework.Downloader.DownloadUnit.ProgressEvent
---@field Count integer (read-only) Number of handlers.
Framework.Downloader.DownloadUnit.ProgressEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(progress: number)
---@return integer
function Framework.Downloader.DownloadUnit.ProgressEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Downloader.DownloadUnit.ProgressEvent:Remove(id) end

---@class Framework.Downloader.DownloaderHelper
Framework.Downloader.DownloaderHelper = {}

---A buffer downloader from the pool, blank or set up with an address.
---@param url string
---@return Framework.Downloader.IBufferDownloader?
---@overload fun(): Framework.Downloader.IBufferDownloader?
function Framework.Downloader.DownloaderHelper.CreateBufferDownloader(url) end

---A file downloader from the pool, blank or set up with an address, a name and a destination file.
---@param url string
---@param name string
---@param filePath string
---@return Framework.Downloader.IFileDownloader?
---@overload fun(): Framework.Downloader.IFileDownloader?
function Framework.Downloader.DownloaderHelper.CreateFileDownloader(url, name, filePath) end

---@class Framework.Downloader.HttpHelper
Framework.Downloader.HttpHelper = {}

---Starts ReadUrlRoutine on the framework's routine host and returns at once.
---@param url string
---@param callback fun(code: integer, text: string)
function Framework.Downloader.HttpHelper.ReadUrlEngineToString(url, callback) end

---Fetches the address as text: the callback gets (200, body) or (-1, error); returns the routine handle.
---@param url string
---@param callback fun(code: integer, text: string)
---@return Engine.Coroutine
function Framework.Downloader.HttpHelper.ReadUrlRoutine(url, callback) end

---Fetches the address and gives the body to the callback (not called on an error); returns the routine handle.
---@param url string
---@param callback fun(bytes: string)
---@return Engine.Coroutine
function Framework.Downloader.HttpHelper.ReadUrlToBytesRoutine(url, callback) end

---HTTP requests.
---@class Framework.Downloader.HttpTools
Framework.Downloader.HttpTools = {}

---Fetches a URL's bytes (with a method and content type if given).
---@param url string
---@param method string
---@param contentType string
---@return string?
---@overload fun(url: string): string?
function Framework.Downloader.HttpTools.HttpReadBytes(url, method, contentType) end

---Fetches a URL's text (with a method and content type if given).
---@param url string
---@param method string
---@param contentType string
---@return string?
---@overload fun(url: string): string?
function Framework.Downloader.HttpTools.HttpReadString(url, method, contentType) end

---@class Framework.Downloader.IBufferDownloader : Framework.Downloader.IDownloader
---@field Data string (read-only) The bytes fetched, as a string.
Framework.Downloader.IBufferDownloader = {}

---The bytes as text, from UTF-8 or from the named encoding (UTF8, Unicode, BigEndianUnicode, ASCII, Latin1).
---@param encoding string
---@return string
---@overload fun(self: Framework.Downloader.IBufferDownloader): string
function Framework.Downloader.IBufferDownloader:ToText(encoding) end

---@class Framework.Downloader.IDownloader
---@field AlreadyDownloadedLength integer (read-only) Bytes fetched so far.
---@field ContentLength integer (read-only) Size of the content in bytes (0 while unknown).
---@field Error string (read-only) The last error text, empty when there is none.
---@field Name string A name for log lines.
---@field NotYetDownloadedLength integer (read-only) Bytes still to fetch.
---@field OnDownOver Framework.Downloader.IDownloader.DownOverEvent (read-only) Raised once the download is over, done or failed.
---@field OnGetResponseHeaderInfoDone Framework.Downloader.IDownloader.HeaderInfoDoneEvent (read-only) Raised when the header request has ended.
---@field OnProgressChange Framework.Downloader.IDownloader.ProgressChangeEvent (read-only) Raised when the progress changes.
---@field OnStateChange Framework.Downloader.IDownloader.StateChangeEvent (read-only) Raised when the state changes.
---@field Progress number (read-only) Fraction fetched, 0 to 1.
---@field RetriesCount integer (read-only) Failed attempts of the current run so far.
---@field RetriesNumber integer (read-only) Attempts allowed in the current run.
---@field State Framework.Downloader.DownloaderState (read-only) The downloader's state.
---@field Url string The address to fetch.
Framework.Downloader.IDownloader = {}

---Clears the downloader and hands it back to its pool.
function Framework.Downloader.IDownloader:Dispose() end

---Asks for the headers to learn ContentLength; returns the routine handle.
---@return Engine.Coroutine
function Framework.Downloader.IDownloader:GetResponseHeaderInfo() end

---Starts the download with up to that many attempts; returns the routine handle.
---@param retriesNumber integer
---@return Engine.Coroutine
function Framework.Downloader.IDownloader:StartDownload(retriesNumber) end

---@class Framework.Downloader.IDownloader.DownOverEvent
---@field Count integer (read-only) Number of handlers.
Framework.Downloader.IDownloader.DownOverEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(downloader: Framework.Downloader.IDownloader)
---@return integer
function Framework.Downloader.IDownloader.DownOverEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Downloader.IDownloader.DownOverEvent:Remove(id) end

---@class Framework.Downloader.IDownloader.HeaderInfoDoneEvent
---@field Count integer (read-only) Number of handlers.
Framework.Downloader.IDownloader.HeaderInfoDoneEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(downloader: Framework.Downloader.IDownloader)
---@return integer
function Framework.Downloader.IDownloader.HeaderInfoDoneEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Downloader.IDownloader.HeaderInfoDoneEvent:Remove(id) end

---@class Framework.Downloader.IDownloader.ProgressChangeEvent
---@field Count integer (read-only) Number of handlers.
Framework.Downloader.IDownloader.ProgressChangeEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(downloader: Framework.Downloader.IDownloader, progress: number)
---@return integer
function Framework.Downloader.IDownloader.ProgressChangeEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Downloader.IDownloader.ProgressChangeEvent:Remove(id) end

---@class Framework.Downloader.IDownloader.StateChangeEvent
---@field Count integer (read-only) Number of handlers.
Framework.Downloader.IDownloader.StateChangeEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(downloader: Framework.Downloader.IDownloader, state: Framework.Downloader.DownloaderState)
---@return integer
function Framework.Downloader.IDownloader.StateChangeEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Downloader.IDownloader.StateChangeEvent:Remove(id) end

---@class Framework.Downloader.IFileDownloader : Framework.Downloader.IDownloader
---@field FilePath string The destination file.
Framework.Downloader.IFileDownloader = {}

Framework.Effect = {}

---A pooled effect.
---@class Framework.Effect.Effect : Framework.Effect.IEffect
---@field IgroeTime boolean Whether it runs on unscaled time.
---@field IsLoop boolean (read-only) Whether it loops.
Framework.Effect.Effect = {}

---Returns the effect to its pool at once.
function Framework.Effect.Effect:DespawnImmediately() end

---Makes effect managers.
---@class Framework.Effect.EffectManager : Framework.Effect.IEffectManager
Framework.Effect.EffectManager = {}

---A new effect manager over a prefab pool.
---@param loader Framework.Pool.IPrefabPoolManager?
---@return Framework.Effect.IEffectManager?
function Framework.Effect.EffectManager.Create(loader) end

---An effect in the scene.
---@class Framework.Effect.IEffect
---@field Duration number Length in seconds.
---@field InstanceId integer (read-only) Id of the effect instance.
---@field transform Engine.Transform? (read-only) Its transform.
Framework.Effect.IEffect = {}

---Pauses.
function Framework.Effect.IEffect:Pause() end

---Plays.
function Framework.Effect.IEffect:Play() end

---Stops.
function Framework.Effect.IEffect:Stop() end

---Spawns effects by name.
---@class Framework.Effect.IEffectManager
Framework.Effect.IEffectManager = {}

---An effect by name, under a parent or at a position, for a duration, playing at once unless told.
---@param name string
---@param parent Engine.Transform?
---@param duration number
---@param play boolean
---@return Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, name: string): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, name: string, parent: Engine.Transform?): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, name: string, parent: Engine.Transform?, duration: number): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, name: string, parent: Engine.Transform?, play: boolean): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, name: string, position: Engine.Vector3): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, name: string, position: Engine.Vector3, duration: number): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, name: string, position: Engine.Vector3, play: boolean): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, name: string, position: Engine.Vector3, duration: number, play: boolean): Framework.Effect.IEffect?
function Framework.Effect.IEffectManager:Get(name, parent, duration, play) end

Framework.GameProcess = {}

---A stage of the game (login, main, fight ...).
---@class Framework.GameProcess.IGameProcess
---@field Name string (read-only) The process's name.
Framework.GameProcess.IGameProcess = {}

---Switches between the game's stages.
---@class Framework.GameProcess.IGameProcessManager
---@field Current Framework.GameProcess.IGameProcess? (read-only) The running process.
---@field LastProcess Framework.GameProcess.IGameProcess? (read-only) The process before it.
---@field ProcessCount integer (read-only) Number of processes.
Framework.GameProcess.IGameProcessManager = {}

---Switches to the named process.
---@param process string
function Framework.GameProcess.IGameProcessManager:Switch(process) end

---The process of that name, or nil.
---@return Framework.GameProcess.IGameProcessManager?
function Framework.GameProcess.IGameProcessManager.Get() end

Framework.IO = {}

---Paths, hashes and file reads.
---@class Framework.IO.FileHelper
---@field AssetsFolderName string (constant)
Framework.IO.FileHelper = {}

---Reads a file's bytes and calls back with them (nil and the error when it fails).
---@param path string
---@param callback fun(bytes: string?, error: string?)
function Framework.IO.FileHelper.AsyncReadBytes(path, callback) end

---Reads a file's text and calls back with it (nil and the error when it fails).
---@param path string
---@param callback fun(text: string?, error: string?)
function Framework.IO.FileHelper.AsyncReadText(path, callback) end

---A path with forward slashes.
---@param path string
---@return string
function Framework.IO.FileHelper.FormatToEnginePath(path) end

---A path with the system's separators.
---@param path string
---@return string
function Framework.IO.FileHelper.FormatToSysFilePath(path) end

---A full path as a path under the assets folder.
---@param path string
---@return string?
function Framework.IO.FileHelper.FullPathToAssetPath(path) end

---The MD5 hash of bytes, in hexadecimal.
---@param bytes string
---@return string
function Framework.IO.FileHelper.GetBytesHash(bytes) end

---The extension of a path.
---@param path string
---@return string
function Framework.IO.FileHelper.GetFileExtension(path) end

---A byte count as text in a unit ("B", "K", "M", "G", "T"; "M" for any other).
---@param size integer
---@param unit string
---@return string
function Framework.IO.FileHelper.GetFileSize(size, unit) end

---A byte count as text in the fitting unit.
---@param size integer
---@return string
function Framework.IO.FileHelper.GetFileSizeAutoFormat(size) end

---The MD5 hash of a text, in an encoding if given.
---@param text string
---@param encoding string
---@return string
---@overload fun(text: string): string
function Framework.IO.FileHelper.GetTextHash(text, encoding) end

---A file's bytes.
---@param path string
---@return string
function Framework.IO.FileHelper.ReadBytes(path) end

---A file's text.
---@param path string
---@return string
function Framework.IO.FileHelper.ReadText(path) end

Framework.Logger = {}

---A logger writing to the engine log.
---@class Framework.Logger.EngineLogger : Framework.Logger.ILogger
---@field DEBUG string (constant)
---@field INFO string (constant)
---@field WARN string (constant)
---@field ERROR string (constant)
---@field FATAL string (constant)
---@overload fun(name: string): Framework.Logger.EngineLogger
Framework.Logger.EngineLogger = {}

---A logger of that name writing to the engine log.
---@param name string
---@return Framework.Logger.EngineLogger
function Framework.Logger.EngineLogger.New(name) end

---A message as the logger writes it at a level.
---@param message any
---@param level string
---@return string
function Framework.Logger.EngineLogger:Format(message, level) end

---Finds loggers by name.
---@class Framework.Logger.ILogManager
---@field GlobalLogger Framework.Logger.ILogger? (read-only) The logger of the whole client.
Framework.Logger.ILogManager = {}

---The logger of that name.
---@param name string
---@return Framework.Logger.ILogger?
function Framework.Logger.ILogManager:GetLogger(name) end

---A named logger.
---@class Framework.Logger.ILogger
---@field Name string (read-only) The logger's name.
Framework.Logger.ILogger = {}

---Logs a message at this level, with an error text if given.
---@param message any
---@param exception any
---@overload fun(self: Framework.Logger.ILogger, message: any)
function Framework.Logger.ILogger:Debug(message, exception) end

---Logs at this level a format with {0}, {1} ... filled from a list of arguments.
---@param format string
---@param args table
function Framework.Logger.ILogger:DebugFormat(format, args) end

---Logs a message at this level, with an error text if given.
---@param message any
---@param exception any
---@overload fun(self: Framework.Logger.ILogger, message: any)
function Framework.Logger.ILogger:Error(message, exception) end

---Logs at this level a format with {0}, {1} ... filled from a list of arguments.
---@param format string
---@param args table
function Framework.Logger.ILogger:ErrorFormat(format, args) end

---Logs a message at this level, with an error text if given.
---@param message any
---@param exception any
---@overload fun(self: Framework.Logger.ILogger, message: any)
function Framework.Logger.ILogger:Fatal(message, exception) end

---Logs at this level a format with {0}, {1} ... filled from a list of arguments.
---@param format string
---@param args table
function Framework.Logger.ILogger:FatalFormat(format, args) end

---Logs a message at this level, with an error text if given.
---@param message any
---@param exception any
---@overload fun(self: Framework.Logger.ILogger, message: any)
function Framework.Logger.ILogger:Info(message, exception) end

---Logs at this level a format with {0}, {1} ... filled from a list of arguments.
---@param format string
---@param args table
function Framework.Logger.ILogger:InfoFormat(format, args) end

---Logs a message at this level, with an error text if given.
---@param message any
---@param exception any
---@overload fun(self: Framework.Logger.ILogger, message: any)
function Framework.Logger.ILogger:Warn(message, exception) end

---Logs at this level a format with {0}, {1} ... filled from a list of arguments.
---@param format string
---@param args table
function Framework.Logger.ILogger:WarnFormat(format, args) end

---@class Framework.Logger.LogConsolrForm : Engine.MonoBehaviour
---@field ErrorVisible boolean (static) (read-only) Whether errors are shown.
---@field LogCount integer (static) (read-only) Number of entries kept.
---@field LogVisible boolean (static) (read-only) Whether plain log entries are shown.
---@field ShowedCount integer (static) (read-only) Number of entries the filters let through.
---@field WarnVisible boolean (static) (read-only) Whether warnings are shown.
---@field RED string (constant)
---@field WHITE string (constant)
---@field YELLOW string (constant)
Framework.Logger.LogConsolrForm = {}

---Empties the entry lists and refreshes.
function Framework.Logger.LogConsolrForm.Clear() end

---Switches consoles on and opens the built-in one (or returns the open one).
---@return Framework.Logger.LogConsolrForm?
function Framework.Logger.LogConsolrForm.Open() end

---Shows or hides errors and rebuilds the shown list.
---@param isVisible boolean
function Framework.Logger.LogConsolrForm.SetErrorVisible(isVisible) end

---Shows or hides plain log entries and rebuilds the shown list.
---@param isVisible boolean
function Framework.Logger.LogConsolrForm.SetLogVisible(isVisible) end

---Shows or hides warnings and rebuilds the shown list.
---@param isVisible boolean
function Framework.Logger.LogConsolrForm.SetWarnVisible(isVisible) end

---The client log and its error reports.
---@class Framework.Logger.Logger
---@field ClientVerstion string (static) Client version written into reports.
---@field DEBUG_BUILD_VER string (static) (read-only) Whether this is a debug build.
---@field LocalIP string (static) Local address written into reports.
---@field LoginUid string (static) Logged-in user id written into reports.
---@field PlatChannel string (static) Platform channel written into reports.
---@field PlatName string (static) Platform name written into reports.
---@field SceneName string (static) Scene name written into reports.
---@field UseMemory string (static) (read-only) Heap in use, in whole mebibytes ("37 mb").
---@field UseTime integer (static) (read-only) Always 0 (kept for scripts that read it).
Framework.Logger.Logger = {}

---Adds an error to the report list.
---@param message string?
function Framework.Logger.Logger.AddError(message) end

---Logs an error when the condition is false.
---@param condition boolean
---@param message string
---@param args table
---@overload fun(condition: boolean, message: string)
function Framework.Logger.Logger.Assert(condition, message, args) end

---Sends the collected errors when there are any.
function Framework.Logger.Logger.CheckReportError() end

---Handles the collected errors.
function Framework.Logger.Logger.DealWithReportError() end

---The errors collected for the report.
---@return string[]
function Framework.Logger.Logger.ErrorList() end

---Logs a message (with {0} ... filled from a table of arguments if given).
---@param message string
---@param args table
---@overload fun(message: any)
function Framework.Logger.Logger.Log(message, args) end

---Logs an error (with {0} ... filled from a table of arguments if given).
---@param message string
---@param args table
---@overload fun(message: string)
function Framework.Logger.Logger.LogError(message, args) end

---Logs an error from the main thread's next frame.
---@param message string
---@param args table
---@overload fun(message: string)
function Framework.Logger.Logger.LogErrorToMainThread(message, args) end

---Logs a message with the Lua stack trace.
---@param message string
function Framework.Logger.Logger.LogStackTrace(message) end

---Logs a message from the main thread's next frame.
---@param message string
---@param args table
---@overload fun(message: string)
function Framework.Logger.Logger.LogToMainThread(message, args) end

---Handles the end of a report upload.
---@param succeeded boolean
---@param detail string
function Framework.Logger.Logger.OnUploadStringCompleted(succeeded, detail) end

---Sends a text to the report server.
---@param message string?
function Framework.Logger.Logger.SendToHttpSvr(message) end

---Does nothing (kept for scripts that call it).
function Framework.Logger.Logger.Watch() end

---Which levels are logged.
---@class Framework.Logger.LoggerConst
---@field IsDebugEnabled boolean (static) (read-only) Whether debug messages are logged.
---@field IsErrorEnabled boolean (static) (read-only) Whether errors are logged.
---@field IsFatalEnabled boolean (static) (read-only) Whether fatal errors are logged.
---@field IsInfoEnabled boolean (static) (read-only) Whether messages are logged.
---@field IsWarnEnabled boolean (static) (read-only) Whether warnings are logged.
Framework.Logger.LoggerConst = {}

---Log shortcuts.
---@class Framework.Logger.LoggerHelper
Framework.Logger.LoggerHelper = {}

---Sends collected errors when there are any.
function Framework.Logger.LoggerHelper.CheckReport() end

---Logs at a level from the main thread's next frame.
---@param type Framework.Logger.LoggerHelper.LOG_TYPE
---@param msg string
function Framework.Logger.LoggerHelper.LogToMainThread(type, msg) end

Framework.Lua = {}

---Fields set on a Lua-bound behaviour.
---@class Framework.Lua.FieldList : Engine.MonoBehaviour
Framework.Lua.FieldList = {}

---The Lua state: running code and reaching globals.
---@class Framework.Lua.ILuaManager
---@field Global table? (read-only) The global table.
---@field OnUninit Framework.Lua.ILuaManager.UninitEvent (read-only) Called when the state closes.
Framework.Lua.ILuaManager = {}

---Runs a script module by name, in an environment table if given; returns its results.
---@param name string
---@param env table
---@return any[]
---@overload fun(self: Framework.Lua.ILuaManager, name: string): any[]
function Framework.Lua.ILuaManager:DoFile(name, env) end

---Runs Lua code, under a chunk name if given; returns its results.
---@param code string
---@param chunk string
---@return any[]
---@overload fun(self: Framework.Lua.ILuaManager, code: string): any[]
function Framework.Lua.ILuaManager:DoString(code, chunk) end

---Whether a script module of that name can be loaded.
---@param fileName string
---@return boolean
function Framework.Lua.ILuaManager:ExistsScript(fileName) end

---The value at a dotted global path.
---@param path string
---@return any
function Framework.Lua.ILuaManager:Get(path) end

---Loads a script module as a function without running it.
---@param fileName string
---@return function
function Framework.Lua.ILuaManager:LoadFile(fileName) end

---Compiles Lua code as a function without running it.
---@param chunk string
---@param chunkName string
---@return function
function Framework.Lua.ILuaManager:LoadString(chunk, chunkName) end

---Runs a full garbage collection.
function Framework.Lua.ILuaManager:LuaGC() end

---A new, empty table.
---@return table?
function Framework.Lua.ILuaManager:NewTable() end

---A new table stored at a global name.
---@return table?
function Framework.Lua.ILuaManager:NewTableAtGlobal() end

---Sets the value at a dotted global path.
---@param key string
---@param value any
function Framework.Lua.ILuaManager:Set(key, value) end

---Handlers called when the state closes.
---@class Framework.Lua.ILuaManager.UninitEvent
---@field Count integer (read-only) Number of handlers.
Framework.Lua.ILuaManager.UninitEvent = {}

---Adds a handler; returns its id.
---@param fn fun()
---@return integer
function Framework.Lua.ILuaManager.UninitEvent:Add(fn) end

---Removes a handler by id.
---@param id integer
---@return boolean
function Framework.Lua.ILuaManager.UninitEvent:Remove(id) end

---A behaviour that calls a Lua function.
---@class Framework.Lua.LuaBaseCallFunction : Framework.Core.BaseBehaviour
---@field FunctionName string (read-only) Name of the Lua function it calls.
---@field IsReleased boolean (read-only) Whether it has let go of Lua.
Framework.Lua.LuaBaseCallFunction = {}

---A behaviour run by a Lua table.
---@class Framework.Lua.LuaBehaviour : Framework.Core.BaseBehaviour
---@field IsReleased boolean (read-only) Whether it has let go of its Lua table.
---@field LuaName string Name of the script module behind it.
---@field LuaTable table? (read-only) The Lua table behind it.
Framework.Lua.LuaBehaviour = {}

---A Lua function called from the host.
---@class Framework.Lua.LuaCallFunction : Framework.Lua.LuaBaseCallFunction
---@field IsBound boolean (read-only) Whether it has a Lua function.
---@field OnCall Framework.Lua.LuaCallFunction.CallEvent (read-only) Raised with each call.
Framework.Lua.LuaCallFunction = {}

---Calls the Lua function.
function Framework.Lua.LuaCallFunction:Call() end

---@class Framework.Lua.LuaCallFunction.CallEvent
---@field Count integer (read-only) Number of handlers.
Framework.Lua.LuaCallFunction.CallEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun()
---@return integer
function Framework.Lua.LuaCallFunction.CallEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Lua.LuaCallFunction.CallEvent:Remove(id) end

---A Lua function called with arguments.
---@class Framework.Lua.LuaCallFunctionArgs : Framework.Lua.LuaBaseCallFunction
---@field IsBound boolean (read-only) Whether it has a Lua function.
Framework.Lua.LuaCallFunctionArgs = {}

---Calls the Lua function with the arguments.
---@param ... any
function Framework.Lua.LuaCallFunctionArgs:Call(...) end

---A behaviour that calls a Lua function.
---@class Framework.Lua.LuaCallFunctionBehaviour : Framework.Lua.LuaCallFunction
Framework.Lua.LuaCallFunctionBehaviour = {}

---Forwards fixed steps to Lua.
---@class Framework.Lua.LuaFixedUpdatBehaviour : Framework.Lua.LuaFrameForwarder
Framework.Lua.LuaFixedUpdatBehaviour = {}

---Forwards fixed steps to Lua.
---@class Framework.Lua.LuaFixedUpdater : Framework.Lua.LuaFrameForwarder
Framework.Lua.LuaFixedUpdater = {}

---Forwards frames to a Lua table.
---@class Framework.Lua.LuaFrameForwarder : Engine.MonoBehaviour
---@field IsBound boolean (read-only) Whether it has a Lua table.
---@field IsReleased boolean (read-only) Whether it has let go of Lua.
Framework.Lua.LuaFrameForwarder = {}

---Forwards late updates to Lua.
---@class Framework.Lua.LuaLateUpdatBehavior : Framework.Lua.LuaFrameForwarder
Framework.Lua.LuaLateUpdatBehavior = {}

---The Lua manager.
---@class Framework.Lua.LuaManager : Framework.Lua.ILuaManager, Framework.Core.ComponentService
---@field IsStarted boolean (read-only) Whether the state is running.
Framework.Lua.LuaManager = {}

---Whether a global of that name is set.
---@param key any
---@return boolean
function Framework.Lua.LuaManager:ContainsKey(key) end

---Runs a full garbage collection.
function Framework.Lua.LuaManager:FullGc() end

---Forwards drags to Lua.
---@class Framework.Lua.LuaMouseDragHandler : Framework.Core.BaseBehaviour
---@field IsReleased boolean (read-only) Whether it has let go of Lua.
Framework.Lua.LuaMouseDragHandler = {}

---A scene object field of a Lua-bound behaviour.
---@class Framework.Lua.LuaSceneObjectField : Engine.MonoBehaviour
Framework.Lua.LuaSceneObjectField = {}

---Fields of a Lua-bound behaviour.
---@class Framework.Lua.LuaTableFields : Engine.MonoBehaviour
Framework.Lua.LuaTableFields = {}

---A transform field of a Lua-bound behaviour.
---@class Framework.Lua.LuaTransformField : Engine.MonoBehaviour
Framework.Lua.LuaTransformField = {}

---Forwards updates to Lua.
---@class Framework.Lua.LuaUpdateBehaviour : Framework.Lua.LuaFrameForwarder
Framework.Lua.LuaUpdateBehaviour = {}

---Forwards clicks to Lua.
---@class Framework.Lua.UILuaBehaviourMouseClickHandler : Engine.MonoBehaviour
---@field IsReleased boolean (read-only) Whether it has let go of Lua.
Framework.Lua.UILuaBehaviourMouseClickHandler = {}

---Forwards drags to Lua.
---@class Framework.Lua.UILuaBehaviourMouseDragHandler : Engine.MonoBehaviour
---@field IsReleased boolean (read-only) Whether it has let go of Lua.
Framework.Lua.UILuaBehaviourMouseDragHandler = {}

Framework.Network = {}

---Reads and writes binary data.
---@class Framework.Network.ByteBuffer
---@field CanRead boolean (read-only) Whether bytes are left to read.
---@field CanWrite boolean (read-only) Whether it is a buffer to write.
---@field Remaining integer (read-only) Bytes left to read.
---@overload fun(): Framework.Network.ByteBuffer
---@overload fun(data: string): Framework.Network.ByteBuffer
---@overload fun(data: nil): Framework.Network.ByteBuffer
Framework.Network.ByteBuffer = {}

---A buffer to write, or one to read holding the given bytes.
---@param data string
---@return Framework.Network.ByteBuffer
---@overload fun(): Framework.Network.ByteBuffer
---@overload fun(data: nil): Framework.Network.ByteBuffer
function Framework.Network.ByteBuffer.New(data) end

---Closes the buffer.
function Framework.Network.ByteBuffer:Close() end

---Flushes written bytes.
function Framework.Network.ByteBuffer:Flush() end

---Reads a byte.
---@return integer
function Framework.Network.ByteBuffer:ReadByte() end

---Reads bytes with a length prefix.
---@return string
function Framework.Network.ByteBuffer:ReadBytes() end

---Reads a double.
---@return number
function Framework.Network.ByteBuffer:ReadDouble() end

---Reads a float.
---@return number
function Framework.Network.ByteBuffer:ReadFloat() end

---Reads a 32-bit integer.
---@return integer
function Framework.Network.ByteBuffer:ReadInt() end

---Reads a 64-bit integer.
---@return integer
function Framework.Network.ByteBuffer:ReadLong() end

---Reads a 16-bit integer.
---@return integer
function Framework.Network.ByteBuffer:ReadShort() end

---Reads a string with a length prefix.
---@return string
function Framework.Network.ByteBuffer:ReadString() end

---The bytes written so far.
---@return string
function Framework.Network.ByteBuffer:ToBytes() end

---Writes a byte.
---@param value integer
function Framework.Network.ByteBuffer:WriteByte(value) end

---Writes bytes with a length prefix.
---@param value string
function Framework.Network.ByteBuffer:WriteBytes(value) end

---Writes a double.
---@param value number
function Framework.Network.ByteBuffer:WriteDouble(value) end

---Writes a float.
---@param value number
function Framework.Network.ByteBuffer:WriteFloat(value) end

---Writes a 32-bit integer.
---@param value integer
function Framework.Network.ByteBuffer:WriteInt(value) end

---Writes a 64-bit integer.
---@param value integer
function Framework.Network.ByteBuffer:WriteLong(value) end

---Writes a 16-bit integer.
---@param value integer
function Framework.Network.ByteBuffer:WriteShort(value) end

---Writes a string with a length prefix.
---@param value string
function Framework.Network.ByteBuffer:WriteString(value) end

---Byte orders of numbers.
---@class Framework.Network.Converter
---@field IsLittleEndian integer (constant)
Framework.Network.Converter = {}

---The bytes of a 32-bit integer in big-endian order.
---@param value integer
---@return integer
function Framework.Network.Converter.GetBigEndian(value) end

---The bytes of a double in big-endian order.
---@param value number
---@return number
function Framework.Network.Converter.GetBigEndianDouble(value) end

---The bytes of a float in big-endian order.
---@param value number
---@return number
function Framework.Network.Converter.GetBigEndianFloat(value) end

---The bytes of a 64-bit integer in big-endian order.
---@param value integer
---@return integer
function Framework.Network.Converter.GetBigEndianInt64(value) end

---The bytes of a 16-bit integer in big-endian order.
---@param value integer
---@return integer
function Framework.Network.Converter.GetBigEndianUInt16(value) end

---The bytes of an unsigned 32-bit integer in big-endian order.
---@param value integer
---@return integer
function Framework.Network.Converter.GetBigEndianUInt32(value) end

---The bytes of a 32-bit integer in little-endian order.
---@param value integer
---@return integer
---@overload fun(value: number): number
function Framework.Network.Converter.GetLittleEndian(value) end

---The bytes of a 16-bit integer in little-endian order.
---@param value integer
---@return integer
function Framework.Network.Converter.GetLittleEndianUInt16(value) end

---The bytes of an unsigned 32-bit integer in little-endian order.
---@param value integer
---@return integer
function Framework.Network.Converter.GetLittleEndianUInt32(value) end

---A 32-bit integer with its bytes reversed.
---@param value integer
---@return integer
function Framework.Network.Converter.swapByteOrder(value) end

---A 64-bit integer with its bytes reversed.
---@param value integer
---@return integer
function Framework.Network.Converter.swapByteOrderInt64(value) end

---A 16-bit integer with its bytes reversed.
---@param value integer
---@return integer
function Framework.Network.Converter.swapByteOrderUInt16(value) end

---A TCP connection to the game server.
---@class Framework.Network.Networker
---@field Host string (read-only) The host it connects to.
---@field IsConnected boolean (read-only) Whether it is connected.
---@field OnClose Framework.Network.Networker.CloseEvent (read-only) Raised when the connection closes.
---@field OnConnected Framework.Network.Networker.ConnectedEvent (read-only) Raised when it connects.
---@field OnError Framework.Network.Networker.ErrorEvent (read-only) Raised with an error text.
---@field OnRead Framework.Network.Networker.ReadEvent (read-only) Raised with each message read.
---@field Port integer (read-only) The port it connects to.
---@field READ_BUFFER_SIZE integer (constant)
---@overload fun(host: string, port: integer): Framework.Network.Networker
---@overload fun(host: string, port: integer, onError: fun(error: string)): Framework.Network.Networker
Framework.Network.Networker = {}

---A connection to a host and port, calling back on errors if given.
---@param host string
---@param port integer
---@param onError fun(error: string)
---@return Framework.Network.Networker
---@overload fun(host: string, port: integer): Framework.Network.Networker
function Framework.Network.Networker.New(host, port, onError) end

---Closes the connection.
function Framework.Network.Networker:Close() end

---Connects, with handlers for connect, read, close and error.
---@param onConnected fun(connected: boolean)
---@param onRead fun(message: string)
---@param onClose fun()
---@param onError fun(error: string)
function Framework.Network.Networker:Connect(onConnected, onRead, onClose, onError) end

---Sends a message (its length prefix is added).
---@param message string
function Framework.Network.Networker:Write(message) end

---@class Framework.Network.Networker.CloseEvent
---@field Count integer (read-only) Number of handlers.
Framework.Network.Networker.CloseEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun()
---@return integer
function Framework.Network.Networker.CloseEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Network.Networker.CloseEvent:Remove(id) end

---@class Framework.Network.Networker.ConnectedEvent
---@field Count integer (read-only) Number of handlers.
Framework.Network.Networker.ConnectedEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(connected: boolean)
---@return integer
function Framework.Network.Networker.ConnectedEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Network.Networker.ConnectedEvent:Remove(id) end

---@class Framework.Network.Networker.ErrorEvent
---@field Count integer (read-only) Number of handlers.
Framework.Network.Networker.ErrorEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(error: string)
---@return integer
function Framework.Network.Networker.ErrorEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Network.Networker.ErrorEvent:Remove(id) end

---@class Framework.Network.Networker.ReadEvent
---@field Count integer (read-only) Number of handlers.
Framework.Network.Networker.ReadEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(message: string)
---@return integer
function Framework.Network.Networker.ReadEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Network.Networker.ReadEvent:Remove(id) end

Framework.Pool = {}

---Pools of prefab instances.
---@class Framework.Pool.IPrefabPoolManager
Framework.Pool.IPrefabPoolManager = {}

---Returns an object to its pool.
---@param path string
---@param item Engine.GameObject?
function Framework.Pool.IPrefabPoolManager:Despawn(path, item) end

---An object from the pool of a prefab path.
---@param path string
---@return Engine.GameObject?
function Framework.Pool.IPrefabPoolManager:Spawn(path) end

Framework.Thread = {}

---A task of a task queue.
---@class Framework.Thread.TaskNode
---@field Count integer (read-only) Number of actions.
---@field Level integer (read-only) Priority level.
---@field OnDone Framework.Thread.TaskNode.DoneEvent (read-only) Raised when the task is done.
---@overload fun(run: function?, level: integer): Framework.Thread.TaskNode
Framework.Thread.TaskNode = {}

---A task running a function at a priority level.
---@param run function?
---@param level integer
---@return Framework.Thread.TaskNode
function Framework.Thread.TaskNode.New(run, level) end

---Adds an action to run.
---@param action function
function Framework.Thread.TaskNode:AddAction(action) end

---Raises OnDone when no action is left.
function Framework.Thread.TaskNode:Done() end

---Runs the task.
function Framework.Thread.TaskNode:Start() end

---@class Framework.Thread.TaskNode.DoneEvent
---@field Count integer (read-only) Number of handlers.
Framework.Thread.TaskNode.DoneEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun()
---@return integer
function Framework.Thread.TaskNode.DoneEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Thread.TaskNode.DoneEvent:Remove(id) end

---Tasks run in order of level.
---@class Framework.Thread.TaskQueue
---@field Count integer (read-only) Number of tasks waiting.
---@overload fun(): Framework.Thread.TaskQueue
Framework.Thread.TaskQueue = {}

---An empty task queue.
---@return Framework.Thread.TaskQueue
function Framework.Thread.TaskQueue.New() end

---Adds a handler called when every task is done.
---@param fn fun()
---@return integer
function Framework.Thread.TaskQueue:AddOnDone(fn) end

---Adds a task from a function at a priority level.
---@param action function
---@param level integer
function Framework.Thread.TaskQueue:AddTask(action, level) end

---The first task at a level.
---@param level integer
---@return Framework.Thread.TaskNode?
function Framework.Thread.TaskQueue:NodeAt(level) end

---Removes a task.
---@param task Framework.Thread.TaskNode?
---@return boolean
function Framework.Thread.TaskQueue:RemoveAt(task) end

---Orders the tasks by level.
function Framework.Thread.TaskQueue:Sort() end

---Runs the tasks in order.
function Framework.Thread.TaskQueue:Start() end

---Runs one task.
---@param task Framework.Thread.TaskNode?
function Framework.Thread.TaskQueue:StartTask(task) end

---Runs work on the main thread and routines.
---@class Framework.Thread.ThreadUtilitys
Framework.Thread.ThreadUtilitys = {}

---Calls waiting for the main thread.
---@return integer
function Framework.Thread.ThreadUtilitys.PendingCount() end

---Starts a routine from a function and arguments, or an existing routine.
---@param fn function
---@param ... any
---@return Engine.Coroutine
---@overload fun(handle: Engine.Coroutine)
function Framework.Thread.ThreadUtilitys.StartCoroutine(fn, ...) end

---Runs a function on the main thread's next frame, after a delay in seconds if given.
---@param delay number
---@param fn fun()
---@overload fun(fn: fun())
function Framework.Thread.ThreadUtilitys.ToMainThread(delay, fn) end

Framework.Timer = {}

---A timer.
---@class Framework.Timer.CTimer
---@field Duration number (read-only) Seconds per run.
---@field IsLoop boolean Whether it starts again after expiring.
---@field IsPaused boolean (read-only) Whether it is paused.
---@field IsScheduled boolean (read-only) Whether it is waiting to expire.
---@field IsValid boolean (read-only) Whether it can still run.
---@field OnExpire Framework.Timer.CTimer.ExpireHandlers (read-only) The handlers called when it expires.
---@field Remaining number (read-only) Seconds until it expires.
Framework.Timer.CTimer = {}

---Adds a handler called when it expires; returns its id.
---@param fn fun()
---@return integer
function Framework.Timer.CTimer:AddExpire(fn) end

---Stops it and removes its handlers.
function Framework.Timer.CTimer:Clear() end

---Resumes after a pause.
function Framework.Timer.CTimer:Continue() end

---Pauses.
function Framework.Timer.CTimer:Pause() end

---Removes an expiry handler by id.
---@param id integer
---@return boolean
function Framework.Timer.CTimer:RemoveExpire(id) end

---Starts it for a duration in seconds, looping if told.
---@param duration number
---@param isLoop boolean
function Framework.Timer.CTimer:Start(duration, isLoop) end

---Stops it.
function Framework.Timer.CTimer:Stop() end

---A text describing the timer.
---@return string
function Framework.Timer.CTimer:ToString() end

---Handlers called when a timer expires.
---@class Framework.Timer.CTimer.ExpireHandlers
---@field Count integer (read-only) Number of handlers.
Framework.Timer.CTimer.ExpireHandlers = {}

---Adds a handler; returns its id.
---@param fn fun()
---@return integer
function Framework.Timer.CTimer.ExpireHandlers:Add(fn) end

---Removes a handler by id or by function.
---@param id integer
---@return boolean
---@overload fun(self: Framework.Timer.CTimer.ExpireHandlers, fn: function): boolean
function Framework.Timer.CTimer.ExpireHandlers:Remove(id) end

---Seconds as time text.
---@class Framework.Timer.TimeConversion
Framework.Timer.TimeConversion = {}

---Seconds as days, hours, minutes and seconds text, in a format if given.
---@param time number
---@param type integer
---@return string
---@overload fun(time: number): string
function Framework.Timer.TimeConversion.FloatConversionTimeDHMS(time, type) end

---Seconds as hours, minutes and seconds text, in a format if given.
---@param time number
---@param type integer
---@return string
---@overload fun(time: number): string
function Framework.Timer.TimeConversion.FloatConversionTimeHMS(time, type) end

---Seconds as minutes and seconds text, in a format if given.
---@param time number
---@param type integer
---@return string
---@overload fun(time: number): string
function Framework.Timer.TimeConversion.FloatConversionTimeMS(time, type) end

---Starts timers.
---@class Framework.Timer.TimerManager
Framework.Timer.TimerManager = {}

---A new timer on scaled time, not started.
---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager:CreateScaleTimer() end

---A new timer on unscaled time, not started.
---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager:CreateUnScaleTimer() end

---Starts a timer on scaled time that calls back on expiry (looping if told).
---@param duration number
---@param fn fun()
---@param isLoop boolean?
---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager:StartScaleTimer(duration, fn, isLoop) end

---Starts a timer on unscaled time that calls back on expiry (looping if told).
---@param duration number
---@param fn fun()
---@param isLoop boolean?
---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager:StartUnScaleTimer(duration, fn, isLoop) end

---A new timer on scaled time, not started.
---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager.CreateScaleTimer() end

---A new timer on unscaled time, not started.
---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager.CreateUnScaleTimer() end

---Whether the timer manager runs.
---@return boolean
function Framework.Timer.TimerManager.IsRunning() end

---Starts a timer on scaled time that calls back on expiry (looping if told).
---@param duration number
---@param fn fun()
---@param isLoop boolean
---@return Framework.Timer.CTimer
---@overload fun(duration: number, fn: fun()): Framework.Timer.CTimer
function Framework.Timer.TimerManager.StartScaleTimer(duration, fn, isLoop) end

---Starts a timer on unscaled time that calls back on expiry (looping if told).
---@param duration number
---@param fn fun()
---@param isLoop boolean
---@return Framework.Timer.CTimer
---@overload fun(duration: number, fn: fun()): Framework.Timer.CTimer
function Framework.Timer.TimerManager.StartUnScaleTimer(duration, fn, isLoop) end

Framework.Tip = {}

---Short tips on screen.
---@class Framework.Tip.TipManager
Framework.Tip.TipManager = {}

---Shows a tip.
---@param message string
function Framework.Tip.TipManager:Show(message) end

Framework.UI = {}

---A UI form.
---@class Framework.UI.BaseUIForm : Engine.MonoBehaviour
---@field IsDestorying boolean (read-only) Whether the form is being destroyed.
---@field IsShow boolean (read-only) Whether the form is shown.
---@field IsTop boolean (read-only) Whether the form is on top.
---@field Name string (read-only) The form's name.
---@field State integer (read-only) The form's state.
Framework.UI.BaseUIForm = {}

---Closes the form.
function Framework.UI.BaseUIForm:Close() end

---Hides the form.
function Framework.UI.BaseUIForm:Hide() end

---Refreshes the form.
function Framework.UI.BaseUIForm:Refresh() end

---Shows the form.
function Framework.UI.BaseUIForm:Show() end

---Brings the form to the top.
function Framework.UI.BaseUIForm:ToTop() end

---@class Framework.UI.ChangeRayCast
Framework.UI.ChangeRayCast = {}

---Whether the canvas has a UI element under the mouse.
---@param canvas Engine.UI.Canvas?
---@param eventSystem Engine.UI.EventSystem?
---@return boolean
function Framework.UI.ChangeRayCast.CheckGuiRaycastObjects(canvas, eventSystem) end

---The first hit at that screen point whose name contains the text, or nil.
---@param raycaster Engine.UI.GraphicRaycaster?
---@param pos Engine.Vector2
---@param name string
---@return Engine.Transform?
function Framework.UI.ChangeRayCast.GetTransformInGrid(raycaster, pos, name) end

---GetTransformInGrid at the event's position.
---@param raycaster Engine.UI.GraphicRaycaster?
---@param data Engine.UI.PointerEventData
---@param name string
---@return Engine.Transform?
function Framework.UI.ChangeRayCast.GetTransformInGrid2(raycaster, data, name) end

---Whether the pointer is over a UI element.
---@return boolean
function Framework.UI.ChangeRayCast.MousePosOnUi() end

---Whether the transform is among the main canvas's hits at that screen point.
---@param pos Engine.Vector2
---@param trans Engine.Transform?
---@return boolean
function Framework.UI.ChangeRayCast.TransformInList(pos, trans) end

---An image drawn as a circle.
---@class Framework.UI.CircleImage : Engine.UI.Image
---@field circleVertexCount integer Vertices around the circle.
---@field segementCount integer Segments of the circle.
Framework.UI.CircleImage = {}

---@class Framework.UI.DynamicInfinityItem : Engine.MonoBehaviour
---@field DRect Engine.Rect (read-only) The item's cell rectangle in the content.
---@field Id integer (read-only) The item's number in its pool, from 1.
---@field Index integer (read-only) The data index shown, from 0; -1 when free.
---@field IsOn boolean (read-only) Whether the item is selected.
Framework.UI.DynamicInfinityItem = {}

---Frees the item: Index -1 and inactive.
function Framework.UI.DynamicInfinityItem:Hide() end

---Sets IsOn and runs the select callback when on (always when no value is given), then notifies the selection.
---@param isOn boolean
---@overload fun(self: Framework.UI.DynamicInfinityItem)
function Framework.UI.DynamicInfinityItem:Select(isOn) end

---Shows data entry index: runs the update callback, then activates the item.
---@param index integer
function Framework.UI.DynamicInfinityItem:SetData(index) end

---@class Framework.UI.DynamicInfinityListRender : Engine.MonoBehaviour
---@field AllItemCount integer (read-only) Number of data entries.
---@field CellSize Engine.Vector2 The size of one cell.
---@field ColumnCount integer Cells per row.
---@field Items (Framework.UI.DynamicInfinityItem?)[] (read-only) The pooled items.
---@field SpacingSize Engine.Vector2 The gap between cells.
Framework.UI.DynamicInfinityListRender = {}

---Cell width plus spacing.
---@return number
function Framework.UI.DynamicInfinityListRender:GetBlockSizeX() end

---Cell height plus spacing.
---@return number
function Framework.UI.DynamicInfinityListRender:GetBlockSizeY() end

---Sets the item pool up once with its callbacks; returns false (logged) when the settings or layout are wrong.
---@param onSelect fun(index: integer, item: Framework.UI.DynamicInfinityItem)
---@param onUpdate fun(index: integer, item: Framework.UI.DynamicInfinityItem)
---@param onCreate fun(index: integer, item: Framework.UI.DynamicInfinityItem)
---@return boolean
---@overload fun(self: Framework.UI.DynamicInfinityListRender, onSelect: fun(index: integer, item: Framework.UI.DynamicInfinityItem), onUpdate: fun(index: integer, item: Framework.UI.DynamicInfinityItem)): boolean
function Framework.UI.DynamicInfinityListRender:InitRendererList(onSelect, onUpdate, onCreate) end

---Scrolls the row of that entry to the top over delay seconds.
---@param index integer
---@param delay number
function Framework.UI.DynamicInfinityListRender:LocateRenderItemAtIndex(index, delay) end

---The same as LocateRenderItemAtIndex.
---@param index integer
---@param delay number
function Framework.UI.DynamicInfinityListRender:LocateRenderItemAtTarget(index, delay) end

---SetDataCount with the current count.
function Framework.UI.DynamicInfinityListRender:RefreshDataProvider() end

---Sets the number of data entries and frees every item.
---@param count integer
function Framework.UI.DynamicInfinityListRender:SetDataCount(count) end

---Assigns items to the visible cells; call it after SetDataCount and when the content has scrolled.
function Framework.UI.DynamicInfinityListRender:UpdateRender() end

---@class Framework.UI.DynamicInfinityListRenderTools : Framework.UI.DynamicInfinityListRender
Framework.UI.DynamicInfinityListRenderTools = {}

---Lets InitRendererList set the pool up again, reusing its items.
function Framework.UI.DynamicInfinityListRenderTools:Clear() end

---Moves a UI element with easing.
---@class Framework.UI.EaseMoveTween : Engine.MonoBehaviour
---@field _ease integer Easing.
---@field _intervalTime number Seconds between moves.
---@field _speed number Speed.
---@field _springback number Whether it springs back.
Framework.UI.EaseMoveTween = {}

---Plays the move after a delay, then calls back.
---@param item number
---@param key fun()
function Framework.UI.EaseMoveTween:ActivePlay(item, key) end

---Turns an object without end.
---@class Framework.UI.LoopRotation : Engine.MonoBehaviour
---@field _speed number Degrees per second.
Framework.UI.LoopRotation = {}

---@class Framework.UI.MathUIFun
Framework.UI.MathUIFun = {}

---The angle in degrees of target's position in origin's local frame (0 when one is missing).
---@param origin Engine.Transform?
---@param target Engine.Transform?
---@return number
function Framework.UI.MathUIFun.GetAngle(origin, target) end

---The angle in degrees of the line from one point to the other, in the x-y plane.
---@param from Engine.Vector3
---@param to Engine.Vector3
---@return number
function Framework.UI.MathUIFun.GetAnglePos(from, to) end

---GetAnglePos3 with the positions of two transforms.
---@param root Engine.Transform?
---@param offsetVal number
---@param from Engine.Transform?
---@param to Engine.Transform?
function Framework.UI.MathUIFun.GetAnglePos2(root, offsetVal, from, to) end

---Turns root about the vertical axis towards to's x and y, at a depth of to.y - from.y + offsetVal.
---@param root Engine.Transform?
---@param offsetVal number
---@param from Engine.Vector3
---@param to Engine.Vector3
function Framework.UI.MathUIFun.GetAnglePos3(root, offsetVal, from, to) end

---@class Framework.UI.PenetrationClickEvent : Engine.MonoBehaviour
---@field Target Engine.GameObject? The one object a click may pass on to; cleared once it got one.
Framework.UI.PenetrationClickEvent = {}

---Hands the named event on to Target when Target lies under the pointer.
---@param data Engine.UI.PointerEventData
---@param fn string
function Framework.UI.PenetrationClickEvent:PassEvent(data, fn) end

---Hands the named event to the rearmost hit on that layer other than the receiver; returns whether there was one.
---@param data Engine.UI.PointerEventData
---@param layer integer
---@param fn string
---@return boolean
function Framework.UI.PenetrationClickEvent.TryPassEvent(data, layer, fn) end

---TryPassEvent with a submit event.
---@param data Engine.UI.PointerEventData
---@param layer integer
---@return boolean
function Framework.UI.PenetrationClickEvent.TryPointerClick(data, layer) end

---An image drawing a sprite of an atlas by name.
---@class Framework.UI.SpriteAtlasImage : Engine.UI.Image
---@field SpriteName string Name of the sprite shown.
---@field atlas userdata? The atlas the sprite comes from.
Framework.UI.SpriteAtlasImage = {}

---A text element.
---@class Framework.UI.TextContent : Engine.MonoBehaviour
Framework.UI.TextContent = {}

---A colour gradient over text.
---@class Framework.UI.TextGradient : Engine.MonoBehaviour
---@field bottomColor Engine.Color Colour at the bottom.
---@field topColor Engine.Color Colour at the top.
Framework.UI.TextGradient = {}

---Moving dots after a text.
---@class Framework.UI.TextPointMove : Engine.MonoBehaviour
---@field spacing number Space between the points.
Framework.UI.TextPointMove = {}

---@class Framework.UI.ThroughUI : Engine.MonoBehaviour
Framework.UI.ThroughUI = {}

---Sends down, click and up to the object; returns whether any found a receiver.
---@param self Engine.GameObject?
---@param data Engine.UI.PointerEventData
---@return boolean
function Framework.UI.ThroughUI.ExecutePointerClick(self, data) end

---Whether the object is missing or a game object no longer in the scene.
---@param object Engine.Object?
---@return boolean
function Framework.UI.ThroughUI.IsDestroy(object) end

---The dialog box.
---@class Framework.UI.UIDialogBox : Framework.UI.BaseUIForm
---@field Text string The dialog text.
---@field Title string The dialog title.
Framework.UI.UIDialogBox = {}

---UI objects by key.
---@class Framework.UI.UIEntitys
Framework.UI.UIEntitys = {}

---The UI entity of a key, or nil.
---@param key string
---@return Engine.Transform?
function Framework.UI.UIEntitys.GetEntity(key) end

---Whether a UI entity has that key.
---@param key string
---@return boolean
function Framework.UI.UIEntitys.HasEntity(key) end

---@class Framework.UI.UIEventDragNotifier : Engine.MonoBehaviour
---@field ListenerCount integer (read-only) Number of subscribers.
Framework.UI.UIEventDragNotifier = {}

---Subscribes a function; returns its id.
---@param fn fun(typ: integer, data: Engine.UI.PointerEventData)
---@return integer
function Framework.UI.UIEventDragNotifier:AddListener(fn) end

---Calls every subscriber with the event code and data.
---@param typ integer
---@param data Engine.UI.PointerEventData
function Framework.UI.UIEventDragNotifier:Invoke(typ, data) end

---Removes the first subscription of that function; returns whether there was one.
---@param fn function
---@return boolean
function Framework.UI.UIEventDragNotifier:RemoveListener(fn) end

---@class Framework.UI.UIEventNotifier : Engine.MonoBehaviour
---@field ListenerCount integer (read-only) Number of subscribers.
Framework.UI.UIEventNotifier = {}

---Subscribes a function; returns its id.
---@param fn fun(typ: integer, data: Engine.UI.PointerEventData)
---@return integer
function Framework.UI.UIEventNotifier:AddListener(fn) end

---Calls every subscriber with the event code and data.
---@param typ integer
---@param data Engine.UI.PointerEventData
function Framework.UI.UIEventNotifier:Invoke(typ, data) end

---Removes the first subscription of that function; returns whether there was one.
---@param fn function
---@return boolean
function Framework.UI.UIEventNotifier:RemoveListener(fn) end

---The loading form.
---@class Framework.UI.UILodingForm : Framework.UI.BaseUIForm
---@field Progress1 number First progress bar, 0 to 1.
---@field Progress2 number Second progress bar, 0 to 1.
---@field Text string Loading text.
---@field Title string Loading title.
Framework.UI.UILodingForm = {}

---Clears the bars and texts.
function Framework.UI.UILodingForm:Reset() end

---A UI form run by a Lua script.
---@class Framework.UI.UILuaForm : Framework.UI.BaseUIForm
---@field LuaFileName string (read-only) Script module behind the form.
Framework.UI.UILuaForm = {}

---Loads, shows and hides UI forms.
---@class Framework.UI.UIManager : Engine.MonoBehaviour
---@field Current Framework.UI.BaseUIForm? (read-only) The form on top.
---@field LodingForm Framework.UI.UILodingForm? (read-only) The loading form.
Framework.UI.UIManager = {}

---A loaded form by name, or nil.
---@param name string
---@return Framework.UI.BaseUIForm?
function Framework.UI.UIManager:FindForm(name) end

---The dialog box.
---@return Framework.UI.UIDialogBox?
function Framework.UI.UIManager:GetDialogBox() end

---The Lua table of a loaded form.
---@param name string
---@return table
function Framework.UI.UIManager:GetLuaTable(name) end

---Hides a form.
---@param name string
function Framework.UI.UIManager:HideForm(name) end

---Loads a form without showing it.
---@param name string
---@return Framework.UI.BaseUIForm?
function Framework.UI.UIManager:LoadForm(name) end

---Shows a form, on a layer if given.
---@param name string
---@param layer integer
---@return Framework.UI.BaseUIForm?
---@overload fun(self: Framework.UI.UIManager, name: string): Framework.UI.BaseUIForm?
function Framework.UI.UIManager:ShowForm(name, layer) end

---Unloads every form.
function Framework.UI.UIManager:UnloadAllForms() end

---Unloads a form.
---@param name string
function Framework.UI.UIManager:UnloadForm(name) end

---Shows or hides the waiting mask, dimmed if told.
---@param isShow boolean
---@param isAlpha boolean
---@overload fun(self: Framework.UI.UIManager, isShow: boolean)
function Framework.UI.UIManager:Wait(isShow, isAlpha) end

---@class Framework.UI.UIScorllViewMoveRender : Framework.UI.DynamicInfinityListRender
---@field isVertical boolean Whether the list scrolls vertically.
Framework.UI.UIScorllViewMoveRender = {}

---Scrolls the row of that entry to the top over delay seconds, then calls callBack if given.
---@param index integer
---@param delay number
---@param callBack fun()
---@overload fun(self: Framework.UI.UIScorllViewMoveRender, index: integer, delay: number)
function Framework.UI.UIScorllViewMoveRender:LocateRenderItemAtIndex(index, delay, callBack) end

---The same as LocateRenderItemAtIndex.
---@param index integer
---@param delay number
---@param callBack fun()
---@overload fun(self: Framework.UI.UIScorllViewMoveRender, index: integer, delay: number)
function Framework.UI.UIScorllViewMoveRender:LocateRenderItemAtTarget(index, delay, callBack) end

---Assigns items to the visible cells; with isMoveState true they fly into place, input blocked till the last arrives.
---@param isMoveState boolean
---@overload fun(self: Framework.UI.UIScorllViewMoveRender)
function Framework.UI.UIScorllViewMoveRender:UpdateRender(isMoveState) end

---Masks what is loaded under it.
---@class Framework.UI.UIShaderMask : Engine.MonoBehaviour
---@field includeImage boolean Whether images are masked.
---@field includeMeshRender boolean Whether mesh renderers are masked.
---@field includeParticle boolean Whether particles are masked.
Framework.UI.UIShaderMask = {}

---Masks the items loaded under it.
function Framework.UI.UIShaderMask:OnLoadItem() end

---Plays UI animations by name.
---@class Framework.UI.UITweenAmin : Engine.MonoBehaviour
---@field onPlaying boolean Whether it is playing.
Framework.UI.UITweenAmin = {}

---Plays the animation of a key on an object.
---@param item Engine.GameObject?
---@param key string
function Framework.UI.UITweenAmin:ActivePlay(item, key) end

---Plays a named animation.
---@param animName string
---@return Engine.Coroutine
function Framework.UI.UITweenAmin:Play(animName) end

Framework.Updater = {}

---@class Framework.Updater.IUpdateTask
---@field Downloader Framework.Downloader.IFileDownloader? (read-only) The task's file downloader.
---@field OnDone Framework.Updater.IUpdateTask.DoneEvent (read-only) Raised when the file has been fetched (only for a task made with doneFile).
---@field Weight integer (read-only) Lower weights are fetched first.
Framework.Updater.IUpdateTask = {}

---@class Framework.Updater.IUpdateTask.DoneEvent
---@field Count integer (read-only) Number of handlers.
Framework.Updater.IUpdateTask.DoneEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun()
---@return integer
function Framework.Updater.IUpdateTask.DoneEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Updater.IUpdateTask.DoneEvent:Remove(id) end

---The content updater.
---@class Framework.Updater.IUpdaterManager
Framework.Updater.IUpdaterManager = {}

---Whether a file is being downloaded.
---@param path string
---@return boolean
function Framework.Updater.IUpdaterManager:CheckFileDownloading(path) end

---Whether the installed app is older than the content server's version (a blocking request).
---@return boolean
function Framework.Updater.IUpdaterManager:CheckUpdateApp() end

---The background queue's unit for that local path, or nil.
---@param path string
---@return Framework.Downloader.DownloadFileUnit?
function Framework.Updater.IUpdaterManager:GetDownloadUnit(path) end

---Takes the background queue's unit of the bundle holding that asset; returns whether it was there, and the unit.
---@param assetName string
---@return boolean
---@return Framework.Downloader.DownloadFileUnit?
function Framework.Updater.IUpdaterManager:TryGetAndRemoveUnit(assetName) end

---Downloads files in the background.
---@class Framework.Updater.UpdateQueue
---@field CompleteCount integer (read-only) Files downloaded.
---@field CurrentDownloader Framework.Downloader.IFileDownloader? (read-only) The downloader running now, or nil.
---@field OnDoneAll Framework.Updater.UpdateQueue.DoneAllEvent (read-only) Raised when every file has been fetched.
---@field OnProgressChange Framework.Updater.UpdateQueue.ProgressEvent (read-only) Raised when the overall progress changes.
---@field OnStart Framework.Updater.UpdateQueue.StartEvent (read-only) Raised once the sizes are known, before the files are fetched.
---@field Progress number (read-only) Share downloaded, 0 to 1.
---@field Size integer (read-only) Total size in bytes.
---@field MAX_ROUNDS integer (constant)
---@overload fun(): Framework.Updater.UpdateQueue
Framework.Updater.UpdateQueue = {}

---An empty download queue.
---@return Framework.Updater.UpdateQueue
function Framework.Updater.UpdateQueue.New() end

---Adds a file to download from a URL to a path, with a weight and a callback.
---@param url string
---@param name string
---@param path string
---@param weight integer
---@param done function?
---@return boolean
function Framework.Updater.UpdateQueue:Add(url, name, path, weight, done) end

---Adds a handler called when every file is done.
---@param fn fun()
---@return integer
function Framework.Updater.UpdateQueue:AddOnDoneAll(fn) end

---Adds a handler called when a file fails.
---@param fn fun(url: string, error: string)
---@return integer
function Framework.Updater.UpdateQueue:AddOnFailed(fn) end

---Adds a handler called as progress changes.
---@param fn fun(progress: number)
---@return integer
function Framework.Updater.UpdateQueue:AddOnProgressChange(fn) end

---Whether a file of that path is queued and not finished.
---@param path string
---@return boolean
function Framework.Updater.UpdateQueue:CheckFilePath(path) end

---The task of that path still being fetched, or nil.
---@param path string
---@return Framework.Updater.UpdateTask?
function Framework.Updater.UpdateQueue:GetTask(path) end

---Empties the queue.
function Framework.Updater.UpdateQueue:Reset() end

---Starts downloading.
---@return Engine.Coroutine
function Framework.Updater.UpdateQueue:StartDownload() end

---@class Framework.Updater.UpdateQueue.DoneAllEvent
---@field Count integer (read-only) Number of handlers.
Framework.Updater.UpdateQueue.DoneAllEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun()
---@return integer
function Framework.Updater.UpdateQueue.DoneAllEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Updater.UpdateQueue.DoneAllEvent:Remove(id) end

---@class Framework.Updater.UpdateQueue.ProgressEvent
---@field Count integer (read-only) Number of handlers.
Framework.Updater.UpdateQueue.ProgressEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun(progress: number)
---@return integer
function Framework.Updater.UpdateQueue.ProgressEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Updater.UpdateQueue.ProgressEvent:Remove(id) end

---@class Framework.Updater.UpdateQueue.StartEvent
---@field Count integer (read-only) Number of handlers.
Framework.Updater.UpdateQueue.StartEvent = {}

---Adds a handler; returns its id (0 when the owner has gone).
---@param fn fun()
---@return integer
function Framework.Updater.UpdateQueue.StartEvent:Add(fn) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function Framework.Updater.UpdateQueue.StartEvent:Remove(id) end

---@class Framework.Updater.UpdateTask : Framework.Updater.IUpdateTask
---@field Path string (read-only) The local path, kept from creation.
---@field Url string (read-only) The address, kept from creation.
Framework.Updater.UpdateTask = {}

---A task with its own file downloader; doneFile runs when the file is done.
---@param url string
---@param name string
---@param path string
---@param weight integer
---@param doneFile fun()?
---@return Framework.Updater.UpdateTask?
function Framework.Updater.UpdateTask.Create(url, name, path, weight, doneFile) end

---Addresses and paths of the updater.
---@class Framework.Updater.UpdaterConst
---@field PATH_UPDATE_FILE string (static) (read-only) Name of the update file.
---@field URL_LOGIN_NOTICE string (static) (read-only) Address of the login notice.
---@field URL_SERVER_LIST string (static) (read-only) Address of the server list.
---@field URL_UPDATE string (static) (read-only) Address of the updates.
---@field URL_UPDATE_INFOS string (static) (read-only) Address of the update details.
---@field URL_UPDATE_URL string (static) (read-only) Address of the update address list.
---@field URL_VERSION string (static) (read-only) Address of the version file.
---@field NAME_VERSION string (constant)
---@field NAME_UPDATE_INFO string (constant)
---@field NAME_FILE_INFO string (constant)
---@field NAME_SERVER_LIST string (constant)
---@field NAME_LOGIN_NOTICE string (constant)
---@field NAME_UPDATE_URL string (constant)
---@field NAME_BUNDLE_FOLDER string (constant)
Framework.Updater.UpdaterConst = {}

---The camera of the world map.
---@class MapCamera : Engine.MonoBehaviour
---@field IsScale boolean Whether the map camera is zooming.
---@field _isDisable boolean (read-only) Turns the map camera's input handling off.
---@field maxOrthographicSize number The largest orthographic size zooming may reach.
MapCamera = {}

---Moves the camera by a drag event.
---@param data Engine.UI.PointerEventData
function MapCamera:Drag(data) end

---Moves the camera along x for a guide step, then calls back.
---@param posx number
---@param time number
---@param action fun()
---@param isMoveRecover boolean
function MapCamera:SetGuideMovePos(posx, time, action, isMoveRecover) end

---Puts the camera at a position at once.
---@param pos Engine.Vector3
function MapCamera:SetInitPos(pos) end

---Moves the camera to a position over time, then calls back.
---@param pos Engine.Vector3
---@param time number
---@param action fun()
function MapCamera:SetMovePos(pos, time, action) end

ModelRendererMatrielFadeInOut = {}

---@class ModelRendererMatrielFadeInOut.ModelRendererMatrielFadeInOut : Engine.MonoBehaviour
---@field IsFaded boolean (read-only) Whether materials are faded and not yet brought back.
---@field afterScaletime number Seconds the fade down takes; FadeIn sets it to challengeTime.
---@field challengeTime number Seconds a fade takes, in unscaled time.
---@field maskVal number The fraction of their values the materials fade down to.
---@field reverseTime number Seconds the fade back takes; FadeIn sets it to challengeTime.
ModelRendererMatrielFadeInOut.ModelRendererMatrielFadeInOut = {}

---Fades the scene's materials and those below the transforms down to maskVal.
---@param transforms (Engine.Transform?)[]
function ModelRendererMatrielFadeInOut.ModelRendererMatrielFadeInOut:FadeIn(transforms) end

---Fades the materials back to their values before the fade.
function ModelRendererMatrielFadeInOut.ModelRendererMatrielFadeInOut:FadeOut() end

---@class NewAssetPacker : Engine.MonoBehaviour
---@field Occupancy number (read-only) Packed texture area over sheet area, 0 to 1.
---@field SheetCount integer (read-only) Number of sheets made.
---@field allow4096Textures boolean Whether sheets are 4096 wide instead of 2048.
---@field cacheName string The cache folder name and sheet name; must be a plain folder name to save.
---@field cacheVersion integer A stored setting; packing does not read it.
---@field deletePreviousCacheVersion boolean Whether a save first removes the older folders under the cache folder.
---@field padding integer (read-only) Pixels left around each packed texture.
---@field pixelsPerUnit number Pixels per world unit of the sprites made.
---@field useCache boolean A stored setting; packing does not read it.
NewAssetPacker = {}

---Adds a handler for a run that placed every texture; returns its id.
---@param fn fun()
---@return integer
function NewAssetPacker:AddOnProcessCompleted(fn) end

---Queues a texture under a name for the next run.
---@param texture Engine.Texture2D?
---@param id string
function NewAssetPacker:AddTextureToPack(texture, id) end

---Queues textures under the names of the same index.
---@param textures (Engine.Texture2D?)[]
---@param names string[]
function NewAssetPacker:AddTexturesToPack(textures, names) end

---Packs the queued textures, saving the new sheets under savePath when it is not empty.
---@param savePath string
function NewAssetPacker:CreatePack(savePath) end

---The same as Dispose.
function NewAssetPacker:Destroy() end

---Destroys the packer's sheets and forgets its sprites.
function NewAssetPacker:Dispose() end

---The sprite of that name, or nil.
---@param id string
---@return Engine.Sprite?
function NewAssetPacker:GetSprite(id) end

---The sprites whose names start with prefix, by name.
---@param prefix string
---@return (Engine.Sprite?)[]
function NewAssetPacker:GetSprites(prefix) end

---Packs the queued textures onto new sheets; an error when one does not fit.
---@param allow4096Textures boolean
function NewAssetPacker:Process(allow4096Textures) end

---Removes a handler by id; returns whether it was there.
---@param id integer
---@return boolean
function NewAssetPacker:RemoveOnProcessCompleted(id) end

---@class NoviceGuide : Engine.MonoBehaviour
---@field yVelocitys number The velocity GetSmoothDamp carries between calls.
NoviceGuide = {}

---Smoothly damps current towards diameter over zValue seconds.
---@param current number
---@param diameter number
---@param zValue number
---@return number
function NoviceGuide:GetSmoothDamp(current, diameter, zValue) end

---Four fixed corners (-4.5, 4.5, 40), kept as the current ones.
---@return Engine.Vector3[]
function NoviceGuide:GetVectors() end

---The four world corners of the rectangle (the last ones kept when it is missing).
---@param image Engine.UI.RectTransform?
---@return Engine.Vector3[]
function NoviceGuide:GetWorldCorners(image) end

---The screen point's position in the rectangle's local frame, or zero when it cannot be worked out.
---@param canvas Engine.UI.RectTransform?
---@param world Engine.Vector3
---@param camera Engine.Camera?
---@return Engine.Vector3
function NoviceGuide.ScreenPointToLocalPointInRectangle(canvas, world, camera) end

---@class PTspeed : Engine.MonoBehaviour
---@field mSpeed number The playback speed given to the object's particle system each frame.
PTspeed = {}

---Plays a sound on click or wake.
---@class PlaySoundItem
---@field BGM boolean Plays the clip as background music.
---@field ClipName string The sound clip to play.
---@field Effect boolean Plays the clip as a sound effect.
---@field Loop boolean Whether the sound loops.
---@field PlayOnAwake boolean Plays when the object wakes.
---@field Sign string The player sign the sound is played under.
PlaySoundItem = {}

---Plays the sound (as a click would).
function PlaySoundItem:OnClick() end

---@class Playspeed : Engine.MonoBehaviour
---@field mySpeed number The time scale given to the game each frame.
Playspeed = {}

SDK = {}

SDK.Analytics = {}

---Game analytics.
---@class SDK.Analytics.AnalyticsManager
SDK.Analytics.AnalyticsManager = {}

---Reports a custom event with values.
---@param eventID string
---@param dic table
function SDK.Analytics.AnalyticsManager.CusmtomeEvent(eventID, dic) end

---Reports a mission starting.
---@param missionId string
function SDK.Analytics.AnalyticsManager.MissionOnBegin(missionId) end

---Reports a mission completed.
---@param missionId string
function SDK.Analytics.AnalyticsManager.MissionOnCompleted(missionId) end

---Reports a mission failed, with the cause.
---@param missionId string
---@param cause string
function SDK.Analytics.AnalyticsManager.MissionOnFailed(missionId, cause) end

---Reports a payment request.
---@param orderId string
---@param iapId string
---@param currencyAmount number
---@param currencyType string
---@param virtualCurrencyAmount number
---@param paymentType string
function SDK.Analytics.AnalyticsManager.OnChargeRequest(orderId, iapId, currencyAmount, currencyType, virtualCurrencyAmount, paymentType) end

---Reports a payment done.
---@param orderId string
function SDK.Analytics.AnalyticsManager.OnChargeSuccess(orderId) end

---Stops analytics.
function SDK.Analytics.AnalyticsManager.OnEnd() end

---Reports a purchase with virtual currency.
---@param item string
---@param itemNumber integer
---@param priceInVirtualCurrency number
function SDK.Analytics.AnalyticsManager.OnPurchase(item, itemNumber, priceInVirtualCurrency) end

---Reports virtual currency given.
---@param virtualCurrencyAmount number
---@param reason string
function SDK.Analytics.AnalyticsManager.OnReward(virtualCurrencyAmount, reason) end

---Starts analytics for an app and channel.
---@param appId string
---@param channelId string
function SDK.Analytics.AnalyticsManager.OnStart(appId, channelId) end

---Reports an item used.
---@param item string
---@param itemNumber integer
function SDK.Analytics.AnalyticsManager.OnUse(item, itemNumber) end

---Sets the account id.
---@param accountId string
function SDK.Analytics.AnalyticsManager.SetAccount(accountId) end

---Sets the account name.
---@param name string
function SDK.Analytics.AnalyticsManager.SetAccountName(name) end

---Sets the account type.
---@param type integer
function SDK.Analytics.AnalyticsManager.SetAccountType(type) end

---Sets the age.
---@param age integer
function SDK.Analytics.AnalyticsManager.SetAge(age) end

---Sets the game server.
---@param server string
function SDK.Analytics.AnalyticsManager.SetGameServer(server) end

---Sets the gender.
---@param gender integer
function SDK.Analytics.AnalyticsManager.SetGender(gender) end

---Sets the level.
---@param level integer
function SDK.Analytics.AnalyticsManager.SetLevel(level) end

SDK.ChannelHub = {}

---The channel hub SDK.
---@class SDK.ChannelHub.ChannelHubSDK : SDK.SDKBaseBehaviour
SDK.ChannelHub.ChannelHubSDK = {}

---Starts the channel SDK.
function SDK.ChannelHub.ChannelHubSDK:InitSDK() end

---Command keys of the channel hub SDK.
---@class SDK.ChannelHub.ChannelHubSDKCommandKey
---@field INIT string (constant)
---@field LOGIN string (constant)
---@field LOGOUT string (constant)
---@field SWITCHACCOUNT string (constant)
---@field UNINIT string (constant)
---@field PAY string (constant)
SDK.ChannelHub.ChannelHubSDKCommandKey = {}

---Parameter keys of the channel hub SDK.
---@class SDK.ChannelHub.ChannelHubSDKParamKey
---@field GAMEROLE_ID string (constant)
---@field GAMEROLE_LEVEL string (constant)
---@field GAMEROLE_NAME string (constant)
---@field SERVER_ID string (constant)
---@field SERVER_NAME string (constant)
---@field VIP_LEVEL string (constant)
---@field ROLECREATE_TIME string (constant)
---@field GAMEROLE_POWER string (constant)
---@field GAMEROLE_BALANCE string (constant)
---@field PARTY_NAME string (constant)
---@field GOODS_ID string (constant)
---@field GOODS_NAME string (constant)
---@field GOODS_AMOUNT string (constant)
---@field GOODS_COUNT string (constant)
---@field CP_ORDERID string (constant)
---@field EXTRAS_PARAMS string (constant)
---@field PRICE string (constant)
---@field QUANTIFIER string (constant)
---@field GOODS_DESC string (constant)
SDK.ChannelHub.ChannelHubSDKParamKey = {}

---Result keys of the channel hub SDK.
---@class SDK.ChannelHub.ChannelHubSDKResultKey
---@field RESULT string (constant)
---@field ERROR string (constant)
---@field TOKEN string (constant)
---@field TIME string (constant)
---@field VSIGN string (constant)
---@field UID string (constant)
SDK.ChannelHub.ChannelHubSDKResultKey = {}

---The channel SDK of the running build.
---@class SDK.GameSDK
---@field SDK any (static) (read-only) The channel SDK in use.
SDK.GameSDK = {}

---Starts the channel SDK and calls back when ready.
---@param fn function
function SDK.GameSDK.Init(fn) end

SDK.QuillmereGame = {}

---The Quillmere platform SDK.
---@class SDK.QuillmereGame.QuillmereGameSDK : SDK.SDKBaseBehaviour
---@field gameMainptrWnd integer (static) (read-only) Handle of the game window.
SDK.QuillmereGame.QuillmereGameSDK = {}

---Handle of a window by title.
---@param title string
---@return integer
function SDK.QuillmereGame.QuillmereGameSDK.FindWindow(title) end

---Start parameters of the game.
---@return string
function SDK.QuillmereGame.QuillmereGameSDK.GetGameParam() end

---Handle of the process window.
---@return integer
function SDK.QuillmereGame.QuillmereGameSDK.GetProcessWnd() end

---Shows a message box.
---@param text string
---@param caption string
---@return integer
function SDK.QuillmereGame.QuillmereGameSDK.MessageBox(text, caption) end

---Keys of the Quillmere platform SDK.
---@class SDK.QuillmereGame.QuillmereGameSDKConstKey
---@field INIT string (constant)
---@field RESULT string (constant)
---@field ERROR string (constant)
---@field LOGIN string (constant)
---@field LOGINMSG string (constant)
---@field LOGOUT string (constant)
---@field PAY string (constant)
---@field PAY_TYPE string (constant)
---@field PAY_CHUSERID string (constant)
---@field PAY_CHSKEY string (constant)
---@field PAY_CHAMOUNT string (constant)
---@field PAY_CHRID string (constant)
---@field PAY_CHPID string (constant)
---@field PAY_STREXTSCP string (constant)
---@field PAY_STRPAYKEY string (constant)
SDK.QuillmereGame.QuillmereGameSDKConstKey = {}

---Key-value arguments of an SDK call.
---@class SDK.SDKArgs
---@overload fun(): SDK.SDKArgs
SDK.SDKArgs = {}

---Empty SDK arguments.
---@return SDK.SDKArgs
function SDK.SDKArgs.New() end

---Whether a key is set.
---@param key string
---@return boolean
function SDK.SDKArgs:ContainsKey(key) end

---The value of a key.
---@param key string
---@return any
function SDK.SDKArgs:Get(key) end

---Sets the value of a key.
---@param key string
---@param value any
function SDK.SDKArgs:Set(key, value) end

---The common interface of the channel SDKs.
---@class SDK.SDKBaseBehaviour : Engine.MonoBehaviour
SDK.SDKBaseBehaviour = {}

---Adds a handler of SDK results.
---@param fn function
function SDK.SDKBaseBehaviour:AddListeener(fn) end

---Whether the SDK has its own exit dialog.
---@return boolean
function SDK.SDKBaseBehaviour:HasExitGameDialog() end

---Starts the SDK.
function SDK.SDKBaseBehaviour:Init() end

---Logs in through the SDK.
function SDK.SDKBaseBehaviour:Login() end

---Logs out through the SDK.
function SDK.SDKBaseBehaviour:Logout() end

---Starts a payment.
---@param params table
function SDK.SDKBaseBehaviour:Pay(params) end

---Removes a handler of SDK results.
---@param fn function
function SDK.SDKBaseBehaviour:RemoveListeener(fn) end

---Asks for permissions.
---@param params table
function SDK.SDKBaseBehaviour:RequestPermissions(params) end

---Reports a new role.
---@param params table
function SDK.SDKBaseBehaviour:SendCreateRole(params) end

---Reports a role logging in.
---@param params table
function SDK.SDKBaseBehaviour:SendLoginRole(params) end

---Reports a role levelling up.
---@param params table
function SDK.SDKBaseBehaviour:SendUpLevelRole(params) end

---Shows the SDK's exit dialog.
function SDK.SDKBaseBehaviour:ShowExitGameDialog() end

---Shows an SDK page.
---@param params table
function SDK.SDKBaseBehaviour:ShowPage(params) end

---Stops the SDK.
function SDK.SDKBaseBehaviour:Uninit() end

---Parameters of an SDK call.
---@class SDK.SDKParams : SDK.SDKArgs
---@overload fun(): SDK.SDKParams
SDK.SDKParams = {}

---Empty SDK parameters.
---@return SDK.SDKParams
function SDK.SDKParams.New() end

---The result of an SDK call.
---@class SDK.SDKResult : SDK.SDKArgs
SDK.SDKResult = {}

---@class ScaleParticles : Engine.MonoBehaviour
ScaleParticles = {}

---Resets the recorded scales and applies the screen's aspect again.
function ScaleParticles:Apply() end

Skynet = {}

---The session crypto on byte strings.
---@class Skynet.Crypt
Skynet.Crypt = {}

---Bytes from base64 text.
---@param text string
---@return string
function Skynet.Crypt.Base64Decode(text) end

---Base64 text of bytes.
---@param data string
---@return string
function Skynet.Crypt.Base64Encode(data) end

---The public key of a private one (Diffie-Hellman).
---@param x string
---@return string
function Skynet.Crypt.DHExchange(x) end

---The shared secret of a private key and the peer's public one.
---@param x string
---@param y string
---@return string
function Skynet.Crypt.DHSecret(x, y) end

---Bytes decrypted with a DES key.
---@param key string
---@param text string
---@return string
function Skynet.Crypt.DesDecode(key, text) end

---Bytes encrypted with a DES key.
---@param key string
---@param text string
---@return string
function Skynet.Crypt.DesEncode(key, text) end

---Seconds since 1970.
---@return integer
function Skynet.Crypt.GetTimeStamp() end

---The 64-bit HMAC of two 8-byte keys.
---@param x string
---@param y string
---@return string
function Skynet.Crypt.HMAC64(x, y) end

---The 64-bit HMAC-MD5 of two 8-byte keys.
---@param x string
---@param y string
---@return string
function Skynet.Crypt.HMAC64_MD5(x, y) end

---The 64-bit keyed hash of a text.
---@param x string
---@param text string
---@return string
function Skynet.Crypt.HMAC_HASH(x, text) end

---HMAC-MD5 of data with a key.
---@param key string
---@param data string
---@return string
function Skynet.Crypt.HMAC_MD5(key, data) end

---HMAC-SHA1 of data with a key.
---@param key string
---@param data string
---@return string
function Skynet.Crypt.HMAC_SHA1(key, data) end

---The 8-byte hash of a key.
---@param key string
---@return string
function Skynet.Crypt.HashKey(key) end

---Bytes from hexadecimal text.
---@param text string
---@return string
function Skynet.Crypt.HexDecode(text) end

---Hexadecimal text of bytes.
---@param text string
---@return string
function Skynet.Crypt.HexEncode(text) end

---MD5 digest of data, or of count bytes from an offset.
---@param data string
---@param offset integer
---@param count integer
---@return string
---@overload fun(data: string): string
function Skynet.Crypt.MD5(data, offset, count) end

---8 random bytes.
---@return string
function Skynet.Crypt.RandomKey() end

---A random integer.
---@return integer
function Skynet.Crypt.RandomNum() end

---SHA-1 digest of data.
---@param data string
---@return string
function Skynet.Crypt.SHA1(data) end

---@enum Engine.TouchPhase
Engine.TouchPhase = {
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
}

---@enum Engine.Tween.Ease
Engine.Tween.Ease = {
    Unset = 0,
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    Flash = 32,
    InFlash = 33,
    OutFlash = 34,
    InOutFlash = 35,
    INTERNAL_Zero = 36,
    INTERNAL_Custom = 37,
}

---@enum Engine.Tween.LoopType
Engine.Tween.LoopType = {
    Restart = 0,
    Yoyo = 1,
}

---@enum Framework.Asset.ABLocationType
Framework.Asset.ABLocationType = {
    Default = 0,
    Must = 1,
    BuiltIn = 2,
}

---@enum Framework.Downloader.DownloaderState
Framework.Downloader.DownloaderState = {
    Unknown = 0,
    Downloading = 1,
    Redownloading = 2,
    Done = 3,
    NetworkError = 4,
    HttpError = 5,
    IoError = 6,
}

---@enum Framework.Logger.LoggerHelper.LOG_TYPE
Framework.Logger.LoggerHelper.LOG_TYPE = {
    LOG = 0,
    LOG_ERR = 1,
}

