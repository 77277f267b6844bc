---@meta
-- The host classes visible to Lua, as annotations for the Lua language server: put this
-- file on the workspace library path. Generated with docs/lua-api.md from the binding
-- registry; do not edit.

---@class CameraShake : Engine.MonoBehaviour
---@field shake number
---@field time number
CameraShake = {}

function CameraShake:StartCameraShake() end

---@class EffectSpeedControl
---@field Speed number
EffectSpeedControl = {}

Engine = {}

---@class Engine.Animation : Engine.MonoBehaviour
Engine.Animation = {}

---@param arg1 string
---@return boolean
function Engine.Animation:IsPlaying(arg1) end

---@param arg1 string
---@return boolean
---@overload fun(self: Engine.Animation): boolean
function Engine.Animation:Play(arg1) end

---@param arg1 string
---@param arg2 number
function Engine.Animation:SetSpeed(arg1, arg2) end

function Engine.Animation:Stop() end

---@class Engine.Animator : Engine.MonoBehaviour
---@field layerCount integer (read-only)
---@field speed number
Engine.Animator = {}

---@param arg1 string
---@param arg2 number
function Engine.Animator:CrossFade(arg1, arg2) end

---@param arg1 integer
---@return number
function Engine.Animator:GetCurrentStateLength(arg1) end

---@param arg1 integer
---@return string
function Engine.Animator:GetCurrentStateName(arg1) end

---@param arg1 integer
---@return number
function Engine.Animator:GetCurrentStateNormalizedTime(arg1) end

---@param arg1 integer
---@return boolean
function Engine.Animator:IsInTransition(arg1) end

---@param arg1 string
---@param arg2 integer
---@overload fun(self: Engine.Animator, arg1: string)
function Engine.Animator:Play(arg1, arg2) end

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

---@param code integer
---@overload fun()
function Engine.Application.Quit(code) end

---@class Engine.AssetBundle : Engine.Object
---@field IsUnloaded boolean (read-only)
Engine.AssetBundle = {}

---@param arg1 string
---@return boolean
function Engine.AssetBundle:Contains(arg1) end

---@return string[]
function Engine.AssetBundle:GetAllAssetNames() end

---@param arg1 string
---@param arg2 string?
---@return Engine.Object?
---@overload fun(self: Engine.AssetBundle, arg1: string): Engine.Object?
function Engine.AssetBundle:LoadAsset(arg1, arg2) end

---@class Engine.AudioClip : Engine.Object
---@field channels integer (read-only)
---@field frequency integer (read-only)
---@field length number (read-only)
---@field samples integer (read-only)
Engine.AudioClip = {}

---@class Engine.AudioListener : Engine.Behaviour
---@field pause boolean (static)
---@field volume number (static)
Engine.AudioListener = {}

---@class Engine.AudioSource : Engine.MonoBehaviour
---@field clip Engine.AudioClip?
---@field isPlaying boolean (read-only)
---@field loop boolean
---@field mute boolean
---@field pitch number
---@field playOnAwake boolean
---@field time number
---@field volume number
Engine.AudioSource = {}

function Engine.AudioSource:Pause() end

function Engine.AudioSource:Play() end

function Engine.AudioSource:Stop() end

function Engine.AudioSource:UnPause() end

---@class Engine.Behaviour : Engine.Component
---@field enabled boolean Whether the behaviour is enabled.
---@field isActiveAndEnabled boolean (read-only) Enabled and on an active object.
Engine.Behaviour = {}

---@class Engine.BoxCollider : Engine.Behaviour
---@field center Engine.Vector3
---@field isTrigger boolean
---@field size Engine.Vector3
Engine.BoxCollider = {}

---@param arg1 Engine.Vector3
---@return Engine.Vector3
function Engine.BoxCollider:ClosestPoint(arg1) end

---@param arg1 Engine.Vector3
---@return boolean
function Engine.BoxCollider:Contains(arg1) end

---@class Engine.Camera : Engine.Behaviour
---@field aspect number (read-only)
---@field depth number
---@field farClipPlane number
---@field fieldOfView number
---@field nearClipPlane number
---@field orthographic boolean
---@field orthographicSize number
---@field pixelHeight integer (read-only)
---@field pixelWidth integer (read-only)
---@field main Engine.Camera? (static) (read-only)
Engine.Camera = {}

---@param arg1 Engine.Vector3
---@return Engine.Vector3
function Engine.Camera:ScreenToWorldPoint(arg1) end

---@param arg1 Engine.Vector3
---@return Engine.Vector3
function Engine.Camera:WorldToScreenPoint(arg1) end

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
---@overload fun(r: number, g: number, b: number): Engine.Color
---@overload fun(r: number, g: number, b: number, a: number): Engine.Color
Engine.Color = {}

---@param r number
---@param g number
---@param b number
---@param a number
---@return Engine.Color
---@overload fun(): Engine.Color
---@overload fun(r: number, g: number, b: number): Engine.Color
function Engine.Color.New(r, g, b, a) end

---The colour between a and b at t (0 to 1).
---@param a Engine.Color
---@param b Engine.Color
---@param t number
---@return Engine.Color
function Engine.Color.Lerp(a, b, t) end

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

---@class Engine.Coroutine
Engine.Coroutine = {}

---@return boolean
function Engine.Coroutine:IsDone() end

---@return boolean
function Engine.Coroutine:IsRunning() end

---@return boolean
function Engine.Coroutine:IsStopped() end

function Engine.Coroutine:StartCoroutine() end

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

---@class Engine.LayerMask
Engine.LayerMask = {}

---@param arg1 integer
---@return string
function Engine.LayerMask.LayerToName(arg1) end

---@param arg1 string
---@return integer
function Engine.LayerMask.NameToLayer(arg1) end

---@class Engine.Material : Engine.Object
---@field shader string (read-only)
---@overload fun(): Engine.Material
---@overload fun(arg1: string): Engine.Material
Engine.Material = {}

---@param arg1 string
---@return Engine.Material
---@overload fun(): Engine.Material
function Engine.Material.New(arg1) end

---@param arg1 string
---@return Engine.Color
function Engine.Material:GetColor(arg1) end

---@param arg1 string
---@return number
function Engine.Material:GetFloat(arg1) end

---@param arg1 string
---@return boolean
function Engine.Material:HasProperty(arg1) end

---@param arg1 string
---@param arg2 Engine.Color
function Engine.Material:SetColor(arg1, arg2) end

---@param arg1 string
---@param arg2 number
function Engine.Material:SetFloat(arg1, arg2) end

---@class Engine.MonoBehaviour : Engine.Behaviour
Engine.MonoBehaviour = {}

---Cancels every pending invoke.
function Engine.MonoBehaviour:CancelInvoke() end

---Whether an invoke is pending.
---@return boolean
function Engine.MonoBehaviour:IsInvoking() end

---Stops the routines the behaviour started.
function Engine.MonoBehaviour:StopAllCoroutines() end

---@class Engine.Object
---@field name string The object's name.
Engine.Object = {}

---An id unique to this object in the run.
---@return integer
function Engine.Object:GetInstanceID() end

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

---@param original Engine.GameObject?
---@param parent Engine.Transform?
---@return Engine.GameObject?
---@overload fun(original: Engine.GameObject?): Engine.GameObject?
function Engine.Object.Instantiate(original, parent) end

---@class Engine.ParticleSystem : Engine.MonoBehaviour
---@field duration number
---@field isEmitting boolean (read-only)
---@field isPaused boolean (read-only)
---@field isPlaying boolean (read-only)
---@field isStopped boolean (read-only)
---@field loop boolean
---@field simulationSpeed number
---@field time number (read-only)
---@field useUnscaledTime boolean
Engine.ParticleSystem = {}

function Engine.ParticleSystem:Pause() end

---@param arg1 boolean
---@overload fun(self: Engine.ParticleSystem)
function Engine.ParticleSystem:Play(arg1) end

---@param arg1 number
---@param arg2 boolean
---@param arg3 boolean
---@overload fun(self: Engine.ParticleSystem, arg1: number)
function Engine.ParticleSystem:Simulate(arg1, arg2, arg3) end

---@param arg1 boolean
---@overload fun(self: Engine.ParticleSystem)
function Engine.ParticleSystem:Stop(arg1) end

---@class Engine.PlayerPrefs
Engine.PlayerPrefs = {}

---Deletes every key.
function Engine.PlayerPrefs.DeleteAll() end

---Deletes a key.
---@param key string
function Engine.PlayerPrefs.DeleteKey(key) end

---@param key string
---@param defaultValue number
---@return number
---@overload fun(key: string): number
function Engine.PlayerPrefs.GetFloat(key, defaultValue) end

---@param key string
---@param defaultValue integer
---@return integer
---@overload fun(key: string): integer
function Engine.PlayerPrefs.GetInt(key, defaultValue) end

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

---@class Engine.Prefab : Engine.Object
Engine.Prefab = {}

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

---@param x number
---@param y number
---@param z number
---@param w number
---@return Engine.Quaternion
---@overload fun(): Engine.Quaternion
function Engine.Quaternion.New(x, y, z, w) end

---Angle in degrees between two rotations.
---@param a Engine.Quaternion
---@param b Engine.Quaternion
---@return number
function Engine.Quaternion.Angle(a, b) end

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

---The rotation a then b (a * b).
---@param a Engine.Quaternion
---@param b Engine.Quaternion
---@return Engine.Quaternion
function Engine.Quaternion.Mul(a, b) end

---A vector turned by a rotation.
---@param rotation Engine.Quaternion
---@param vector Engine.Vector3
---@return Engine.Vector3
function Engine.Quaternion.Rotate(rotation, vector) end

---Spherical interpolation between two rotations at t.
---@param a Engine.Quaternion
---@param b Engine.Quaternion
---@param t number
---@return Engine.Quaternion
function Engine.Quaternion.Slerp(a, b, t) end

---@class Engine.Rect
---@field height number Height.
---@field width number Width.
---@field x number Left edge.
---@field y number Bottom edge.
---@overload fun(): Engine.Rect
---@overload fun(x: number, y: number, width: number, height: number): Engine.Rect
Engine.Rect = {}

---@param x number
---@param y number
---@param width number
---@param height number
---@return Engine.Rect
---@overload fun(): Engine.Rect
function Engine.Rect.New(x, y, width, height) end

---@class Engine.Renderer : Engine.Behaviour
---@field material Engine.Material? (read-only)
---@field sharedMaterial Engine.Material?
---@field sortingLayerID integer
---@field sortingLayerName string
---@field sortingOrder integer
Engine.Renderer = {}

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

---@class Engine.SortingLayer
Engine.SortingLayer = {}

---@param arg1 integer
---@return string
function Engine.SortingLayer.IDToName(arg1) end

---@param arg1 string
---@return integer
function Engine.SortingLayer.NameToID(arg1) end

---@class Engine.Sprite : Engine.Object
---@field atlasTag string (read-only)
---@field pivot Engine.Vector2 (read-only)
---@field rect Engine.Rect (read-only)
---@field texture Engine.Texture2D? (read-only)
Engine.Sprite = {}

---@class Engine.SystemInfo
---@field deviceModel string (static) (read-only) Device model.
---@field deviceName string (static) (read-only) Device name.
---@field deviceUniqueIdentifier string (static) (read-only) An identifier unique to the device.
---@field operatingSystem string (static) (read-only) Operating system and version.
---@field systemMemorySize integer (static) (read-only) Memory in megabytes.
Engine.SystemInfo = {}

---@class Engine.TextAsset : Engine.Object
---@field bytes string (read-only)
---@field size integer (read-only)
---@field text string (read-only)
Engine.TextAsset = {}

---@class Engine.Texture2D : Engine.Object
---@field height integer (read-only)
---@field width integer (read-only)
Engine.Texture2D = {}

---@param arg1 integer
---@param arg2 integer
---@return Engine.Color
function Engine.Texture2D:GetPixel(arg1, arg2) end

---@class Engine.Time
---@field captureFramerate integer (static)
---@field deltaTime number (static) (read-only) Seconds since the last frame, scaled.
---@field fixedDeltaTime number (static) Seconds per fixed step.
---@field fixedTime number (static) (read-only) Time of the latest fixed step.
---@field fixedUnscaledDeltaTime number (static) (read-only)
---@field fixedUnscaledTime number (static) (read-only)
---@field frameCount integer (static) (read-only) Frames since start.
---@field inFixedTimeStep boolean (static) (read-only)
---@field maximumDeltaTime number (static) Longest frame time counted.
---@field maximumParticleDeltaTime number (static)
---@field realtimeSinceStartup number (static) (read-only) Real seconds since start.
---@field renderedFrameCount integer (static) (read-only)
---@field smoothDeltaTime number (static) (read-only)
---@field time number (static) (read-only) Scaled seconds since start.
---@field timeScale number (static) Speed of scaled time (1: normal).
---@field timeSinceLevelLoad number (static) (read-only) Seconds since the scene loaded.
---@field unscaledDeltaTime number (static) (read-only) Seconds since the last frame, unscaled.
---@field unscaledTime number (static) (read-only) Unscaled seconds since start.
Engine.Time = {}

---@class Engine.Touch
---@field deltaPosition Engine.Vector2 Movement since the last frame.
---@field fingerId integer Id of the finger.
---@field phase Engine.TouchPhase Phase of the touch.
---@field position Engine.Vector2 Position in screen pixels.
---@field tapCount integer Number of taps.
Engine.Touch = {}

---@class Engine.TrailRenderer : Engine.MonoBehaviour
---@field positionCount integer (read-only)
Engine.TrailRenderer = {}

function Engine.TrailRenderer:Clear() end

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

---@param eulers Engine.Vector3
---@param worldPoint boolean
---@overload fun(self: Engine.Transform, eulers: Engine.Vector3)
function Engine.Transform:Rotate(eulers, worldPoint) end

---Moves it first among its siblings.
function Engine.Transform:SetAsFirstSibling() end

---Moves it last among its siblings.
function Engine.Transform:SetAsLastSibling() end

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

---@param translation Engine.Vector3
---@param worldPoint boolean
---@overload fun(self: Engine.Transform, translation: Engine.Vector3)
function Engine.Transform:Translate(translation, worldPoint) end

Engine.Tween = {}

---@class Engine.Tween.Sequence : Engine.Tween.Tween
Engine.Tween.Sequence = {}

---@param arg1 Engine.Tween.Tween?
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:Append(arg1) end

---@param arg1 function
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:AppendCallback(arg1) end

---@param arg1 number
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:AppendInterval(arg1) end

---@param arg1 number
---@param arg2 Engine.Tween.Tween?
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:Insert(arg1, arg2) end

---@param arg1 number
---@param arg2 function
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:InsertCallback(arg1, arg2) end

---@param arg1 Engine.Tween.Tween?
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:Join(arg1) end

---@param arg1 Engine.Tween.Tween?
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:Prepend(arg1) end

---@param arg1 number
---@return Engine.Tween.Sequence?
function Engine.Tween.Sequence:PrependInterval(arg1) end

---@class Engine.Tween.Tween
Engine.Tween.Tween = {}

function Engine.Tween.Tween:Complete() end

---@return integer
function Engine.Tween.Tween:CompletedLoops() end

---@return number
function Engine.Tween.Tween:Delay() end

---@param arg1 boolean
---@return number
---@overload fun(self: Engine.Tween.Tween): number
function Engine.Tween.Tween:Duration(arg1) end

---@return number
function Engine.Tween.Tween:Elapsed() end

---@return number
function Engine.Tween.Tween:ElapsedPercentage() end

---@param arg1 number
---@param arg2 boolean
---@overload fun(self: Engine.Tween.Tween, arg1: number)
function Engine.Tween.Tween:Goto(arg1, arg2) end

---@return boolean
function Engine.Tween.Tween:IsActive() end

---@return boolean
function Engine.Tween.Tween:IsComplete() end

---@return boolean
function Engine.Tween.Tween:IsPlaying() end

---@param arg1 boolean
---@overload fun(self: Engine.Tween.Tween)
function Engine.Tween.Tween:Kill(arg1) end

---@return integer
function Engine.Tween.Tween:Loops() end

---@param arg1 function
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnComplete(arg1) end

---@param arg1 function
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnKill(arg1) end

---@param arg1 function
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnPause(arg1) end

---@param arg1 function
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnPlay(arg1) end

---@param arg1 function
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnStart(arg1) end

---@param arg1 function
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnStepComplete(arg1) end

---@param arg1 function
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:OnUpdate(arg1) end

function Engine.Tween.Tween:Pause() end

function Engine.Tween.Tween:Play() end

function Engine.Tween.Tween:Restart() end

function Engine.Tween.Tween:Rewind() end

---@param arg1 boolean
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetAutoKill(arg1) end

---@param arg1 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetDelay(arg1) end

---@param arg1 Engine.Tween.Ease
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
---@overload fun(self: Engine.Tween.Tween, arg1: Engine.Tween.Ease): Engine.Tween.Tween?
---@overload fun(self: Engine.Tween.Tween, arg1: Engine.Tween.Ease, arg2: number): Engine.Tween.Tween?
function Engine.Tween.Tween:SetEase(arg1, arg2, arg3) end

---@param arg1 integer
---@param arg2 Engine.Tween.LoopType
---@return Engine.Tween.Tween?
---@overload fun(self: Engine.Tween.Tween, arg1: integer): Engine.Tween.Tween?
function Engine.Tween.Tween:SetLoops(arg1, arg2) end

---@param arg1 boolean
---@return Engine.Tween.Tween?
---@overload fun(self: Engine.Tween.Tween): Engine.Tween.Tween?
function Engine.Tween.Tween:SetRelative(arg1) end

---@param arg1 boolean
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetSnapping(arg1) end

---@param arg1 Engine.Object?
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetTarget(arg1) end

---@param arg1 boolean
---@return Engine.Tween.Tween?
function Engine.Tween.Tween:SetUpdate(arg1) end

function Engine.Tween.Tween:TogglePause() end

---@class Engine.Tween.Tweens
Engine.Tween.Tweens = {}

---@return integer
function Engine.Tween.Tweens.ActiveCount() end

---@param arg1 Engine.Object?
---@return integer
function Engine.Tween.Tweens.Complete(arg1) end

---@param arg1 number
---@param arg2 function
---@param arg3 boolean
---@return Engine.Tween.Tween?
---@overload fun(arg1: number, arg2: function): Engine.Tween.Tween?
function Engine.Tween.Tweens.DelayedCall(arg1, arg2, arg3) end

---@param arg1 Engine.Object?
---@param arg2 boolean
---@return boolean
---@overload fun(arg1: Engine.Object?): boolean
function Engine.Tween.Tweens.IsTweening(arg1, arg2) end

---@param arg1 Engine.Object?
---@param arg2 boolean
---@return integer
---@overload fun(arg1: Engine.Object?): integer
function Engine.Tween.Tweens.Kill(arg1, arg2) end

---@param arg1 boolean
---@return integer
---@overload fun(): integer
function Engine.Tween.Tweens.KillAll(arg1) end

---@param arg1 Engine.Transform?
---@param arg2 Engine.Vector3
---@param arg3 number
---@param arg4 boolean
---@return Engine.Tween.Tween?
---@overload fun(arg1: Engine.Transform?, arg2: Engine.Vector3, arg3: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalMove(arg1, arg2, arg3, arg4) end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalMoveX(arg1, arg2, arg3) end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalMoveY(arg1, arg2, arg3) end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalMoveZ(arg1, arg2, arg3) end

---@param arg1 Engine.Transform?
---@param arg2 Engine.Vector3
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.LocalRotate(arg1, arg2, arg3) end

---@param arg1 Engine.Material?
---@param arg2 string
---@param arg3 Engine.Color
---@param arg4 number
---@return Engine.Tween.Tween?
---@overload fun(arg1: Engine.Material?, arg2: Engine.Color, arg3: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.MaterialColor(arg1, arg2, arg3, arg4) end

---@param arg1 Engine.Material?
---@param arg2 string
---@param arg3 number
---@param arg4 number
---@return Engine.Tween.Tween?
---@overload fun(arg1: Engine.Material?, arg2: number, arg3: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.MaterialFade(arg1, arg2, arg3, arg4) end

---@param arg1 Engine.Material?
---@param arg2 string
---@param arg3 number
---@param arg4 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.MaterialFloat(arg1, arg2, arg3, arg4) end

---@param arg1 Engine.Transform?
---@param arg2 Engine.Vector3
---@param arg3 number
---@param arg4 boolean
---@return Engine.Tween.Tween?
---@overload fun(arg1: Engine.Transform?, arg2: Engine.Vector3, arg3: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.Move(arg1, arg2, arg3, arg4) end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.MoveX(arg1, arg2, arg3) end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.MoveY(arg1, arg2, arg3) end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.MoveZ(arg1, arg2, arg3) end

---@param arg1 Engine.Object?
---@return integer
function Engine.Tween.Tweens.Pause(arg1) end

---@param arg1 Engine.Object?
---@return integer
function Engine.Tween.Tweens.Play(arg1) end

---@return integer
function Engine.Tween.Tweens.PlayingCount() end

---@param arg1 Engine.Transform?
---@param arg2 Engine.Vector3
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.Rotate(arg1, arg2, arg3) end

---@param arg1 Engine.Transform?
---@param arg2 Engine.Vector3
---@param arg3 number
---@return Engine.Tween.Tween?
---@overload fun(arg1: Engine.Transform?, arg2: number, arg3: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.Scale(arg1, arg2, arg3) end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.ScaleX(arg1, arg2, arg3) end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 number
---@return Engine.Tween.Tween?
function Engine.Tween.Tweens.ScaleY(arg1, arg2, arg3) end

---@return Engine.Tween.Sequence?
function Engine.Tween.Tweens.Sequence() end

---@param arg1 Engine.Transform?
---@param arg2 number
---@param arg3 Engine.Vector3
---@param arg4 integer
---@param arg5 number
---@param arg6 boolean
---@param arg7 boolean
---@return Engine.Tween.Tween?
---@overload fun(arg1: Engine.Transform?, arg2: number, arg3: Engine.Vector3): Engine.Tween.Tween?
function Engine.Tween.Tweens.ShakePosition(arg1, arg2, arg3, arg4, arg5, arg6, arg7) end

---@param arg1 function
---@param arg2 function
---@param arg3 Engine.Object?
---@param arg4 number
---@param arg5 number
---@return Engine.Tween.Tween?
---@overload fun(arg1: function, arg2: function, arg3: number, arg4: number): Engine.Tween.Tween?
---@overload fun(arg1: function, arg2: function, arg3: Engine.Vector2, arg4: number): Engine.Tween.Tween?
---@overload fun(arg1: function, arg2: function, arg3: Engine.Vector3, arg4: number): Engine.Tween.Tween?
---@overload fun(arg1: function, arg2: function, arg3: Engine.Color, arg4: number): Engine.Tween.Tween?
---@overload fun(arg1: function, arg2: function, arg3: Engine.Object?, arg4: Engine.Vector2, arg5: number): Engine.Tween.Tween?
---@overload fun(arg1: function, arg2: function, arg3: Engine.Object?, arg4: Engine.Vector3, arg5: number): Engine.Tween.Tween?
---@overload fun(arg1: function, arg2: function, arg3: Engine.Object?, arg4: Engine.Color, arg5: number): Engine.Tween.Tween?
function Engine.Tween.Tweens.To(arg1, arg2, arg3, arg4, arg5) end

Engine.UI = {}

---@class Engine.UI.Button : Engine.UI.Selectable
---@field onClick Engine.UI.ButtonClickedEvent? (read-only)
Engine.UI.Button = {}

---@class Engine.UI.ButtonClickedEvent
Engine.UI.ButtonClickedEvent = {}

---@param arg1 function
---@return integer
function Engine.UI.ButtonClickedEvent:AddListener(arg1) end

---@return integer
function Engine.UI.ButtonClickedEvent:GetPersistentEventCount() end

function Engine.UI.ButtonClickedEvent:Invoke() end

function Engine.UI.ButtonClickedEvent:RemoveAllListeners() end

---@param arg1 integer
function Engine.UI.ButtonClickedEvent:RemoveListener(arg1) end

---@class Engine.UI.Canvas : Engine.Behaviour
---@field isRootCanvas boolean (read-only)
---@field overrideSorting boolean
---@field rootCanvas Engine.UI.Canvas? (read-only)
---@field scaleFactor number
---@field sortingLayerID integer
---@field sortingLayerName string
---@field sortingOrder integer
---@field worldCamera Engine.Camera?
Engine.UI.Canvas = {}

function Engine.UI.Canvas.ForceUpdateCanvases() end

---@class Engine.UI.CanvasGroup : Engine.Behaviour
---@field alpha number
---@field blocksRaycasts boolean
---@field ignoreParentGroups boolean
---@field interactable boolean
Engine.UI.CanvasGroup = {}

---@class Engine.UI.Dropdown : Engine.UI.Selectable
---@field onValueChanged Engine.UI.DropdownEvent? (read-only)
---@field value integer
Engine.UI.Dropdown = {}

---@param arg1 string[]
function Engine.UI.Dropdown:AddOptions(arg1) end

function Engine.UI.Dropdown:ClearOptions() end

function Engine.UI.Dropdown:RefreshShownValue() end

---@class Engine.UI.DropdownEvent
Engine.UI.DropdownEvent = {}

---@param arg1 function
---@return integer
function Engine.UI.DropdownEvent:AddListener(arg1) end

---@return integer
function Engine.UI.DropdownEvent:GetPersistentEventCount() end

---@param arg1 integer
function Engine.UI.DropdownEvent:Invoke(arg1) end

function Engine.UI.DropdownEvent:RemoveAllListeners() end

---@param arg1 integer
function Engine.UI.DropdownEvent:RemoveListener(arg1) end

---@class Engine.UI.EventSystem : Engine.MonoBehaviour
---@field currentSelectedGameObject Engine.GameObject?
---@field pixelDragThreshold integer
---@field current Engine.UI.EventSystem? (static) (read-only)
Engine.UI.EventSystem = {}

---@param arg1 integer
---@return boolean
---@overload fun(self: Engine.UI.EventSystem): boolean
function Engine.UI.EventSystem:IsPointerOverGameObject(arg1) end

---@class Engine.UI.Graphic : Engine.MonoBehaviour
---@field canvas Engine.UI.Canvas? (read-only)
---@field color Engine.Color
---@field material Engine.Material?
---@field raycastTarget boolean
---@field rectTransform Engine.UI.RectTransform? (read-only)
Engine.UI.Graphic = {}

function Engine.UI.Graphic:SetAllDirty() end

function Engine.UI.Graphic:SetVerticesDirty() end

---@class Engine.UI.Image : Engine.UI.MaskableGraphic
---@field fillAmount number
---@field overrideSprite Engine.Sprite?
---@field preserveAspect boolean
---@field sprite Engine.Sprite?
Engine.UI.Image = {}

function Engine.UI.Image:SetNativeSize() end

---@class Engine.UI.LayoutRebuilder
Engine.UI.LayoutRebuilder = {}

---@param arg1 Engine.UI.RectTransform?
function Engine.UI.LayoutRebuilder.ForceRebuildLayoutImmediate(arg1) end

---@param arg1 Engine.UI.RectTransform?
function Engine.UI.LayoutRebuilder.MarkLayoutForRebuild(arg1) end

---@class Engine.UI.MaskableGraphic : Engine.UI.Graphic
---@field maskable boolean
Engine.UI.MaskableGraphic = {}

---@class Engine.UI.PointerEventData
---@field clickCount integer
---@field clickTime number
---@field delta Engine.Vector2
---@field dragging boolean
---@field eligibleForClick boolean
---@field pointerCurrentRaycastObject Engine.GameObject? (read-only)
---@field pointerDrag Engine.GameObject? (read-only)
---@field pointerEnter Engine.GameObject? (read-only)
---@field pointerId integer
---@field pointerPress Engine.GameObject? (read-only)
---@field position Engine.Vector2
---@field pressPosition Engine.Vector2
---@field rawPointerPress Engine.GameObject? (read-only)
---@field scrollDelta Engine.Vector2
---@field used boolean (read-only)
---@overload fun(): Engine.UI.PointerEventData
Engine.UI.PointerEventData = {}

---@return Engine.UI.PointerEventData
function Engine.UI.PointerEventData.New() end

function Engine.UI.PointerEventData:Reset() end

function Engine.UI.PointerEventData:Use() end

---@class Engine.UI.RawImage : Engine.UI.MaskableGraphic
---@field texture Engine.Texture2D?
---@field uvRect Engine.Rect
Engine.UI.RawImage = {}

---@class Engine.UI.RectTransform : Engine.Transform
---@field anchorMax Engine.Vector2
---@field anchorMin Engine.Vector2
---@field anchoredPosition Engine.Vector2
---@field anchoredPosition3D Engine.Vector3
---@field offsetMax Engine.Vector2
---@field offsetMin Engine.Vector2
---@field pivot Engine.Vector2
---@field rect Engine.Rect (read-only)
---@field sizeDelta Engine.Vector2
Engine.UI.RectTransform = {}

---@param arg1 integer
---@param arg2 number
function Engine.UI.RectTransform:SetSizeWithCurrentAnchors(arg1, arg2) end

---@class Engine.UI.RectTransformUtility
Engine.UI.RectTransformUtility = {}

---@param arg1 Engine.UI.RectTransform?
---@param arg2 Engine.Vector2
---@return boolean
function Engine.UI.RectTransformUtility.RectangleContainsScreenPoint(arg1, arg2) end

---@param arg1 Engine.Camera?
---@param arg2 Engine.Vector3
---@return Engine.Vector2
function Engine.UI.RectTransformUtility.WorldToScreenPoint(arg1, arg2) end

---@class Engine.UI.ScrollRect : Engine.MonoBehaviour
---@field content Engine.UI.RectTransform?
---@field horizontal boolean
---@field horizontalNormalizedPosition number
---@field normalizedPosition Engine.Vector2
---@field onValueChanged Engine.UI.ScrollRectEvent? (read-only)
---@field velocity Engine.Vector2
---@field vertical boolean
---@field verticalNormalizedPosition number
Engine.UI.ScrollRect = {}

function Engine.UI.ScrollRect:StopMovement() end

---@class Engine.UI.ScrollRectEvent
Engine.UI.ScrollRectEvent = {}

---@param arg1 function
---@return integer
function Engine.UI.ScrollRectEvent:AddListener(arg1) end

---@return integer
function Engine.UI.ScrollRectEvent:GetPersistentEventCount() end

---@param arg1 Engine.Vector2
function Engine.UI.ScrollRectEvent:Invoke(arg1) end

function Engine.UI.ScrollRectEvent:RemoveAllListeners() end

---@param arg1 integer
function Engine.UI.ScrollRectEvent:RemoveListener(arg1) end

---@class Engine.UI.Selectable : Engine.MonoBehaviour
---@field interactable boolean
Engine.UI.Selectable = {}

---@return boolean
function Engine.UI.Selectable:IsInteractable() end

---@class Engine.UI.Slider : Engine.UI.Selectable
---@field maxValue number
---@field minValue number
---@field normalizedValue number
---@field onValueChanged Engine.UI.SliderEvent? (read-only)
---@field value number
Engine.UI.Slider = {}

---@class Engine.UI.SliderEvent
Engine.UI.SliderEvent = {}

---@param arg1 function
---@return integer
function Engine.UI.SliderEvent:AddListener(arg1) end

---@return integer
function Engine.UI.SliderEvent:GetPersistentEventCount() end

---@param arg1 number
function Engine.UI.SliderEvent:Invoke(arg1) end

function Engine.UI.SliderEvent:RemoveAllListeners() end

---@param arg1 integer
function Engine.UI.SliderEvent:RemoveListener(arg1) end

---@class Engine.UI.Text : Engine.UI.MaskableGraphic
---@field fontSize integer
---@field lineSpacing number
---@field preferredHeight number (read-only)
---@field preferredWidth number (read-only)
---@field supportRichText boolean
---@field text string
Engine.UI.Text = {}

---@class Engine.UI.Toggle : Engine.UI.Selectable
---@field group Engine.UI.ToggleGroup?
---@field isOn boolean
---@field onValueChanged Engine.UI.ToggleEvent? (read-only)
Engine.UI.Toggle = {}

---@param arg1 boolean
function Engine.UI.Toggle:SetIsOnWithoutNotify(arg1) end

---@class Engine.UI.ToggleEvent
Engine.UI.ToggleEvent = {}

---@param arg1 function
---@return integer
function Engine.UI.ToggleEvent:AddListener(arg1) end

---@return integer
function Engine.UI.ToggleEvent:GetPersistentEventCount() end

---@param arg1 boolean
function Engine.UI.ToggleEvent:Invoke(arg1) end

function Engine.UI.ToggleEvent:RemoveAllListeners() end

---@param arg1 integer
function Engine.UI.ToggleEvent:RemoveListener(arg1) end

---@class Engine.UI.ToggleGroup : Engine.MonoBehaviour
---@field allowSwitchOff boolean
Engine.UI.ToggleGroup = {}

---@return boolean
function Engine.UI.ToggleGroup:AnyTogglesOn() end

function Engine.UI.ToggleGroup:SetAllTogglesOff() end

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

---@param x number
---@param y number
---@return Engine.Vector2
---@overload fun(): Engine.Vector2
function Engine.Vector2.New(x, y) end

---a + b.
---@param a Engine.Vector2
---@param b Engine.Vector2
---@return Engine.Vector2
function Engine.Vector2.Add(a, b) end

---Distance between two points.
---@param a Engine.Vector2
---@param b Engine.Vector2
---@return number
function Engine.Vector2.Distance(a, b) end

---Dot product.
---@param a Engine.Vector2
---@param b Engine.Vector2
---@return number
function Engine.Vector2.Dot(a, b) end

---Whether a equals b.
---@param a Engine.Vector2
---@param b Engine.Vector2
---@return boolean
function Engine.Vector2.Equals(a, b) end

---The point between a and b at t (0 to 1).
---@param a Engine.Vector2
---@param b Engine.Vector2
---@param t number
---@return Engine.Vector2
function Engine.Vector2.Lerp(a, b, t) end

---a scaled by s.
---@param a Engine.Vector2
---@param s number
---@return Engine.Vector2
function Engine.Vector2.Mul(a, s) end

---a - b.
---@param a Engine.Vector2
---@param b Engine.Vector2
---@return Engine.Vector2
function Engine.Vector2.Sub(a, b) end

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

---@param x number
---@param y number
---@param z number
---@return Engine.Vector3
---@overload fun(): Engine.Vector3
function Engine.Vector3.New(x, y, z) end

---a + b.
---@param a Engine.Vector3
---@param b Engine.Vector3
---@return Engine.Vector3
function Engine.Vector3.Add(a, b) end

---Cross product.
---@param a Engine.Vector3
---@param b Engine.Vector3
---@return Engine.Vector3
function Engine.Vector3.Cross(a, b) end

---Distance between two points.
---@param a Engine.Vector3
---@param b Engine.Vector3
---@return number
function Engine.Vector3.Distance(a, b) end

---Dot product.
---@param a Engine.Vector3
---@param b Engine.Vector3
---@return number
function Engine.Vector3.Dot(a, b) end

---Whether a equals b.
---@param a Engine.Vector3
---@param b Engine.Vector3
---@return boolean
function Engine.Vector3.Equals(a, b) end

---The point between a and b at t (0 to 1).
---@param a Engine.Vector3
---@param b Engine.Vector3
---@param t number
---@return Engine.Vector3
function Engine.Vector3.Lerp(a, b, t) end

---current moved towards target by at most maxDelta.
---@param current Engine.Vector3
---@param target Engine.Vector3
---@param maxDelta number
---@return Engine.Vector3
function Engine.Vector3.MoveTowards(current, target, maxDelta) end

---a scaled by s.
---@param a Engine.Vector3
---@param s number
---@return Engine.Vector3
function Engine.Vector3.Mul(a, s) end

---a and b multiplied component by component.
---@param a Engine.Vector3
---@param b Engine.Vector3
---@return Engine.Vector3
function Engine.Vector3.Scale(a, b) end

---a - b.
---@param a Engine.Vector3
---@param b Engine.Vector3
---@return Engine.Vector3
function Engine.Vector3.Sub(a, b) end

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

---@param x number
---@param y number
---@param z number
---@param w number
---@return Engine.Vector4
---@overload fun(): Engine.Vector4
function Engine.Vector4.New(x, y, z, w) end

---Dot product.
---@param a Engine.Vector4
---@param b Engine.Vector4
---@return number
function Engine.Vector4.Dot(a, b) end

---The point between a and b at t (0 to 1).
---@param a Engine.Vector4
---@param b Engine.Vector4
---@param t number
---@return Engine.Vector4
function Engine.Vector4.Lerp(a, b, t) end

---@class FightCamera : Engine.MonoBehaviour
FightCamera = {}

---@param arg1 Engine.Vector3
---@return Engine.Vector2
function FightCamera:WorldToScreenPoint(arg1) end

---@class FightSceneController : Engine.MonoBehaviour
---@field Luminance number
FightSceneController = {}

Framework = {}

Framework.Asset = {}

---@class Framework.Asset.ABFileDownloadInfo
---@field Crc integer
---@field HashCode string
---@field Priority integer
Framework.Asset.ABFileDownloadInfo = {}

---@class Framework.Asset.ABFileInfo
---@field ABName string
---@field DownloadInfo Framework.Asset.ABFileDownloadInfo
---@field LoadInfo Framework.Asset.ABFileLoadInfo
---@field Location Framework.Asset.ABLocationType
---@field VariantName string
Framework.Asset.ABFileInfo = {}

---@class Framework.Asset.ABFileLoadInfo
---@field AllDependencies string[]
---@field AssetPaths string[]
Framework.Asset.ABFileLoadInfo = {}

---@class Framework.Asset.AssetBundleLoader
---@field AB Engine.AssetBundle? (read-only)
---@field BundleName string
---@field IsDownloading boolean (read-only)
---@field IsLoading boolean (read-only)
---@overload fun(arg1: string): Framework.Asset.AssetBundleLoader
Framework.Asset.AssetBundleLoader = {}

---@param arg1 string
---@return Framework.Asset.AssetBundleLoader
function Framework.Asset.AssetBundleLoader.New(arg1) end

---@param arg1 Framework.Asset.ABLocationType
---@return Engine.AssetBundle?
function Framework.Asset.AssetBundleLoader:Load(arg1) end

---@class Framework.Asset.IAssetBundleManager
Framework.Asset.IAssetBundleManager = {}

---@param arg1 string
---@return string
function Framework.Asset.IAssetBundleManager:AssetPathToBundlePath(arg1) end

---@param arg1 string
---@return Engine.AssetBundle?
function Framework.Asset.IAssetBundleManager:GetAssetBundleAtAssetName(arg1) end

---@param arg1 string
---@return Framework.Asset.ABLocationType
function Framework.Asset.IAssetBundleManager:GetBundleLocation(arg1) end

---@param arg1 string
---@return Engine.AssetBundle?
function Framework.Asset.IAssetBundleManager:LoadAssetBundle(arg1) end

---@class Framework.Asset.IAssetManager
Framework.Asset.IAssetManager = {}

---@param arg1 string
---@param arg2 string?
---@param arg3 function
---@param arg4 boolean
function Framework.Asset.IAssetManager:AsynLoadAsset(arg1, arg2, arg3, arg4) end

---@param arg1 string
---@param arg2 function
---@param arg3 boolean
function Framework.Asset.IAssetManager:AsynLoadPrefab(arg1, arg2, arg3) end

---@param arg1 string
---@return string
function Framework.Asset.IAssetManager:GetEffectPath(arg1) end

---@param arg1 string
---@return string
function Framework.Asset.IAssetManager:GetPrefabPath(arg1) end

---@param arg1 string
---@return boolean
function Framework.Asset.IAssetManager:HasAsset(arg1) end

---@param arg1 string
---@return boolean
function Framework.Asset.IAssetManager:HasPrefab(arg1) end

---@param arg1 string
---@param arg2 string?
---@param arg3 boolean
---@return Engine.Object?
function Framework.Asset.IAssetManager:LoadAsset(arg1, arg2, arg3) end

---@param arg1 string
---@param arg2 boolean
---@param arg3 string
---@return Engine.GameObject?
---@overload fun(self: Framework.Asset.IAssetManager, arg1: string, arg2: boolean): Engine.GameObject?
function Framework.Asset.IAssetManager:LoadPrefab(arg1, arg2, arg3) end

---@param arg1 string
---@param arg2 string
---@return Engine.Sprite?
function Framework.Asset.IAssetManager:LoadSpriteAtAtlas(arg1, arg2) end

---@param arg1 Engine.Object?
function Framework.Asset.IAssetManager:UnloadAsset(arg1) end

function Framework.Asset.IAssetManager:UnloadUnusedAssets() end

Framework.AudioSound = {}

---@class Framework.AudioSound.ISound
---@field ClipName string
---@field IsLoop boolean
---@field PlayerSign string?
---@field Source Engine.AudioSource? (read-only)
Framework.AudioSound.ISound = {}

function Framework.AudioSound.ISound:Dispose() end

---@param arg1 number
---@param arg2 boolean
---@return Engine.AudioSource?
---@overload fun(self: Framework.AudioSound.ISound): Engine.AudioSource?
function Framework.AudioSound.ISound:Play(arg1, arg2) end

---@param arg1 number
function Framework.AudioSound.ISound:SetSpeed(arg1) end

---@param arg1 number
function Framework.AudioSound.ISound:SetVolume(arg1) end

---@class Framework.AudioSound.ISoundManager
Framework.AudioSound.ISoundManager = {}

---@param arg1 string
---@return Framework.AudioSound.ISound?
function Framework.AudioSound.ISoundManager:CreateSound(arg1) end

---@param arg1 number
function Framework.AudioSound.ISoundManager:EffectSet(arg1) end

---@param arg1 number
function Framework.AudioSound.ISoundManager:MusicSet(arg1) end

---@param arg1 string
---@param arg2 string?
---@param arg3 boolean
---@param arg4 boolean
---@param arg5 integer
---@param arg6 number
---@overload fun(self: Framework.AudioSound.ISoundManager, arg1: string, arg2: integer)
function Framework.AudioSound.ISoundManager:Play(arg1, arg2, arg3, arg4, arg5, arg6) end

---@param arg1 number
---@param arg2 number
function Framework.AudioSound.ISoundManager:SetBgmVolum(arg1, arg2) end

function Framework.AudioSound.ISoundManager:StopAll() end

---@param arg1 string?
function Framework.AudioSound.ISoundManager:StopByPlayerSign(arg1) end

---@class Framework.AudioSound.SoundManager : Framework.AudioSound.ISoundManager
---@field EffectCount integer (read-only)
---@field EffectVolume number
---@field MusicCount integer (read-only)
---@field MusicSound Framework.AudioSound.ISound? (read-only)
---@field MusicVolume number
---@field igroeTimeEffect boolean
---@field igroeTimeMusic boolean
Framework.AudioSound.SoundManager = {}

---@param arg1 string
---@return Engine.AudioClip?
function Framework.AudioSound.SoundManager:GetClipAtName(arg1) end

---@param arg1 string?
---@param arg2 number
function Framework.AudioSound.SoundManager:SetSpeedBySign(arg1, arg2) end

---@param arg1 string?
---@param arg2 number
function Framework.AudioSound.SoundManager:SetVolumeBySign(arg1, arg2) end

---@param arg1 string
---@return string
function Framework.AudioSound.SoundManager.GetSoundPath(arg1) end

Framework.Common = {}

---@class Framework.Common.EngineTime : Framework.Common.ITime
---@field Instance Framework.Common.ITime? (static)
Framework.Common.EngineTime = {}

---@class Framework.Common.ITime
---@field CaptureFramerate integer
---@field DeltaTime number (read-only)
---@field FixedDeltaTime number
---@field FixedTime number (read-only)
---@field FixedUnscaledDeltaTime number (read-only)
---@field FixedUnscaledTime number (read-only)
---@field FrameCount integer (read-only)
---@field InFixedTimeStep boolean (read-only)
---@field MaximumDeltaTime number
---@field MaximumParticleDeltaTime number
---@field RealtimeSinceStartup number (read-only)
---@field RenderedFrameCount integer (read-only)
---@field SmoothDeltaTime number (read-only)
---@field Time number (read-only)
---@field TimeScale number
---@field TimeSinceLevelLoad number (read-only)
---@field UnscaledDeltaTime number (read-only)
---@field UnscaledTime number (read-only)
Framework.Common.ITime = {}

Framework.Core = {}

---@class Framework.Core.ApkConfigInfo
---@field Channel integer
---@field ChannelName string
---@field Host string
---@field Port integer
---@overload fun(): Framework.Core.ApkConfigInfo
Framework.Core.ApkConfigInfo = {}

---@return Framework.Core.ApkConfigInfo
function Framework.Core.ApkConfigInfo.New() end

---@return string
function Framework.Core.ApkConfigInfo:DebugAll() end

---@class Framework.Core.App : Engine.MonoBehaviour
---@field GameFacade Framework.Core.IFacade? (read-only)
---@field _area string
---@field _channelName string
---@field _isNewWelfare boolean
---@field _mode string
---@field _startScriptName string
---@field _target string
---@field Area string (static) (read-only)
---@field Channel string (static) (read-only)
---@field IsNewWelfare boolean (static) (read-only)
---@field Mode string (static) (read-only)
---@field Target string (static) (read-only)
Framework.Core.App = {}

---@param arg1 function
---@return integer
function Framework.Core.App:AddOnGameFixedUpdateEvent(arg1) end

---@param arg1 function
---@return integer
function Framework.Core.App:AddOnGameLateUpdateEvent(arg1) end

---@param arg1 function
---@return integer
function Framework.Core.App:AddOnGameUpdateEvent(arg1) end

function Framework.Core.App:QuitGame() end

---@param arg1 integer
function Framework.Core.App:RemoveOnGameFixedUpdateEvent(arg1) end

---@param arg1 integer
function Framework.Core.App:RemoveOnGameLateUpdateEvent(arg1) end

---@param arg1 integer
function Framework.Core.App:RemoveOnGameUpdateEvent(arg1) end

function Framework.Core.App:StartupGame() end

---@class Framework.Core.AppConst
---@field AnalyticsAppID string (static)
---@field BuglyAppID string (static)
---@field GameAgency string (static)
---@field GameAgencyId integer (static)
---@field Host string (static)
---@field LANGUAGES string (static)
---@field Port integer (static)
---@field Versions string (static)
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

---@param arg1 string
---@return string?
function Framework.Core.AppConst.GetHurtFontPath(arg1) end

---@param arg1 integer
---@return string?
function Framework.Core.AppConst.GetLayerName(arg1) end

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

---@return string
function Framework.Core.AppInfo.AssetVersion() end

---@class Framework.Core.BaseBehaviour : Engine.MonoBehaviour
---@field IsDestroyed boolean (read-only)
Framework.Core.BaseBehaviour = {}

---@class Framework.Core.BuildUtils
Framework.Core.BuildUtils = {}

---@param arg1 string
---@param arg2 string
---@return boolean
function Framework.Core.BuildUtils.CheckIsNewVersion(arg1, arg2) end

---@class Framework.Core.ComponentService : Framework.Core.BaseBehaviour
Framework.Core.ComponentService = {}

---@class Framework.Core.Global
---@field App Framework.Core.App? (static) (read-only)
---@field AssetManager Framework.Asset.IAssetManager? (static) (read-only)
---@field BundleManager Framework.Asset.IAssetBundleManager? (static) (read-only)
---@field Controller Framework.Core.IController? (static) (read-only)
---@field FightPfbPoolManager Framework.Pool.IPrefabPoolManager? (static) (read-only)
---@field GameFacade Framework.Core.IFacade? (static) (read-only)
---@field LogManager Framework.Logger.ILogManager? (static) (read-only)
---@field LuaManager Framework.Lua.ILuaManager? (static) (read-only)
---@field MainObject Engine.GameObject? (static) (read-only)
---@field PrefabPoolManager Framework.Pool.IPrefabPoolManager? (static) (read-only)
---@field SoundManager Framework.AudioSound.ISoundManager? (static) (read-only)
---@field TimerManager Framework.Timer.TimerManager? (static) (read-only)
---@field UIManager Framework.UI.UIManager? (static) (read-only)
---@field UpdaterManager Framework.Updater.IUpdaterManager? (static) (read-only)
Framework.Core.Global = {}

---@param arg1 Framework.Core.IMessage
function Framework.Core.Global.ExecuteCommand(arg1) end

---@param arg1 string
---@return boolean
function Framework.Core.Global.HasCommand(arg1) end

---@param arg1 string
---@return Framework.Logger.ILogger?
function Framework.Core.Global.Logger(arg1) end

---@param arg1 integer
---@return string
function Framework.Core.Global.ReadGuideStartWarData(arg1) end

---@param arg1 integer
---@param arg2 string
function Framework.Core.Global.SaveGuideStartWarData(arg1, arg2) end

---@param arg1 Engine.GameObject?
function Framework.Core.Global.SetParentToMain(arg1) end

---@param arg1 string
---@param arg2 string
---@param arg3 string
---@param arg4 function
---@param arg5 string
---@param arg6 function
---@param arg7 string
---@param arg8 function
---@overload fun(arg1: string, arg2: string, arg3: function)
---@overload fun(arg1: string, arg2: string, arg3: string, arg4: function)
---@overload fun(arg1: string, arg2: string, arg3: function, arg4: function)
---@overload fun(arg1: string, arg2: string, arg3: function, arg4: function, arg5: function)
---@overload fun(arg1: string, arg2: string, arg3: string, arg4: function, arg5: string, arg6: function)
function Framework.Core.Global.ShowDialogBox(arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8) end

---@param arg1 string
function Framework.Core.Global.ShowTip(arg1) end

---@param arg1 function
---@param ... any
---@return Engine.Coroutine
function Framework.Core.Global.StartCoroutine(arg1, ...) end

function Framework.Core.Global.StartupGame() end

---@param arg1 Engine.Coroutine
function Framework.Core.Global.StopCoroutine(arg1) end

---@class Framework.Core.ICommand
Framework.Core.ICommand = {}

---@param arg1 Framework.Core.IMessage
function Framework.Core.ICommand:Execute(arg1) end

---@class Framework.Core.IController
Framework.Core.IController = {}

---@param arg1 Framework.Core.IMessage
function Framework.Core.IController:ExecuteCommand(arg1) end

---@param arg1 string
---@return boolean
function Framework.Core.IController:HasCommand(arg1) end

---@param arg1 string
---@param arg2 table
function Framework.Core.IController:RegisterCommand(arg1, arg2) end

---@param arg1 table
---@param arg2 string[]
function Framework.Core.IController:RegisterMultiCommand(arg1, arg2) end

---@param arg1 string
function Framework.Core.IController:RemoveCommand(arg1) end

---@param arg1 string[]
function Framework.Core.IController:RemoveMultiCommand(arg1) end

---@class Framework.Core.IFacade
---@field GameController Framework.Core.IController? (read-only)
---@field MainObject Engine.GameObject? (read-only)
Framework.Core.IFacade = {}

---@class Framework.Core.IMessage
---@field Body any
---@field Name string (read-only)
---@field Type string?
Framework.Core.IMessage = {}

---@return string
function Framework.Core.IMessage:ToString() end

---@class Framework.Core.Message : Framework.Core.IMessage
---@overload fun(arg1: string): Framework.Core.Message
---@overload fun(arg1: string, arg2: any): Framework.Core.Message
---@overload fun(arg1: string, arg2: any, arg3: string?): Framework.Core.Message
Framework.Core.Message = {}

---@param arg1 string
---@param arg2 any
---@param arg3 string?
---@return Framework.Core.Message
---@overload fun(arg1: string): Framework.Core.Message
---@overload fun(arg1: string, arg2: any): Framework.Core.Message
function Framework.Core.Message.New(arg1, arg2, arg3) end

Framework.Downloader = {}

---@class Framework.Downloader.HttpTools
Framework.Downloader.HttpTools = {}

---@param arg1 string
---@param arg2 string
---@param arg3 string
---@return string?
---@overload fun(arg1: string): string?
function Framework.Downloader.HttpTools.HttpReadBytes(arg1, arg2, arg3) end

---@param arg1 string
---@param arg2 string
---@param arg3 string
---@return string?
---@overload fun(arg1: string): string?
function Framework.Downloader.HttpTools.HttpReadString(arg1, arg2, arg3) end

Framework.Effect = {}

---@class Framework.Effect.Effect : Framework.Effect.IEffect
---@field IgroeTime boolean
---@field IsLoop boolean (read-only)
Framework.Effect.Effect = {}

function Framework.Effect.Effect:DespawnImmediately() end

---@class Framework.Effect.EffectManager : Framework.Effect.IEffectManager
Framework.Effect.EffectManager = {}

---@param arg1 Framework.Pool.IPrefabPoolManager?
---@return Framework.Effect.IEffectManager?
function Framework.Effect.EffectManager.Create(arg1) end

---@class Framework.Effect.IEffect
---@field Duration number
---@field InstanceId integer (read-only)
---@field transform Engine.Transform? (read-only)
Framework.Effect.IEffect = {}

function Framework.Effect.IEffect:Pause() end

function Framework.Effect.IEffect:Play() end

function Framework.Effect.IEffect:Stop() end

---@class Framework.Effect.IEffectManager
Framework.Effect.IEffectManager = {}

---@param arg1 string
---@param arg2 Engine.Transform?
---@param arg3 number
---@param arg4 boolean
---@return Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, arg1: string): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, arg1: string, arg2: Engine.Transform?): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, arg1: string, arg2: Engine.Transform?, arg3: number): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, arg1: string, arg2: Engine.Transform?, arg3: boolean): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, arg1: string, arg2: Engine.Vector3): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, arg1: string, arg2: Engine.Vector3, arg3: number): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, arg1: string, arg2: Engine.Vector3, arg3: boolean): Framework.Effect.IEffect?
---@overload fun(self: Framework.Effect.IEffectManager, arg1: string, arg2: Engine.Vector3, arg3: number, arg4: boolean): Framework.Effect.IEffect?
function Framework.Effect.IEffectManager:Get(arg1, arg2, arg3, arg4) end

Framework.GameProcess = {}

---@class Framework.GameProcess.IGameProcess
---@field Name string (read-only)
Framework.GameProcess.IGameProcess = {}

---@class Framework.GameProcess.IGameProcessManager
---@field Current Framework.GameProcess.IGameProcess? (read-only)
---@field LastProcess Framework.GameProcess.IGameProcess? (read-only)
---@field ProcessCount integer (read-only)
Framework.GameProcess.IGameProcessManager = {}

---@param arg1 string
function Framework.GameProcess.IGameProcessManager:Switch(arg1) end

---@return Framework.GameProcess.IGameProcessManager?
function Framework.GameProcess.IGameProcessManager.Get() end

Framework.IO = {}

---@class Framework.IO.FileHelper
---@field AssetsFolderName string (constant)
Framework.IO.FileHelper = {}

---@param arg1 string
---@param arg2 function
function Framework.IO.FileHelper.AsyncReadBytes(arg1, arg2) end

---@param arg1 string
---@param arg2 function
function Framework.IO.FileHelper.AsyncReadText(arg1, arg2) end

---@param arg1 string
---@return string
function Framework.IO.FileHelper.FormatToEnginePath(arg1) end

---@param arg1 string
---@return string
function Framework.IO.FileHelper.FormatToSysFilePath(arg1) end

---@param arg1 string
---@return string?
function Framework.IO.FileHelper.FullPathToAssetPath(arg1) end

---@param arg1 string
---@return string
function Framework.IO.FileHelper.GetBytesHash(arg1) end

---@param arg1 string
---@return string
function Framework.IO.FileHelper.GetFileExtension(arg1) end

---@param arg1 integer
---@param arg2 string
---@return string
function Framework.IO.FileHelper.GetFileSize(arg1, arg2) end

---@param arg1 integer
---@return string
function Framework.IO.FileHelper.GetFileSizeAutoFormat(arg1) end

---@param arg1 string
---@param arg2 string
---@return string
---@overload fun(arg1: string): string
function Framework.IO.FileHelper.GetTextHash(arg1, arg2) end

---@param arg1 string
---@return string
function Framework.IO.FileHelper.ReadBytes(arg1) end

---@param arg1 string
---@return string
function Framework.IO.FileHelper.ReadText(arg1) end

Framework.Logger = {}

---@class Framework.Logger.EngineLogger : Framework.Logger.ILogger
---@field DEBUG string (constant)
---@field INFO string (constant)
---@field WARN string (constant)
---@field ERROR string (constant)
---@field FATAL string (constant)
---@overload fun(arg1: string): Framework.Logger.EngineLogger
Framework.Logger.EngineLogger = {}

---@param arg1 string
---@return Framework.Logger.EngineLogger
function Framework.Logger.EngineLogger.New(arg1) end

---@param arg1 any
---@param arg2 string
---@return string
function Framework.Logger.EngineLogger:Format(arg1, arg2) end

---@class Framework.Logger.ILogManager
---@field GlobalLogger Framework.Logger.ILogger? (read-only)
Framework.Logger.ILogManager = {}

---@param arg1 string
---@return Framework.Logger.ILogger?
function Framework.Logger.ILogManager:GetLogger(arg1) end

---@class Framework.Logger.ILogger
---@field Name string (read-only)
Framework.Logger.ILogger = {}

---@param arg1 any
---@param arg2 any
---@overload fun(self: Framework.Logger.ILogger, arg1: any)
function Framework.Logger.ILogger:Debug(arg1, arg2) end

---@param arg1 string
---@param arg2 table
function Framework.Logger.ILogger:DebugFormat(arg1, arg2) end

---@param arg1 any
---@param arg2 any
---@overload fun(self: Framework.Logger.ILogger, arg1: any)
function Framework.Logger.ILogger:Error(arg1, arg2) end

---@param arg1 string
---@param arg2 table
function Framework.Logger.ILogger:ErrorFormat(arg1, arg2) end

---@param arg1 any
---@param arg2 any
---@overload fun(self: Framework.Logger.ILogger, arg1: any)
function Framework.Logger.ILogger:Fatal(arg1, arg2) end

---@param arg1 string
---@param arg2 table
function Framework.Logger.ILogger:FatalFormat(arg1, arg2) end

---@param arg1 any
---@param arg2 any
---@overload fun(self: Framework.Logger.ILogger, arg1: any)
function Framework.Logger.ILogger:Info(arg1, arg2) end

---@param arg1 string
---@param arg2 table
function Framework.Logger.ILogger:InfoFormat(arg1, arg2) end

---@param arg1 any
---@param arg2 any
---@overload fun(self: Framework.Logger.ILogger, arg1: any)
function Framework.Logger.ILogger:Warn(arg1, arg2) end

---@param arg1 string
---@param arg2 table
function Framework.Logger.ILogger:WarnFormat(arg1, arg2) end

---@class Framework.Logger.Logger
---@field ClientVerstion string (static)
---@field DEBUG_BUILD_VER string (static) (read-only)
---@field LocalIP string (static)
---@field LoginUid string (static)
---@field PlatChannel string (static)
---@field PlatName string (static)
---@field SceneName string (static)
---@field UseMemory string (static) (read-only)
---@field UseTime integer (static) (read-only)
Framework.Logger.Logger = {}

---@param arg1 string?
function Framework.Logger.Logger.AddError(arg1) end

---@param arg1 boolean
---@param arg2 string
---@param arg3 table
---@overload fun(arg1: boolean, arg2: string)
function Framework.Logger.Logger.Assert(arg1, arg2, arg3) end

function Framework.Logger.Logger.CheckReportError() end

function Framework.Logger.Logger.DealWithReportError() end

---@return string[]
function Framework.Logger.Logger.ErrorList() end

---@param arg1 string
---@param arg2 table
---@overload fun(arg1: any)
function Framework.Logger.Logger.Log(arg1, arg2) end

---@param arg1 string
---@param arg2 table
---@overload fun(arg1: string)
function Framework.Logger.Logger.LogError(arg1, arg2) end

---@param arg1 string
---@param arg2 table
---@overload fun(arg1: string)
function Framework.Logger.Logger.LogErrorToMainThread(arg1, arg2) end

---@param arg1 string
function Framework.Logger.Logger.LogStackTrace(arg1) end

---@param arg1 string
---@param arg2 table
---@overload fun(arg1: string)
function Framework.Logger.Logger.LogToMainThread(arg1, arg2) end

---@param arg1 boolean
---@param arg2 string
function Framework.Logger.Logger.OnUploadStringCompleted(arg1, arg2) end

---@param arg1 string?
function Framework.Logger.Logger.SendToHttpSvr(arg1) end

function Framework.Logger.Logger.Watch() end

---@class Framework.Logger.LoggerConst
---@field IsDebugEnabled boolean (static) (read-only)
---@field IsErrorEnabled boolean (static) (read-only)
---@field IsFatalEnabled boolean (static) (read-only)
---@field IsInfoEnabled boolean (static) (read-only)
---@field IsWarnEnabled boolean (static) (read-only)
Framework.Logger.LoggerConst = {}

---@class Framework.Logger.LoggerHelper
Framework.Logger.LoggerHelper = {}

function Framework.Logger.LoggerHelper.CheckReport() end

---@param arg1 Framework.Logger.LoggerHelper.LOG_TYPE
---@param arg2 string
function Framework.Logger.LoggerHelper.LogToMainThread(arg1, arg2) end

Framework.Lua = {}

---@class Framework.Lua.FieldList : Engine.MonoBehaviour
Framework.Lua.FieldList = {}

---@class Framework.Lua.ILuaManager
---@field Global table? (read-only)
---@field OnUninit Framework.Lua.ILuaManager.UninitEvent (read-only)
Framework.Lua.ILuaManager = {}

---@param arg1 string
---@param arg2 table
---@return any[]
---@overload fun(self: Framework.Lua.ILuaManager, arg1: string): any[]
function Framework.Lua.ILuaManager:DoFile(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@return any[]
---@overload fun(self: Framework.Lua.ILuaManager, arg1: string): any[]
function Framework.Lua.ILuaManager:DoString(arg1, arg2) end

---@param arg1 string
---@return boolean
function Framework.Lua.ILuaManager:ExistsScript(arg1) end

---@param arg1 string
---@return any
function Framework.Lua.ILuaManager:Get(arg1) end

---@param arg1 string
---@return function
function Framework.Lua.ILuaManager:LoadFile(arg1) end

---@param arg1 string
---@param arg2 string
---@return function
function Framework.Lua.ILuaManager:LoadString(arg1, arg2) end

function Framework.Lua.ILuaManager:LuaGC() end

---@return table?
function Framework.Lua.ILuaManager:NewTable() end

---@return table?
function Framework.Lua.ILuaManager:NewTableAtGlobal() end

---@param arg1 string
---@param arg2 any
function Framework.Lua.ILuaManager:Set(arg1, arg2) end

---@class Framework.Lua.ILuaManager.UninitEvent
---@field Count integer (read-only)
Framework.Lua.ILuaManager.UninitEvent = {}

---@param arg1 function
---@return integer
function Framework.Lua.ILuaManager.UninitEvent:Add(arg1) end

---@param arg1 integer
---@return boolean
function Framework.Lua.ILuaManager.UninitEvent:Remove(arg1) end

---@class Framework.Lua.LuaBaseCallFunction : Framework.Core.BaseBehaviour
---@field FunctionName string (read-only)
---@field IsReleased boolean (read-only)
Framework.Lua.LuaBaseCallFunction = {}

---@class Framework.Lua.LuaBehaviour : Framework.Core.BaseBehaviour
---@field IsReleased boolean (read-only)
---@field LuaName string
---@field LuaTable table? (read-only)
Framework.Lua.LuaBehaviour = {}

---@class Framework.Lua.LuaCallFunction : Framework.Lua.LuaBaseCallFunction
---@field IsBound boolean (read-only)
---@field OnCall Framework.Lua.LuaCallFunction.CallEvent (read-only)
Framework.Lua.LuaCallFunction = {}

function Framework.Lua.LuaCallFunction:Call() end

---@class Framework.Lua.LuaCallFunction.CallEvent
---@field Count integer (read-only)
Framework.Lua.LuaCallFunction.CallEvent = {}

---@param arg1 function
---@return integer
function Framework.Lua.LuaCallFunction.CallEvent:Add(arg1) end

---@param arg1 integer
---@return boolean
function Framework.Lua.LuaCallFunction.CallEvent:Remove(arg1) end

---@class Framework.Lua.LuaCallFunctionArgs : Framework.Lua.LuaBaseCallFunction
---@field IsBound boolean (read-only)
Framework.Lua.LuaCallFunctionArgs = {}

---@param ... any
function Framework.Lua.LuaCallFunctionArgs:Call(...) end

---@class Framework.Lua.LuaCallFunctionBehaviour : Framework.Lua.LuaCallFunction
Framework.Lua.LuaCallFunctionBehaviour = {}

---@class Framework.Lua.LuaFixedUpdatBehaviour : Framework.Lua.LuaFrameForwarder
Framework.Lua.LuaFixedUpdatBehaviour = {}

---@class Framework.Lua.LuaFixedUpdater : Framework.Lua.LuaFrameForwarder
Framework.Lua.LuaFixedUpdater = {}

---@class Framework.Lua.LuaFrameForwarder : Engine.MonoBehaviour
---@field IsBound boolean (read-only)
---@field IsReleased boolean (read-only)
Framework.Lua.LuaFrameForwarder = {}

---@class Framework.Lua.LuaLateUpdatBehavior : Framework.Lua.LuaFrameForwarder
Framework.Lua.LuaLateUpdatBehavior = {}

---@class Framework.Lua.LuaManager : Framework.Lua.ILuaManager, Framework.Core.ComponentService
---@field IsStarted boolean (read-only)
Framework.Lua.LuaManager = {}

---@param arg1 any
---@return boolean
function Framework.Lua.LuaManager:ContainsKey(arg1) end

function Framework.Lua.LuaManager:FullGc() end

---@class Framework.Lua.LuaMouseDragHandler : Framework.Core.BaseBehaviour
---@field IsReleased boolean (read-only)
Framework.Lua.LuaMouseDragHandler = {}

---@class Framework.Lua.LuaSceneObjectField : Engine.MonoBehaviour
Framework.Lua.LuaSceneObjectField = {}

---@class Framework.Lua.LuaTableFields : Engine.MonoBehaviour
Framework.Lua.LuaTableFields = {}

---@class Framework.Lua.LuaTransformField : Engine.MonoBehaviour
Framework.Lua.LuaTransformField = {}

---@class Framework.Lua.LuaUpdateBehaviour : Framework.Lua.LuaFrameForwarder
Framework.Lua.LuaUpdateBehaviour = {}

---@class Framework.Lua.UILuaBehaviourMouseClickHandler : Engine.MonoBehaviour
---@field IsReleased boolean (read-only)
Framework.Lua.UILuaBehaviourMouseClickHandler = {}

---@class Framework.Lua.UILuaBehaviourMouseDragHandler : Engine.MonoBehaviour
---@field IsReleased boolean (read-only)
Framework.Lua.UILuaBehaviourMouseDragHandler = {}

Framework.Network = {}

---@class Framework.Network.ByteBuffer
---@field CanRead boolean (read-only)
---@field CanWrite boolean (read-only)
---@field Remaining integer (read-only)
---@overload fun(): Framework.Network.ByteBuffer
---@overload fun(arg1: string): Framework.Network.ByteBuffer
---@overload fun(arg1: nil): Framework.Network.ByteBuffer
Framework.Network.ByteBuffer = {}

---@param arg1 string
---@return Framework.Network.ByteBuffer
---@overload fun(): Framework.Network.ByteBuffer
---@overload fun(arg1: nil): Framework.Network.ByteBuffer
function Framework.Network.ByteBuffer.New(arg1) end

function Framework.Network.ByteBuffer:Close() end

function Framework.Network.ByteBuffer:Flush() end

---@return integer
function Framework.Network.ByteBuffer:ReadByte() end

---@return string
function Framework.Network.ByteBuffer:ReadBytes() end

---@return number
function Framework.Network.ByteBuffer:ReadDouble() end

---@return number
function Framework.Network.ByteBuffer:ReadFloat() end

---@return integer
function Framework.Network.ByteBuffer:ReadInt() end

---@return integer
function Framework.Network.ByteBuffer:ReadLong() end

---@return integer
function Framework.Network.ByteBuffer:ReadShort() end

---@return string
function Framework.Network.ByteBuffer:ReadString() end

---@return string
function Framework.Network.ByteBuffer:ToBytes() end

---@param arg1 integer
function Framework.Network.ByteBuffer:WriteByte(arg1) end

---@param arg1 string
function Framework.Network.ByteBuffer:WriteBytes(arg1) end

---@param arg1 number
function Framework.Network.ByteBuffer:WriteDouble(arg1) end

---@param arg1 number
function Framework.Network.ByteBuffer:WriteFloat(arg1) end

---@param arg1 integer
function Framework.Network.ByteBuffer:WriteInt(arg1) end

---@param arg1 integer
function Framework.Network.ByteBuffer:WriteLong(arg1) end

---@param arg1 integer
function Framework.Network.ByteBuffer:WriteShort(arg1) end

---@param arg1 string
function Framework.Network.ByteBuffer:WriteString(arg1) end

---@class Framework.Network.Converter
---@field IsLittleEndian integer (constant)
Framework.Network.Converter = {}

---@param arg1 integer
---@return integer
function Framework.Network.Converter.GetBigEndian(arg1) end

---@param arg1 number
---@return number
function Framework.Network.Converter.GetBigEndianDouble(arg1) end

---@param arg1 number
---@return number
function Framework.Network.Converter.GetBigEndianFloat(arg1) end

---@param arg1 integer
---@return integer
function Framework.Network.Converter.GetBigEndianInt64(arg1) end

---@param arg1 integer
---@return integer
function Framework.Network.Converter.GetBigEndianUInt16(arg1) end

---@param arg1 integer
---@return integer
function Framework.Network.Converter.GetBigEndianUInt32(arg1) end

---@param arg1 integer
---@return integer
---@overload fun(arg1: number): number
function Framework.Network.Converter.GetLittleEndian(arg1) end

---@param arg1 integer
---@return integer
function Framework.Network.Converter.GetLittleEndianUInt16(arg1) end

---@param arg1 integer
---@return integer
function Framework.Network.Converter.GetLittleEndianUInt32(arg1) end

---@param arg1 integer
---@return integer
function Framework.Network.Converter.swapByteOrder(arg1) end

---@param arg1 integer
---@return integer
function Framework.Network.Converter.swapByteOrderInt64(arg1) end

---@param arg1 integer
---@return integer
function Framework.Network.Converter.swapByteOrderUInt16(arg1) end

---@class Framework.Network.Networker
---@field Host string (read-only)
---@field IsConnected boolean (read-only)
---@field OnClose Framework.Network.Networker.CloseEvent (read-only)
---@field OnConnected Framework.Network.Networker.ConnectedEvent (read-only)
---@field OnError Framework.Network.Networker.ErrorEvent (read-only)
---@field OnRead Framework.Network.Networker.ReadEvent (read-only)
---@field Port integer (read-only)
---@field READ_BUFFER_SIZE integer (constant)
---@overload fun(arg1: string, arg2: integer): Framework.Network.Networker
---@overload fun(arg1: string, arg2: integer, arg3: function): Framework.Network.Networker
Framework.Network.Networker = {}

---@param arg1 string
---@param arg2 integer
---@param arg3 function
---@return Framework.Network.Networker
---@overload fun(arg1: string, arg2: integer): Framework.Network.Networker
function Framework.Network.Networker.New(arg1, arg2, arg3) end

function Framework.Network.Networker:Close() end

---@param arg1 fun(arg1: boolean)
---@param arg2 fun(arg1: string)
---@param arg3 fun()
---@param arg4 fun(arg1: string)
function Framework.Network.Networker:Connect(arg1, arg2, arg3, arg4) end

---@param arg1 string
function Framework.Network.Networker:Write(arg1) end

---@class Framework.Network.Networker.CloseEvent
---@field Count integer (read-only)
Framework.Network.Networker.CloseEvent = {}

---@param arg1 function
---@return integer
function Framework.Network.Networker.CloseEvent:Add(arg1) end

---@param arg1 integer
---@return boolean
function Framework.Network.Networker.CloseEvent:Remove(arg1) end

---@class Framework.Network.Networker.ConnectedEvent
---@field Count integer (read-only)
Framework.Network.Networker.ConnectedEvent = {}

---@param arg1 function
---@return integer
function Framework.Network.Networker.ConnectedEvent:Add(arg1) end

---@param arg1 integer
---@return boolean
function Framework.Network.Networker.ConnectedEvent:Remove(arg1) end

---@class Framework.Network.Networker.ErrorEvent
---@field Count integer (read-only)
Framework.Network.Networker.ErrorEvent = {}

---@param arg1 function
---@return integer
function Framework.Network.Networker.ErrorEvent:Add(arg1) end

---@param arg1 integer
---@return boolean
function Framework.Network.Networker.ErrorEvent:Remove(arg1) end

---@class Framework.Network.Networker.ReadEvent
---@field Count integer (read-only)
Framework.Network.Networker.ReadEvent = {}

---@param arg1 function
---@return integer
function Framework.Network.Networker.ReadEvent:Add(arg1) end

---@param arg1 integer
---@return boolean
function Framework.Network.Networker.ReadEvent:Remove(arg1) end

Framework.Pool = {}

---@class Framework.Pool.IPrefabPoolManager
Framework.Pool.IPrefabPoolManager = {}

---@param arg1 string
---@param arg2 Engine.GameObject?
function Framework.Pool.IPrefabPoolManager:Despawn(arg1, arg2) end

---@param arg1 string
---@return Engine.GameObject?
function Framework.Pool.IPrefabPoolManager:Spawn(arg1) end

Framework.Thread = {}

---@class Framework.Thread.TaskNode
---@field Count integer (read-only)
---@field Level integer (read-only)
---@field OnDone Framework.Thread.TaskNode.DoneEvent (read-only)
---@overload fun(arg1: function?, arg2: integer): Framework.Thread.TaskNode
Framework.Thread.TaskNode = {}

---@param arg1 function?
---@param arg2 integer
---@return Framework.Thread.TaskNode
function Framework.Thread.TaskNode.New(arg1, arg2) end

---@param arg1 function
function Framework.Thread.TaskNode:AddAction(arg1) end

function Framework.Thread.TaskNode:Done() end

function Framework.Thread.TaskNode:Start() end

---@class Framework.Thread.TaskNode.DoneEvent
---@field Count integer (read-only)
Framework.Thread.TaskNode.DoneEvent = {}

---@param arg1 function
---@return integer
function Framework.Thread.TaskNode.DoneEvent:Add(arg1) end

---@param arg1 integer
---@return boolean
function Framework.Thread.TaskNode.DoneEvent:Remove(arg1) end

---@class Framework.Thread.TaskQueue
---@field Count integer (read-only)
---@overload fun(): Framework.Thread.TaskQueue
Framework.Thread.TaskQueue = {}

---@return Framework.Thread.TaskQueue
function Framework.Thread.TaskQueue.New() end

---@param arg1 function
---@return integer
function Framework.Thread.TaskQueue:AddOnDone(arg1) end

---@param arg1 function
---@param arg2 integer
function Framework.Thread.TaskQueue:AddTask(arg1, arg2) end

---@param arg1 integer
---@return Framework.Thread.TaskNode?
function Framework.Thread.TaskQueue:NodeAt(arg1) end

---@param arg1 Framework.Thread.TaskNode?
---@return boolean
function Framework.Thread.TaskQueue:RemoveAt(arg1) end

function Framework.Thread.TaskQueue:Sort() end

function Framework.Thread.TaskQueue:Start() end

---@param arg1 Framework.Thread.TaskNode?
function Framework.Thread.TaskQueue:StartTask(arg1) end

---@class Framework.Thread.ThreadUtilitys
Framework.Thread.ThreadUtilitys = {}

---@return integer
function Framework.Thread.ThreadUtilitys.PendingCount() end

---@param arg1 function
---@param ... any
---@return Engine.Coroutine
---@overload fun(arg1: Engine.Coroutine)
function Framework.Thread.ThreadUtilitys.StartCoroutine(arg1, ...) end

---@param arg1 number
---@param arg2 function
---@overload fun(arg1: function)
function Framework.Thread.ThreadUtilitys.ToMainThread(arg1, arg2) end

Framework.Timer = {}

---@class Framework.Timer.CTimer
---@field Duration number (read-only)
---@field IsLoop boolean
---@field IsPaused boolean (read-only)
---@field IsScheduled boolean (read-only)
---@field IsValid boolean (read-only)
---@field OnExpire Framework.Timer.CTimer.ExpireHandlers (read-only)
---@field Remaining number (read-only)
Framework.Timer.CTimer = {}

---@param arg1 function
---@return integer
function Framework.Timer.CTimer:AddExpire(arg1) end

function Framework.Timer.CTimer:Clear() end

function Framework.Timer.CTimer:Continue() end

function Framework.Timer.CTimer:Pause() end

---@param arg1 integer
---@return boolean
function Framework.Timer.CTimer:RemoveExpire(arg1) end

---@param arg1 number
---@param arg2 boolean
function Framework.Timer.CTimer:Start(arg1, arg2) end

function Framework.Timer.CTimer:Stop() end

---@return string
function Framework.Timer.CTimer:ToString() end

---@class Framework.Timer.CTimer.ExpireHandlers
---@field Count integer (read-only)
Framework.Timer.CTimer.ExpireHandlers = {}

---@param arg1 function
---@return integer
function Framework.Timer.CTimer.ExpireHandlers:Add(arg1) end

---@param arg1 integer
---@return boolean
---@overload fun(self: Framework.Timer.CTimer.ExpireHandlers, arg1: function): boolean
function Framework.Timer.CTimer.ExpireHandlers:Remove(arg1) end

---@class Framework.Timer.TimeConversion
Framework.Timer.TimeConversion = {}

---@param arg1 number
---@param arg2 integer
---@return string
---@overload fun(arg1: number): string
function Framework.Timer.TimeConversion.FloatConversionTimeDHMS(arg1, arg2) end

---@param arg1 number
---@param arg2 integer
---@return string
---@overload fun(arg1: number): string
function Framework.Timer.TimeConversion.FloatConversionTimeHMS(arg1, arg2) end

---@param arg1 number
---@param arg2 integer
---@return string
---@overload fun(arg1: number): string
function Framework.Timer.TimeConversion.FloatConversionTimeMS(arg1, arg2) end

---@class Framework.Timer.TimerManager
Framework.Timer.TimerManager = {}

---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager:CreateScaleTimer() end

---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager:CreateUnScaleTimer() end

---@param arg1 number
---@param arg2 function
---@param arg3 boolean?
---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager:StartScaleTimer(arg1, arg2, arg3) end

---@param arg1 number
---@param arg2 function
---@param arg3 boolean?
---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager:StartUnScaleTimer(arg1, arg2, arg3) end

---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager.CreateScaleTimer() end

---@return Framework.Timer.CTimer
function Framework.Timer.TimerManager.CreateUnScaleTimer() end

---@return boolean
function Framework.Timer.TimerManager.IsRunning() end

---@param arg1 number
---@param arg2 function
---@param arg3 boolean
---@return Framework.Timer.CTimer
---@overload fun(arg1: number, arg2: function): Framework.Timer.CTimer
function Framework.Timer.TimerManager.StartScaleTimer(arg1, arg2, arg3) end

---@param arg1 number
---@param arg2 function
---@param arg3 boolean
---@return Framework.Timer.CTimer
---@overload fun(arg1: number, arg2: function): Framework.Timer.CTimer
function Framework.Timer.TimerManager.StartUnScaleTimer(arg1, arg2, arg3) end

Framework.Tip = {}

---@class Framework.Tip.TipManager
Framework.Tip.TipManager = {}

---@param arg1 string
function Framework.Tip.TipManager:Show(arg1) end

Framework.UI = {}

---@class Framework.UI.BaseUIForm : Engine.MonoBehaviour
---@field IsDestorying boolean (read-only)
---@field IsShow boolean (read-only)
---@field IsTop boolean (read-only)
---@field Name string (read-only)
---@field State integer (read-only)
Framework.UI.BaseUIForm = {}

function Framework.UI.BaseUIForm:Close() end

function Framework.UI.BaseUIForm:Hide() end

function Framework.UI.BaseUIForm:Refresh() end

function Framework.UI.BaseUIForm:Show() end

function Framework.UI.BaseUIForm:ToTop() end

---@class Framework.UI.CircleImage : Engine.UI.Image
---@field circleVertexCount integer
---@field segementCount integer
Framework.UI.CircleImage = {}

---@class Framework.UI.EaseMoveTween : Engine.MonoBehaviour
---@field _ease integer
---@field _intervalTime number
---@field _speed number
---@field _springback number
Framework.UI.EaseMoveTween = {}

---@param arg1 number
---@param arg2 fun()
function Framework.UI.EaseMoveTween:ActivePlay(arg1, arg2) end

---@class Framework.UI.LoopRotation : Engine.MonoBehaviour
---@field _speed number
Framework.UI.LoopRotation = {}

---@class Framework.UI.SpriteAtlasImage : Engine.UI.Image
---@field SpriteName string
---@field atlas userdata?
Framework.UI.SpriteAtlasImage = {}

---@class Framework.UI.TextContent : Engine.MonoBehaviour
Framework.UI.TextContent = {}

---@class Framework.UI.TextGradient : Engine.MonoBehaviour
---@field bottomColor Engine.Color
---@field topColor Engine.Color
Framework.UI.TextGradient = {}

---@class Framework.UI.TextPointMove : Engine.MonoBehaviour
---@field spacing number
Framework.UI.TextPointMove = {}

---@class Framework.UI.UIDialogBox : Framework.UI.BaseUIForm
---@field Text string
---@field Title string
Framework.UI.UIDialogBox = {}

---@class Framework.UI.UIEntitys
Framework.UI.UIEntitys = {}

---@param arg1 string
---@return Engine.Transform?
function Framework.UI.UIEntitys.GetEntity(arg1) end

---@param arg1 string
---@return boolean
function Framework.UI.UIEntitys.HasEntity(arg1) end

---@class Framework.UI.UILodingForm : Framework.UI.BaseUIForm
---@field Progress1 number
---@field Progress2 number
---@field Text string
---@field Title string
Framework.UI.UILodingForm = {}

function Framework.UI.UILodingForm:Reset() end

---@class Framework.UI.UILuaForm : Framework.UI.BaseUIForm
---@field LuaFileName string (read-only)
Framework.UI.UILuaForm = {}

---@class Framework.UI.UIManager : Engine.MonoBehaviour
---@field Current Framework.UI.BaseUIForm? (read-only)
---@field LodingForm Framework.UI.UILodingForm? (read-only)
Framework.UI.UIManager = {}

---@param arg1 string
---@return Framework.UI.BaseUIForm?
function Framework.UI.UIManager:FindForm(arg1) end

---@return Framework.UI.UIDialogBox?
function Framework.UI.UIManager:GetDialogBox() end

---@param arg1 string
---@return table
function Framework.UI.UIManager:GetLuaTable(arg1) end

---@param arg1 string
function Framework.UI.UIManager:HideForm(arg1) end

---@param arg1 string
---@return Framework.UI.BaseUIForm?
function Framework.UI.UIManager:LoadForm(arg1) end

---@param arg1 string
---@param arg2 integer
---@return Framework.UI.BaseUIForm?
---@overload fun(self: Framework.UI.UIManager, arg1: string): Framework.UI.BaseUIForm?
function Framework.UI.UIManager:ShowForm(arg1, arg2) end

function Framework.UI.UIManager:UnloadAllForms() end

---@param arg1 string
function Framework.UI.UIManager:UnloadForm(arg1) end

---@param arg1 boolean
---@param arg2 boolean
---@overload fun(self: Framework.UI.UIManager, arg1: boolean)
function Framework.UI.UIManager:Wait(arg1, arg2) end

---@class Framework.UI.UIShaderMask : Engine.MonoBehaviour
---@field includeImage boolean
---@field includeMeshRender boolean
---@field includeParticle boolean
Framework.UI.UIShaderMask = {}

function Framework.UI.UIShaderMask:OnLoadItem() end

---@class Framework.UI.UITweenAmin : Engine.MonoBehaviour
---@field onPlaying boolean
Framework.UI.UITweenAmin = {}

---@param arg1 Engine.GameObject?
---@param arg2 string
function Framework.UI.UITweenAmin:ActivePlay(arg1, arg2) end

---@param arg1 string
---@return Engine.Coroutine
function Framework.UI.UITweenAmin:Play(arg1) end

Framework.Updater = {}

---@class Framework.Updater.IUpdaterManager
Framework.Updater.IUpdaterManager = {}

---@param arg1 string
---@return boolean
function Framework.Updater.IUpdaterManager:CheckFileDownloading(arg1) end

---@return boolean
function Framework.Updater.IUpdaterManager:CheckUpdateApp() end

---@class Framework.Updater.UpdateQueue
---@field CompleteCount integer (read-only)
---@field Progress number (read-only)
---@field Size integer (read-only)
---@field MAX_ROUNDS integer (constant)
---@overload fun(): Framework.Updater.UpdateQueue
Framework.Updater.UpdateQueue = {}

---@return Framework.Updater.UpdateQueue
function Framework.Updater.UpdateQueue.New() end

---@param arg1 string
---@param arg2 string
---@param arg3 string
---@param arg4 integer
---@param arg5 function?
---@return boolean
function Framework.Updater.UpdateQueue:Add(arg1, arg2, arg3, arg4, arg5) end

---@param arg1 function
---@return integer
function Framework.Updater.UpdateQueue:AddOnDoneAll(arg1) end

---@param arg1 function
---@return integer
function Framework.Updater.UpdateQueue:AddOnFailed(arg1) end

---@param arg1 function
---@return integer
function Framework.Updater.UpdateQueue:AddOnProgressChange(arg1) end

---@param arg1 string
---@return boolean
function Framework.Updater.UpdateQueue:CheckFilePath(arg1) end

function Framework.Updater.UpdateQueue:Reset() end

---@return Engine.Coroutine
function Framework.Updater.UpdateQueue:StartDownload() end

---@class Framework.Updater.UpdaterConst
---@field PATH_UPDATE_FILE string (static) (read-only)
---@field URL_LOGIN_NOTICE string (static) (read-only)
---@field URL_SERVER_LIST string (static) (read-only)
---@field URL_UPDATE string (static) (read-only)
---@field URL_UPDATE_INFOS string (static) (read-only)
---@field URL_UPDATE_URL string (static) (read-only)
---@field URL_VERSION string (static) (read-only)
---@field NAME_VERSION string (constant)
---@field NAME_UPDATE_INFO string (constant)
---@field NAME_FILE_INFO string (constant)
---@field NAME_SERVER_LIST string (constant)
---@field NAME_LOGIN_NOTICE string (constant)
---@field NAME_UPDATE_URL string (constant)
---@field NAME_BUNDLE_FOLDER string (constant)
Framework.Updater.UpdaterConst = {}

---@class MapCamera : Engine.MonoBehaviour
---@field IsScale boolean
---@field _isDisable boolean (read-only)
---@field maxOrthographicSize number
MapCamera = {}

---@param arg1 Engine.UI.PointerEventData
function MapCamera:Drag(arg1) end

---@param arg1 number
---@param arg2 number
---@param arg3 fun()
---@param arg4 boolean
function MapCamera:SetGuideMovePos(arg1, arg2, arg3, arg4) end

---@param arg1 Engine.Vector3
function MapCamera:SetInitPos(arg1) end

---@param arg1 Engine.Vector3
---@param arg2 number
---@param arg3 fun()
function MapCamera:SetMovePos(arg1, arg2, arg3) end

---@class PlaySoundItem
---@field BGM boolean
---@field ClipName string
---@field Effect boolean
---@field Loop boolean
---@field PlayOnAwake boolean
---@field Sign string
PlaySoundItem = {}

function PlaySoundItem:OnClick() end

SDK = {}

SDK.Analytics = {}

---@class SDK.Analytics.AnalyticsManager
SDK.Analytics.AnalyticsManager = {}

---@param arg1 string
---@param arg2 table
function SDK.Analytics.AnalyticsManager.CusmtomeEvent(arg1, arg2) end

---@param arg1 string
function SDK.Analytics.AnalyticsManager.MissionOnBegin(arg1) end

---@param arg1 string
function SDK.Analytics.AnalyticsManager.MissionOnCompleted(arg1) end

---@param arg1 string
---@param arg2 string
function SDK.Analytics.AnalyticsManager.MissionOnFailed(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@param arg3 number
---@param arg4 string
---@param arg5 number
---@param arg6 string
function SDK.Analytics.AnalyticsManager.OnChargeRequest(arg1, arg2, arg3, arg4, arg5, arg6) end

---@param arg1 string
function SDK.Analytics.AnalyticsManager.OnChargeSuccess(arg1) end

function SDK.Analytics.AnalyticsManager.OnEnd() end

---@param arg1 string
---@param arg2 integer
---@param arg3 number
function SDK.Analytics.AnalyticsManager.OnPurchase(arg1, arg2, arg3) end

---@param arg1 number
---@param arg2 string
function SDK.Analytics.AnalyticsManager.OnReward(arg1, arg2) end

---@param arg1 string
---@param arg2 string
function SDK.Analytics.AnalyticsManager.OnStart(arg1, arg2) end

---@param arg1 string
---@param arg2 integer
function SDK.Analytics.AnalyticsManager.OnUse(arg1, arg2) end

---@param arg1 string
function SDK.Analytics.AnalyticsManager.SetAccount(arg1) end

---@param arg1 string
function SDK.Analytics.AnalyticsManager.SetAccountName(arg1) end

---@param arg1 integer
function SDK.Analytics.AnalyticsManager.SetAccountType(arg1) end

---@param arg1 integer
function SDK.Analytics.AnalyticsManager.SetAge(arg1) end

---@param arg1 string
function SDK.Analytics.AnalyticsManager.SetGameServer(arg1) end

---@param arg1 integer
function SDK.Analytics.AnalyticsManager.SetGender(arg1) end

---@param arg1 integer
function SDK.Analytics.AnalyticsManager.SetLevel(arg1) end

SDK.ChannelHub = {}

---@class SDK.ChannelHub.ChannelHubSDK : SDK.SDKBaseBehaviour
SDK.ChannelHub.ChannelHubSDK = {}

function SDK.ChannelHub.ChannelHubSDK:InitSDK() end

---@class SDK.ChannelHub.ChannelHubSDKCommandKey
---@field INIT string (constant)
---@field LOGIN string (constant)
---@field LOGOUT string (constant)
---@field SWITCHACCOUNT string (constant)
---@field UNINIT string (constant)
---@field PAY string (constant)
SDK.ChannelHub.ChannelHubSDKCommandKey = {}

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

---@class SDK.ChannelHub.ChannelHubSDKResultKey
---@field RESULT string (constant)
---@field ERROR string (constant)
---@field TOKEN string (constant)
---@field TIME string (constant)
---@field VSIGN string (constant)
---@field UID string (constant)
SDK.ChannelHub.ChannelHubSDKResultKey = {}

---@class SDK.GameSDK
---@field SDK any (static) (read-only)
SDK.GameSDK = {}

---@param arg1 function
function SDK.GameSDK.Init(arg1) end

SDK.QuillmereGame = {}

---@class SDK.QuillmereGame.QuillmereGameSDK : SDK.SDKBaseBehaviour
---@field gameMainptrWnd integer (static) (read-only)
SDK.QuillmereGame.QuillmereGameSDK = {}

---@param arg1 string
---@return integer
function SDK.QuillmereGame.QuillmereGameSDK.FindWindow(arg1) end

---@return string
function SDK.QuillmereGame.QuillmereGameSDK.GetGameParam() end

---@return integer
function SDK.QuillmereGame.QuillmereGameSDK.GetProcessWnd() end

---@param arg1 string
---@param arg2 string
---@return integer
function SDK.QuillmereGame.QuillmereGameSDK.MessageBox(arg1, arg2) end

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

---@class SDK.SDKArgs
---@overload fun(): SDK.SDKArgs
SDK.SDKArgs = {}

---@return SDK.SDKArgs
function SDK.SDKArgs.New() end

---@param arg1 string
---@return boolean
function SDK.SDKArgs:ContainsKey(arg1) end

---@param arg1 string
---@return any
function SDK.SDKArgs:Get(arg1) end

---@param arg1 string
---@param arg2 any
function SDK.SDKArgs:Set(arg1, arg2) end

---@class SDK.SDKBaseBehaviour : Engine.MonoBehaviour
SDK.SDKBaseBehaviour = {}

---@param arg1 function
function SDK.SDKBaseBehaviour:AddListeener(arg1) end

---@return boolean
function SDK.SDKBaseBehaviour:HasExitGameDialog() end

function SDK.SDKBaseBehaviour:Init() end

function SDK.SDKBaseBehaviour:Login() end

function SDK.SDKBaseBehaviour:Logout() end

---@param arg1 table
function SDK.SDKBaseBehaviour:Pay(arg1) end

---@param arg1 function
function SDK.SDKBaseBehaviour:RemoveListeener(arg1) end

---@param arg1 table
function SDK.SDKBaseBehaviour:RequestPermissions(arg1) end

---@param arg1 table
function SDK.SDKBaseBehaviour:SendCreateRole(arg1) end

---@param arg1 table
function SDK.SDKBaseBehaviour:SendLoginRole(arg1) end

---@param arg1 table
function SDK.SDKBaseBehaviour:SendUpLevelRole(arg1) end

function SDK.SDKBaseBehaviour:ShowExitGameDialog() end

---@param arg1 table
function SDK.SDKBaseBehaviour:ShowPage(arg1) end

function SDK.SDKBaseBehaviour:Uninit() end

---@class SDK.SDKParams : SDK.SDKArgs
---@overload fun(): SDK.SDKParams
SDK.SDKParams = {}

---@return SDK.SDKParams
function SDK.SDKParams.New() end

---@class SDK.SDKResult : SDK.SDKArgs
SDK.SDKResult = {}

Skynet = {}

---@class Skynet.Crypt
Skynet.Crypt = {}

---@param arg1 string
---@return string
function Skynet.Crypt.Base64Decode(arg1) end

---@param arg1 string
---@return string
function Skynet.Crypt.Base64Encode(arg1) end

---@param arg1 string
---@return string
function Skynet.Crypt.DHExchange(arg1) end

---@param arg1 string
---@param arg2 string
---@return string
function Skynet.Crypt.DHSecret(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@return string
function Skynet.Crypt.DesDecode(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@return string
function Skynet.Crypt.DesEncode(arg1, arg2) end

---@return integer
function Skynet.Crypt.GetTimeStamp() end

---@param arg1 string
---@param arg2 string
---@return string
function Skynet.Crypt.HMAC64(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@return string
function Skynet.Crypt.HMAC64_MD5(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@return string
function Skynet.Crypt.HMAC_HASH(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@return string
function Skynet.Crypt.HMAC_MD5(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@return string
function Skynet.Crypt.HMAC_SHA1(arg1, arg2) end

---@param arg1 string
---@return string
function Skynet.Crypt.HashKey(arg1) end

---@param arg1 string
---@return string
function Skynet.Crypt.HexDecode(arg1) end

---@param arg1 string
---@return string
function Skynet.Crypt.HexEncode(arg1) end

---@param arg1 string
---@param arg2 integer
---@param arg3 integer
---@return string
---@overload fun(arg1: string): string
function Skynet.Crypt.MD5(arg1, arg2, arg3) end

---@return string
function Skynet.Crypt.RandomKey() end

---@return integer
function Skynet.Crypt.RandomNum() end

---@param arg1 string
---@return string
function Skynet.Crypt.SHA1(arg1) end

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

---@enum Framework.Logger.LoggerHelper.LOG_TYPE
Framework.Logger.LoggerHelper.LOG_TYPE = {
    LOG = 0,
    LOG_ERR = 1,
}

