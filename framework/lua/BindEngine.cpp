// Engine types as scripts see them: Engine.Object, Engine.GameObject,
// Engine.Component, Engine.Behaviour, Engine.MonoBehaviour, Engine.Transform, the
// value types (Vector2/3/4, Quaternion, Color, Rect), Engine.Time,
// Engine.Application, Engine.Screen, Engine.SystemInfo, Engine.PlayerPrefs and
// Engine.Console, Engine.Input. Properties use the engine's lower-case script names.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Serialization.h"
#include "engine/core/Time.h"
#include "engine/lua/Lua.h"
#include "framework/lua/Bindings.h"

namespace Framework::Lua::Bindings {

using namespace Engine;
using Engine::Lua::Bind;

namespace {

// Shortest text that reads back as the same float.
std::string Num(float v) {
    char buf[32];
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

Component* AddComponentByName(GameObject& go, const std::string& typeName) {
    auto c = ComponentRegistry::Create(typeName);
    if (!c) throw std::invalid_argument("no component type '" + typeName + "'");
    return go.AddComponent(std::move(c));
}

void BindValues() {
    Bind<Vector2>("Engine.Vector2")
        .ByValue()
        .Constructor<>()
        .Constructor<float, float>()
        .Property("x", &Vector2::x)
        .Property("y", &Vector2::y)
        .Property("magnitude", &Vector2::Magnitude)
        .Property("sqrMagnitude", &Vector2::SqrMagnitude)
        .Property("normalized", &Vector2::Normalized)
        .Static("Dot", &Vector2::Dot)
        .Static("Distance", &Vector2::Distance)
        .Static("Lerp", &Vector2::Lerp)
        .Static("Add", [](Vector2 a, Vector2 b) { return a + b; })
        .Static("Sub", [](Vector2 a, Vector2 b) { return a - b; })
        .Static("Mul", [](Vector2 a, float s) { return a * s; })
        .Static("Equals", [](Vector2 a, Vector2 b) { return a == b; })
        .StaticProperty("zero", &Vector2::Zero)
        .StaticProperty("one", &Vector2::One)
        .Meta("__add", [](Vector2 a, Vector2 b) { return a + b; })
        .Meta("__sub", [](Vector2 a, Vector2 b) { return a - b; })
        .Meta("__mul", [](Vector2 a, float s) { return a * s; })
        .Meta("__mul", [](float s, Vector2 a) { return a * s; })
        .Meta("__div", [](Vector2 a, float s) { return a / s; })
        .Meta("__unm", [](Vector2 a) { return -a; })
        .Meta("__eq", [](Vector2 a, Vector2 b) { return a == b; })
        .Meta("__tostring", [](Vector2 a) { return "(" + Num(a.x) + ", " + Num(a.y) + ")"; });
    Bind<Vector3>("Engine.Vector3")
        .ByValue()
        .Constructor<>()
        .Constructor<float, float, float>()
        .Property("x", &Vector3::x)
        .Property("y", &Vector3::y)
        .Property("z", &Vector3::z)
        .Property("magnitude", &Vector3::Magnitude)
        .Property("sqrMagnitude", &Vector3::SqrMagnitude)
        .Property("normalized", &Vector3::Normalized)
        .Static("Dot", &Vector3::Dot)
        .Static("Cross", &Vector3::Cross)
        .Static("Distance", &Vector3::Distance)
        .Static("Lerp", &Vector3::Lerp)
        .Static("MoveTowards", &Vector3::MoveTowards)
        .Static("Scale", &Vector3::Scale)
        .Static("Add", [](Vector3 a, Vector3 b) { return a + b; })
        .Static("Sub", [](Vector3 a, Vector3 b) { return a - b; })
        .Static("Mul", [](Vector3 a, float s) { return a * s; })
        .Static("Equals", [](Vector3 a, Vector3 b) { return a == b; })
        .StaticProperty("zero", &Vector3::Zero)
        .StaticProperty("one", &Vector3::One)
        .StaticProperty("up", &Vector3::Up)
        .StaticProperty("down", &Vector3::Down)
        .StaticProperty("left", &Vector3::Left)
        .StaticProperty("right", &Vector3::Right)
        .StaticProperty("forward", &Vector3::Forward)
        .StaticProperty("back", &Vector3::Back)
        .Meta("__add", [](Vector3 a, Vector3 b) { return a + b; })
        .Meta("__sub", [](Vector3 a, Vector3 b) { return a - b; })
        .Meta("__mul", [](Vector3 a, float s) { return a * s; })
        .Meta("__mul", [](float s, Vector3 a) { return a * s; })
        .Meta("__div", [](Vector3 a, float s) { return a / s; })
        .Meta("__unm", [](Vector3 a) { return -a; })
        .Meta("__eq", [](Vector3 a, Vector3 b) { return a == b; })
        .Meta("__tostring",
              [](Vector3 a) { return "(" + Num(a.x) + ", " + Num(a.y) + ", " + Num(a.z) + ")"; });
    Bind<Vector4>("Engine.Vector4")
        .ByValue()
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Property("x", &Vector4::x)
        .Property("y", &Vector4::y)
        .Property("z", &Vector4::z)
        .Property("w", &Vector4::w)
        .Property("magnitude", &Vector4::Magnitude)
        .Static("Dot", &Vector4::Dot)
        .Static("Lerp", &Vector4::Lerp)
        .Meta("__add", [](Vector4 a, Vector4 b) { return a + b; })
        .Meta("__sub", [](Vector4 a, Vector4 b) { return a - b; })
        .Meta("__mul", [](Vector4 a, float s) { return a * s; })
        .Meta("__eq", [](Vector4 a, Vector4 b) { return a == b; });
    Bind<Quaternion>("Engine.Quaternion")
        .ByValue()
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Property("x", &Quaternion::x)
        .Property("y", &Quaternion::y)
        .Property("z", &Quaternion::z)
        .Property("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::EulerAngles)
        .Static("Euler", Engine::Lua::Overload<Quaternion(float, float, float)>(&Quaternion::Euler))
        .Static("Euler", Engine::Lua::Overload<Quaternion(Vector3)>(&Quaternion::Euler))
        .Static("AngleAxis", &Quaternion::AngleAxis)
        .Static("Inverse", &Quaternion::Inverse)
        .Static("Angle", &Quaternion::Angle)
        .Static("Slerp", &Quaternion::Slerp)
        .Static("Mul", [](Quaternion a, Quaternion b) { return a * b; })
        .Static("Rotate", [](Quaternion q, Vector3 v) { return q * v; })
        .StaticProperty("identity", &Quaternion::Identity)
        .Meta("__mul", [](Quaternion a, Quaternion b) { return a * b; })
        .Meta("__mul", [](Quaternion q, Vector3 v) { return q * v; })
        .Meta("__eq", [](Quaternion a, Quaternion b) { return a == b; });
    Bind<Color>("Engine.Color")
        .ByValue()
        .Constructor<>()
        .Constructor<float, float, float>()
        .Constructor<float, float, float, float>()
        .Property("r", &Color::r)
        .Property("g", &Color::g)
        .Property("b", &Color::b)
        .Property("a", &Color::a)
        .Static("Lerp", &Color::Lerp)
        .StaticProperty("white", &Color::White)
        .StaticProperty("black", &Color::Black)
        .StaticProperty("clear", &Color::Clear)
        .StaticProperty("red", &Color::Red)
        .StaticProperty("green", &Color::Green)
        .StaticProperty("blue", &Color::Blue)
        .Meta("__mul", [](Color c, float s) { return c * s; })
        .Meta("__eq", [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; })
        .Meta("__tostring", [](Color c) {
            return "RGBA(" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + ")";
        });
    Bind<Rect>("Engine.Rect")
        .ByValue()
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Property("x", &Rect::x)
        .Property("y", &Rect::y)
        .Property("width", &Rect::width)
        .Property("height", &Rect::height);
}

void BindObjects() {
    Bind<Object>("Engine.Object")
        .Property("name", &Object::Name, [](Object& o, std::string n) { o.SetName(std::move(n)); })
        .Method("GetInstanceID", &Object::GetInstanceID)
        .Static("Destroy", [](Object* o) { Object::Destroy(o); })
        .Static("Destroy", [](Object* o, float delay) { Object::Destroy(o, delay); })
        .Static("DestroyImmediate", &Object::DestroyImmediate)
        .Static("DontDestroyOnLoad", &Object::DontDestroyOnLoad)
        .Static("Instantiate", [](GameObject* original) { return Object::Instantiate(original); })
        .Static("Instantiate", [](GameObject* original, Transform* parent) {
            return Object::Instantiate(original, parent);
        });

    Bind<GameObject>("Engine.GameObject")
        .Base<Object>()
        .Factory([](std::string name) { return GameObject::Create(std::move(name)); })
        .Factory([] { return GameObject::Create(); })
        .Property("activeSelf", &GameObject::ActiveSelf)
        .Property("activeInHierarchy", &GameObject::ActiveInHierarchy)
        .Property("layer", &GameObject::Layer, &GameObject::SetLayer)
        .Property("tag", &GameObject::Tag, [](GameObject& g, std::string t) { g.SetTag(std::move(t)); })
        .Property("transform", &GameObject::GetTransform)
        .Method("SetActive", &GameObject::SetActive)
        .Method("CompareTag", &GameObject::CompareTag)
        .Method("GetComponent",
                [](const GameObject& g, const std::string& type) { return g.GetComponentByTypeName(type); })
        .Method("AddComponent", &AddComponentByName)
        .Static("Find", [](const std::string& path) { return GameObject::Find(path); })
        .Static("FindWithTag", [](const std::string& tag) { return GameObject::FindWithTag(tag); });

    Bind<Component>("Engine.Component")
        .Base<Object>()
        .Property("gameObject", &Component::GetGameObject)
        .Property("transform", &Component::GetTransform)
        .Property("tag", &Component::Tag)
        .Method("CompareTag", &Component::CompareTag)
        .Method("GetComponent", [](const Component& c, const std::string& type) -> Component* {
            return c.GetGameObject() ? c.GetGameObject()->GetComponentByTypeName(type) : nullptr;
        });

    Bind<Behaviour>("Engine.Behaviour")
        .Base<Component>()
        .Property("enabled", &Behaviour::Enabled, &Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &Behaviour::IsActiveAndEnabled);

    Bind<MonoBehaviour>("Engine.MonoBehaviour")
        .Base<Behaviour>()
        .Method("CancelInvoke", [](MonoBehaviour& m) { m.CancelInvoke(); })
        .Method("IsInvoking", [](const MonoBehaviour& m) { return m.IsInvoking(); })
        .Method("StopAllCoroutines", &MonoBehaviour::StopAllCoroutines);

    Bind<Transform>("Engine.Transform")
        .Base<Component>()
        .Property("parent", &Transform::Parent, [](Transform& t, Transform* p) { t.SetParent(p); })
        .Property("root", &Transform::Root)
        .Property("childCount", &Transform::ChildCount)
        .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
        .Property("position", &Transform::Position, &Transform::SetPosition)
        .Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
        .Property("rotation", &Transform::Rotation, &Transform::SetRotation)
        .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::LossyScale)
        .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
        .Property("forward", &Transform::Forward)
        .Property("up", &Transform::Up)
        .Property("right", &Transform::Right)
        .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); })
        .Method("SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); })
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", [](const Transform& t, const std::string& path) { return t.Find(path); })
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("DetachChildren", &Transform::DetachChildren)
        .Method("Translate", [](Transform& t, Vector3 d) { t.Translate(d); })
        .Method("Translate", [](Transform& t, Vector3 d, bool world) { t.Translate(d, world); })
        .Method("Rotate", [](Transform& t, Vector3 e) { t.Rotate(e); })
        .Method("Rotate", [](Transform& t, Vector3 e, bool world) { t.Rotate(e, world); })
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("GetPath", &Transform::GetPath);
}

void BindInput() {
    Engine::Lua::BindEnum<TouchPhase>("Engine.TouchPhase")
        .Value("Began", TouchPhase::Began)
        .Value("Moved", TouchPhase::Moved)
        .Value("Stationary", TouchPhase::Stationary)
        .Value("Ended", TouchPhase::Ended)
        .Value("Canceled", TouchPhase::Canceled);
    Bind<Touch>("Engine.Touch")
        .ByValue()
        .Property("fingerId", &Touch::fingerId)
        .Property("position", &Touch::position)
        .Property("deltaPosition", &Touch::deltaPosition)
        .Property("phase", &Touch::phase)
        .Property("tapCount", &Touch::tapCount);
    Bind<Input>("Engine.Input")
        .StaticProperty("mousePosition", &Input::MousePosition)
        .StaticProperty("mouseScrollDelta", &Input::MouseScrollDelta)
        .StaticProperty("touchCount", &Input::TouchCount)
        .StaticProperty("touchSupported", &Input::TouchSupported)
        .StaticProperty("multiTouchEnabled", &Input::MultiTouchEnabled, &Input::SetMultiTouchEnabled)
        .Static("GetMouseButton", &Input::GetMouseButton)
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Static("GetTouch", &Input::GetTouch);
}

void BindPlatform() {
    BindInput();
    Bind<Time>("Engine.Time")
        .StaticProperty("time", &Time::GetTime)
        .StaticProperty("deltaTime", &Time::DeltaTime)
        .StaticProperty("unscaledTime", &Time::UnscaledTime)
        .StaticProperty("unscaledDeltaTime", &Time::UnscaledDeltaTime)
        .StaticProperty("fixedTime", &Time::FixedTime)
        .StaticProperty("fixedDeltaTime", &Time::FixedDeltaTime, &Time::SetFixedDeltaTime)
        .StaticProperty("timeScale", &Time::TimeScale, &Time::SetTimeScale)
        .StaticProperty("frameCount", &Time::FrameCount)
        .StaticProperty("realtimeSinceStartup", &Time::RealtimeSinceStartup)
        .StaticProperty("timeSinceLevelLoad", &Time::TimeSinceLevelLoad)
        .StaticProperty("maximumDeltaTime", &Time::MaximumDeltaTime, &Time::SetMaximumDeltaTime);

    Bind<Application>("Engine.Application")
        .StaticProperty("dataPath", &Application::DataPath)
        .StaticProperty("persistentDataPath", &Application::DataPath)
        .StaticProperty("streamingAssetsPath", &Application::StreamingAssetsPath)
        .StaticProperty("temporaryCachePath", &Application::TemporaryCachePath)
        .StaticProperty("version", &Application::Version)
        .StaticProperty("productName", &Application::ProductName)
        .StaticProperty("identifier", &Application::Identifier)
        .StaticProperty("platform", &Application::Platform)
        .StaticProperty("isPlaying", &Application::IsPlaying)
        .StaticProperty("isMobilePlatform", &Application::IsMobilePlatform)
        .StaticProperty("targetFrameRate", &Application::TargetFrameRate, &Application::SetTargetFrameRate)
        .StaticProperty("runInBackground", &Application::RunInBackground, &Application::SetRunInBackground)
        .Static("OpenURL", [](const std::string& url) { Application::OpenURL(url); })
        .Static("Quit", [] { Application::Quit(); })
        .Static("Quit", [](int code) { Application::Quit(code); });

    Bind<Screen>("Engine.Screen")
        .StaticProperty("width", &Screen::Width)
        .StaticProperty("height", &Screen::Height)
        .StaticProperty("dpi", &Screen::Dpi)
        .StaticProperty("sleepTimeout", &Screen::GetSleepTimeout, &Screen::SetSleepTimeout)
        .StaticProperty("fullScreen", &Screen::FullScreen)
        .Static("SetResolution", [](int w, int h) { Screen::SetResolution(w, h); });

    Bind<SystemInfo>("Engine.SystemInfo")
        .StaticProperty("deviceModel", &SystemInfo::DeviceModel)
        .StaticProperty("deviceName", &SystemInfo::DeviceName)
        .StaticProperty("deviceUniqueIdentifier", &SystemInfo::DeviceUniqueIdentifier)
        .StaticProperty("operatingSystem", &SystemInfo::OperatingSystem)
        .StaticProperty("systemMemorySize", &SystemInfo::SystemMemorySize);

    Bind<PlayerPrefs>("Engine.PlayerPrefs")
        .Static("SetInt", [](const std::string& k, int v) { PlayerPrefs::SetInt(k, v); })
        .Static("GetInt", [](const std::string& k) { return PlayerPrefs::GetInt(k); })
        .Static("GetInt", [](const std::string& k, int d) { return PlayerPrefs::GetInt(k, d); })
        .Static("SetFloat", [](const std::string& k, float v) { PlayerPrefs::SetFloat(k, v); })
        .Static("GetFloat", [](const std::string& k) { return PlayerPrefs::GetFloat(k); })
        .Static("GetFloat", [](const std::string& k, float d) { return PlayerPrefs::GetFloat(k, d); })
        .Static("SetString", [](const std::string& k, const std::string& v) { PlayerPrefs::SetString(k, v); })
        .Static("GetString", [](const std::string& k) { return PlayerPrefs::GetString(k); })
        .Static("GetString",
                [](const std::string& k, const std::string& d) { return PlayerPrefs::GetString(k, d); })
        .Static("HasKey", [](const std::string& k) { return PlayerPrefs::HasKey(k); })
        .Static("DeleteKey", [](const std::string& k) { PlayerPrefs::DeleteKey(k); })
        .Static("DeleteAll", &PlayerPrefs::DeleteAll)
        .Static("Save", &PlayerPrefs::Save);

    Bind<Console>("Engine.Console")
        .Static("Log", [](const std::string& m) { Console::Log(m); })
        .Static("LogWarning", [](const std::string& m) { Console::LogWarning(m); })
        .Static("LogError", [](const std::string& m) { Console::LogError(m); });
}

}  // namespace

void BindEngine() {
    BindValues();
    BindObjects();
    BindPlatform();
}

}  // namespace Framework::Lua::Bindings
