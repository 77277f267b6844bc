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
    // Large enough for the longest text the loop can write: a sign, nine digits, a point and a
    // four-character exponent such as e-45 make 15 characters, plus the terminating zero.
    char buf[32];
    // Tries one significant digit first and adds one per round, so the first text that passes has
    // the fewest digits. Nine is the upper end because nine significant digits are enough to tell
    // any two IEEE single-precision values apart. For 1.5 the first round writes 2, which reads
    // back as a different number, and the second writes 1.5 and stops.
    for (int precision = 1; precision <= 9; ++precision) {
        // The star takes the digit count from the argument before the value. Widening a float to
        // double is exact, so the digits come from the very value that is compared on the next
        // step.
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        // The text is parsed back as a float, not a double: 0.1 passes in the first round because
        // the nearest float to it is v again, whereas a double comparison would ask for many more
        // digits. Writing and parsing both follow the C locale, so they agree on the decimal
        // separator.
        if (std::strtof(buf, nullptr) == v) break;
    }
    // The characters are copied into the returned string, so the local buffer may go away. A NaN
    // compares unequal even to itself, so it never takes the break and arrives here with the text
    // of the ninth round.
    return buf;
}

// Serves as the script method GameObject.AddComponent, with the receiver as its first parameter.
// It builds the component from its registered name and then attaches it, so a script needs no C++
// type to pick one.
Component* AddComponentByName(GameObject& go, const std::string& typeName) {
    // The name is looked up at run time, and an unknown one gives an empty result, which has to be
    // tested before the component is handed on.
    auto c = ComponentRegistry::Create(typeName);
    // An unknown name is raised as an exception that carries the name, whereas GetComponent
    // answers nil for a type it does not find. The throw comes before the object is touched, so a
    // failed call leaves its components as they were.
    if (!c) throw std::invalid_argument("no component type '" + typeName + "'");
    // Ownership moves into the game object, so c must not be used after this. The script receives
    // the pointer that AddComponent returns, which refers to the component and does not own it.
    return go.AddComponent(std::move(c));
}

// Registers the plain data types, each marked ByValue. Arithmetic is offered twice where both
// forms exist: as a named static such as Add and as a Lua metamethod such as __add. The two are
// separate lambdas, so a change to one has to be repeated in the other. Quaternion comes after
// Vector3, which its Euler and Rotate functions take.
void BindValues() {
    // __mul is registered twice because Lua consults the metamethod of either operand and passes
    // both in their written order: v * 2 arrives as vector, number and 2 * v as number, vector.
    // With v = (1, 2) both give (2, 4). Division has only the vector-first form. The text form
    // goes through Num, so (0.5, 2) prints as (0.5, 2) without padding zeros.
    Bind<Vector2>("Engine.Vector2")
        .Summary("A 2D vector.")
        .ByValue()
        .Constructor<>("A vector from x and y (zero without arguments).")
        .Constructor<float, float>("x, y", "")
        .Property("x", &Vector2::x, "X component.")
        .Property("y", &Vector2::y, "Y component.")
        .Property("magnitude", &Vector2::Magnitude, "Length.")
        .Property("sqrMagnitude", &Vector2::SqrMagnitude, "Squared length.")
        .Property("normalized", &Vector2::Normalized, "Same direction, length 1.")
        .Static("Dot", &Vector2::Dot, "lhs, rhs", "Dot product.")
        .Static("Distance", &Vector2::Distance, "from, to", "Distance between two points.")
        .Static("Lerp", &Vector2::Lerp, "from, to, t", "The point between from and to at t (0 to 1).")
        .Static(
            "Add", [](Vector2 a, Vector2 b) { return a + b; }, "lhs, rhs", "lhs + rhs.")
        .Static(
            "Sub", [](Vector2 a, Vector2 b) { return a - b; }, "lhs, rhs", "lhs - rhs.")
        .Static(
            "Mul", [](Vector2 a, float s) { return a * s; }, "vector, scale", "The vector times a number.")
        .Static(
            "Equals", [](Vector2 a, Vector2 b) { return a == b; }, "lhs, rhs", "Whether the two are equal.")
        .StaticProperty("zero", &Vector2::Zero, "(0, 0).")
        .StaticProperty("one", &Vector2::One, "(1, 1).")
        .Meta("__add", [](Vector2 a, Vector2 b) { return a + b; })
        .Meta("__sub", [](Vector2 a, Vector2 b) { return a - b; })
        .Meta("__mul", [](Vector2 a, float s) { return a * s; })
        .Meta("__mul", [](float s, Vector2 a) { return a * s; })
        .Meta("__div", [](Vector2 a, float s) { return a / s; })
        .Meta("__unm", [](Vector2 a) { return -a; })
        .Meta("__eq", [](Vector2 a, Vector2 b) { return a == b; })
        .Meta("__tostring", [](Vector2 a) { return "(" + Num(a.x) + ", " + Num(a.y) + ")"; });
    // Follows the pattern of Vector2 and adds Cross, MoveTowards, Scale and the axis directions.
    // The multiplication operator pairs a vector with a number only; two vectors are multiplied
    // through Scale, where (1, 2, 3) and (2, 3, 4) give (2, 6, 12). MoveTowards limits the step:
    // from (0, 0, 0) towards (10, 0, 0) with maxDelta 3 it gives (3, 0, 0), and it stops at the
    // target when less than that remains.
    Bind<Vector3>("Engine.Vector3")
        .Summary("A 3D vector.")
        .ByValue()
        .Constructor<>("A vector from x, y and z (zero without arguments).")
        .Constructor<float, float, float>("x, y, z", "")
        .Property("x", &Vector3::x, "X component.")
        .Property("y", &Vector3::y, "Y component.")
        .Property("z", &Vector3::z, "Z component.")
        .Property("magnitude", &Vector3::Magnitude, "Length.")
        .Property("sqrMagnitude", &Vector3::SqrMagnitude, "Squared length.")
        .Property("normalized", &Vector3::Normalized, "Same direction, length 1.")
        .Static("Dot", &Vector3::Dot, "lhs, rhs", "Dot product.")
        .Static("Cross", &Vector3::Cross, "lhs, rhs", "Cross product.")
        .Static("Distance", &Vector3::Distance, "from, to", "Distance between two points.")
        .Static("Lerp", &Vector3::Lerp, "from, to, t", "The point between from and to at t (0 to 1).")
        .Static("MoveTowards", &Vector3::MoveTowards, "current, target, maxDelta",
                "current moved towards target by at most maxDelta.")
        .Static("Scale", &Vector3::Scale, "lhs, rhs", "The two multiplied component by component.")
        .Static(
            "Add", [](Vector3 a, Vector3 b) { return a + b; }, "lhs, rhs", "lhs + rhs.")
        .Static(
            "Sub", [](Vector3 a, Vector3 b) { return a - b; }, "lhs, rhs", "lhs - rhs.")
        .Static(
            "Mul", [](Vector3 a, float s) { return a * s; }, "vector, scale", "The vector times a number.")
        .Static(
            "Equals", [](Vector3 a, Vector3 b) { return a == b; }, "lhs, rhs", "Whether the two are equal.")
        .StaticProperty("zero", &Vector3::Zero, "(0, 0, 0).")
        .StaticProperty("one", &Vector3::One, "(1, 1, 1).")
        .StaticProperty("up", &Vector3::Up, "(0, 1, 0).")
        .StaticProperty("down", &Vector3::Down, "(0, -1, 0).")
        .StaticProperty("left", &Vector3::Left, "(-1, 0, 0).")
        .StaticProperty("right", &Vector3::Right, "(1, 0, 0).")
        .StaticProperty("forward", &Vector3::Forward, "(0, 0, 1).")
        .StaticProperty("back", &Vector3::Back, "(0, 0, -1).")
        .Meta("__add", [](Vector3 a, Vector3 b) { return a + b; })
        .Meta("__sub", [](Vector3 a, Vector3 b) { return a - b; })
        .Meta("__mul", [](Vector3 a, float s) { return a * s; })
        .Meta("__mul", [](float s, Vector3 a) { return a * s; })
        .Meta("__div", [](Vector3 a, float s) { return a / s; })
        .Meta("__unm", [](Vector3 a) { return -a; })
        .Meta("__eq", [](Vector3 a, Vector3 b) { return a == b; })
        .Meta("__tostring",
              [](Vector3 a) { return "(" + Num(a.x) + ", " + Num(a.y) + ", " + Num(a.z) + ")"; });
    // Carries a smaller set of operators than the other vectors: addition, subtraction, scaling
    // and equality. Scaling is registered with the vector on the left, so scripts write v * 2.
    // There are no named statics for the arithmetic here.
    Bind<Vector4>("Engine.Vector4")
        .Summary("A 4D vector.")
        .ByValue()
        .Constructor<>("A vector from x, y, z and w (zero without arguments).")
        .Constructor<float, float, float, float>("x, y, z, w", "")
        .Property("x", &Vector4::x, "X component.")
        .Property("y", &Vector4::y, "Y component.")
        .Property("z", &Vector4::z, "Z component.")
        .Property("w", &Vector4::w, "W component.")
        .Property("magnitude", &Vector4::Magnitude, "Length.")
        .Static("Dot", &Vector4::Dot, "lhs, rhs", "Dot product.")
        .Static("Lerp", &Vector4::Lerp, "from, to, t", "The point between from and to at t (0 to 1).")
        .Meta("__add", [](Vector4 a, Vector4 b) { return a + b; })
        .Meta("__sub", [](Vector4 a, Vector4 b) { return a - b; })
        .Meta("__mul", [](Vector4 a, float s) { return a * s; })
        .Meta("__eq", [](Vector4 a, Vector4 b) { return a == b; });
    // Euler is overloaded in C++, so its bare address would be ambiguous; Overload picks the
    // signature, and both land under one script name, chosen by three numbers or one Vector3.
    // __mul also has two forms, both with the rotation on the left: q * q combines rotations and q
    // * v turns a vector. Lua tries the left operand's metamethod first, so v * q would go to
    // Vector3, which has no form for it. The order of two rotations matters as well.
    Bind<Quaternion>("Engine.Quaternion")
        .Summary("A rotation.")
        .ByValue()
        .Constructor<>("A rotation from its components.")
        .Constructor<float, float, float, float>("x, y, z, w", "")
        .Property("x", &Quaternion::x, "X component.")
        .Property("y", &Quaternion::y, "Y component.")
        .Property("z", &Quaternion::z, "Z component.")
        .Property("w", &Quaternion::w, "W component.")
        .Property("eulerAngles", &Quaternion::EulerAngles, "The rotation as Euler angles in degrees.")
        .Static("Euler", Engine::Lua::Overload<Quaternion(float, float, float)>(&Quaternion::Euler),
                "xDeg, yDeg, zDeg", "A rotation from Euler angles in degrees.")
        .Static("Euler", Engine::Lua::Overload<Quaternion(Vector3)>(&Quaternion::Euler), "euler", "")
        .Static("AngleAxis", &Quaternion::AngleAxis, "angleDeg, axis",
                "A rotation of an angle in degrees about an axis.")
        .Static("Inverse", &Quaternion::Inverse, "rotation", "The opposite rotation.")
        .Static("Angle", &Quaternion::Angle, "from, to", "Angle in degrees between two rotations.")
        .Static("Slerp", &Quaternion::Slerp, "from, to, t",
                "Spherical interpolation between two rotations at t (0 to 1).")
        .Static(
            "Mul", [](Quaternion a, Quaternion b) { return a * b; }, "lhs, rhs", "The product lhs * rhs.")
        .Static(
            "Rotate", [](Quaternion q, Vector3 v) { return q * v; }, "rotation, vector",
            "A vector turned by a rotation.")
        .StaticProperty("identity", &Quaternion::Identity, "No rotation.")
        .Meta("__mul", [](Quaternion a, Quaternion b) { return a * b; })
        .Meta("__mul", [](Quaternion q, Vector3 v) { return q * v; })
        .Meta("__eq", [](Quaternion a, Quaternion b) { return a == b; });
    // The three-number constructor leaves alpha at 1, so Color(1, 0, 0) is opaque red. Equality is
    // spelled out channel by channel and is exact: all four must match, alpha included, and two
    // colours that differ by a rounding error in one channel are unequal.
    Bind<Color>("Engine.Color")
        .Summary("A colour with red, green, blue and alpha from 0 to 1.")
        .ByValue()
        .Constructor<>("A colour from red, green, blue and alpha (0 to 1; alpha 1 if left out).")
        .Constructor<float, float, float>("red, green, blue", "")
        .Constructor<float, float, float, float>("red, green, blue, alpha", "")
        .Property("r", &Color::r, "Red.")
        .Property("g", &Color::g, "Green.")
        .Property("b", &Color::b, "Blue.")
        .Property("a", &Color::a, "Alpha.")
        .Static("Lerp", &Color::Lerp, "from, to, t", "The colour between from and to at t (0 to 1).")
        .StaticProperty("white", &Color::White, "White.")
        .StaticProperty("black", &Color::Black, "Black.")
        .StaticProperty("clear", &Color::Clear, "Fully transparent.")
        .StaticProperty("red", &Color::Red, "Red.")
        .StaticProperty("green", &Color::Green, "Green.")
        .StaticProperty("blue", &Color::Blue, "Blue.")
        .Meta("__mul", [](Color c, float s) { return c * s; })
        .Meta("__eq", [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; })
        .Meta("__tostring", [](Color c) {
            // Num returns a std::string, which makes each + here a string concatenation and not
            // pointer arithmetic on the literals. A colour of 1, 0.5, 0 and 1 becomes RGBA(1, 0.5,
            // 0, 1).
            return "RGBA(" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + ")";
        });
    // The y axis runs upwards, so y is the bottom edge and the top is y + height. A rectangle made
    // from 10, 20, 100, 50 reaches from 10 to 110 across and from 20 to 70 up. The far edges are
    // not properties, so scripts add them up themselves, and no operators are registered.
    Bind<Rect>("Engine.Rect")
        .Summary("A rectangle from its lower left corner and size.")
        .ByValue()
        .Constructor<>("A rectangle from its corner and size.")
        .Constructor<float, float, float, float>("x, y, width, height", "")
        .Property("x", &Rect::x, "Left edge.")
        .Property("y", &Rect::y, "Bottom edge.")
        .Property("width", &Rect::width, "Width.")
        .Property("height", &Rect::height, "Height.");
}

// Registers the object hierarchy from the root down: each Base names a type bound earlier in this
// function, and a new type belongs below its own base. Signatures are freer than bases:
// Instantiate already mentions GameObject and Transform, which are bound further down.
void BindObjects() {
    // Destroy and Instantiate are each registered once per argument count. A function pointer
    // cannot carry default arguments, so a lambda fixes every form, and the text of the first form
    // describes both. DestroyImmediate and DontDestroyOnLoad have one form and are bound by
    // address. Instantiate takes a GameObject, so a script that holds a component passes its
    // gameObject.
    Bind<Object>("Engine.Object")
        .Summary("The base of every engine object; reads as gone once destroyed.")
        .Property(
            "name", &Object::Name, [](Object& o, std::string n) { o.SetName(std::move(n)); },
            "The object's name.")
        .Method("GetInstanceID", &Object::GetInstanceID, "An id unique to this object in the run.")
        .Static(
            "Destroy", [](Object* o) { Object::Destroy(o); }, "obj",
            "Destroys the object, after a delay in seconds if given.")
        .Static(
            "Destroy", [](Object* o, float delay) { Object::Destroy(o, delay); }, "obj, delay", "")
        .Static("DestroyImmediate", &Object::DestroyImmediate, "obj", "Destroys the object at once.")
        .Static("DontDestroyOnLoad", &Object::DontDestroyOnLoad, "obj",
                "Keeps the object when the scene changes.")
        .Static(
            "Instantiate", [](GameObject* original) { return Object::Instantiate(original); }, "original",
            "A copy of an object, under a parent if given.")
        .Static(
            "Instantiate",
            [](GameObject* original, Transform* parent) { return Object::Instantiate(original, parent); },
            "original, parent", "");

    // Uses factories in place of constructors, so a script-made object comes from
    // GameObject::Create, with or without a name. The two active flags differ under an inactive
    // parent: a child whose own flag is on reads activeSelf true and activeInHierarchy false. Both
    // have a getter only; SetActive is the way to change the state. The tag setter is a lambda so
    // that the string taken by value can be moved on.
    Bind<GameObject>("Engine.GameObject")
        .Summary("An object in the scene, holding components.")
        .Base<Object>()
        .Factory([](std::string name) { return GameObject::Create(std::move(name)); }, "name",
                 "A new, empty object with that name.")
        .Factory([] { return GameObject::Create(); })
        .Property("activeSelf", &GameObject::ActiveSelf, "Its own active flag.")
        .Property("activeInHierarchy", &GameObject::ActiveInHierarchy,
                  "Whether it and all its parents are active.")
        .Property("layer", &GameObject::Layer, &GameObject::SetLayer, "The layer it is on.")
        .Property(
            "tag", &GameObject::Tag, [](GameObject& g, std::string t) { g.SetTag(std::move(t)); }, "Its tag.")
        .Property("transform", &GameObject::GetTransform, "Its transform.")
        .Method("SetActive", &GameObject::SetActive, "active", "Turns the object on or off.")
        .Method("CompareTag", &GameObject::CompareTag, "tag", "Whether it has that tag.")
        .Method(
            "GetComponent",
            [](const GameObject& g, const std::string& type) { return g.GetComponentByTypeName(type); },
            "type", "A component of that type name, or nil.")
        .Method("AddComponent", &AddComponentByName, "typeName",
                "Adds a component by type name and returns it.")
        .Static(
            "Find", [](const std::string& path) { return GameObject::Find(path); }, "path",
            "The active object at that name or path, or nil.")
        .Static(
            "FindWithTag", [](const std::string& tag) { return GameObject::FindWithTag(tag); }, "tag",
            "An active object with that tag, or nil.");

    // Gives scripts a way from any component to its object, its transform and its sibling
    // components. Tag and CompareTag answer for the object and not for the component, so all
    // components on one object report the same tag.
    Bind<Component>("Engine.Component")
        .Summary("A part of a game object.")
        .Base<Object>()
        .Property("gameObject", &Component::GetGameObject, "The object the component is on.")
        .Property("transform", &Component::GetTransform, "The transform of its object.")
        .Property("tag", &Component::Tag, "The tag of its object.")
        .Method("CompareTag", &Component::CompareTag, "tag", "Whether its object has that tag.")
        .Method(
            "GetComponent",
            [](const Component& c, const std::string& type) -> Component* {
                // A component may have no game object, so the pointer is tested before use. The
                // script then gets the same nil as when the object has no component of that type,
                // and cannot tell the two cases apart by the result.
                return c.GetGameObject() ? c.GetGameObject()->GetComponentByTypeName(type) : nullptr;
            },
            "type", "A component of that type name on its object, or nil.");

    // enabled is the behaviour's own switch and can be written; isActiveAndEnabled is derived and
    // has only a getter. An enabled behaviour on a deactivated object reads true for the first and
    // false for the second.
    Bind<Behaviour>("Engine.Behaviour")
        .Summary("A component that can be enabled and disabled.")
        .Base<Component>()
        .Property("enabled", &Behaviour::Enabled, &Behaviour::SetEnabled, "Whether the behaviour is enabled.")
        .Property("isActiveAndEnabled", &Behaviour::IsActiveAndEnabled, "Enabled and on an active object.");

    // The lambdas select the forms of CancelInvoke and IsInvoking without arguments, so they cover
    // all pending invokes of the behaviour and not one by name. Scripts can query and stop work
    // through these methods; starting an invoke or a routine is not among them.
    Bind<MonoBehaviour>("Engine.MonoBehaviour")
        .Summary("A behaviour with invokes and routines.")
        .Base<Behaviour>()
        .Method(
            "CancelInvoke", [](MonoBehaviour& m) { m.CancelInvoke(); }, "Cancels every pending invoke.")
        .Method(
            "IsInvoking", [](const MonoBehaviour& m) { return m.IsInvoking(); },
            "Whether an invoke is pending.")
        .Method("StopAllCoroutines", &MonoBehaviour::StopAllCoroutines,
                "Stops the routines the behaviour started.");

    // Assigning parent calls the same one-argument SetParent as the method, so both keep the world
    // position. Take an unrotated, unscaled parent at (10, 0, 0) and a root child at (1, 0, 0):
    // the child's localPosition becomes (-9, 0, 0). With worldPositionStays false the local (1, 0,
    // 0) is kept and the child appears at (11, 0, 0). GetChild counts from 0, unlike Lua tables,
    // so a loop runs from 0 to childCount - 1. lossyScale has no setter, so scale is changed
    // through localScale.
    Bind<Transform>("Engine.Transform")
        .Summary("Position, rotation, scale and parent of an object.")
        .Base<Component>()
        .Property(
            "parent", &Transform::Parent, [](Transform& t, Transform* p) { t.SetParent(p); },
            "The parent, or nil.")
        .Property("root", &Transform::Root, "The topmost parent.")
        .Property("childCount", &Transform::ChildCount, "Number of children.")
        .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition,
                  "Position relative to the parent.")
        .Property("position", &Transform::Position, &Transform::SetPosition, "World position.")
        .Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation,
                  "Rotation relative to the parent.")
        .Property("rotation", &Transform::Rotation, &Transform::SetRotation, "World rotation.")
        .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale,
                  "Scale relative to the parent.")
        .Property("lossyScale", &Transform::LossyScale, "Approximate world scale.")
        .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles,
                  "Local rotation as Euler angles in degrees.")
        .Property("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles,
                  "World rotation as Euler angles in degrees.")
        .Property("forward", &Transform::Forward, "World forward direction.")
        .Property("up", &Transform::Up, "World up direction.")
        .Property("right", &Transform::Right, "World right direction.")
        .Method(
            "SetParent", [](Transform& t, Transform* p) { t.SetParent(p); }, "parent",
            "Sets the parent (nil: none), keeping the world position unless told otherwise.")
        .Method(
            "SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); },
            "parent, worldPositionStays", "")
        .Method("GetChild", &Transform::GetChild, "index", "The child at an index (0-based).")
        .Method(
            "Find", [](const Transform& t, const std::string& path) { return t.Find(path); }, "path",
            "A descendant at a path (\"a/b\"), or nil.")
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex, "Index among its siblings.")
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex, "index",
                "Moves it to an index among its siblings.")
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling, "Moves it first among its siblings.")
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling, "Moves it last among its siblings.")
        .Method("IsChildOf", &Transform::IsChildOf, "parent", "Whether it is the transform or below it.")
        .Method("DetachChildren", &Transform::DetachChildren, "Unparents every child.")
        .Method(
            "Translate", [](Transform& t, Vector3 d) { t.Translate(d); }, "translation",
            "Moves by an offset, in world space if told.")
        .Method(
            "Translate", [](Transform& t, Vector3 d, bool world) { t.Translate(d, world); },
            "translation, worldPoint", "")
        .Method(
            "Rotate", [](Transform& t, Vector3 e) { t.Rotate(e); }, "eulers",
            "Rotates by Euler angles in degrees, in world space if told.")
        .Method(
            "Rotate", [](Transform& t, Vector3 e, bool world) { t.Rotate(e, world); }, "eulers, worldPoint",
            "")
        .Method("TransformPoint", &Transform::TransformPoint, "localPoint",
                "A local position in world space.")
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint, "worldPoint",
                "A world position in local space.")
        .Method("GetPath", &Transform::GetPath, "The path of names from the root.");
}

// Registers the input types in the order they build on each other: the phase enum, then Touch with
// its phase property, then Input, whose GetTouch hands out touches.
void BindInput() {
    // Each enumerator is listed by hand with its script name. One added to the C++ enum is not
    // named for scripts until it gets a line of its own here.
    Engine::Lua::BindEnum<TouchPhase>("Engine.TouchPhase")
        .Value("Began", TouchPhase::Began)
        .Value("Moved", TouchPhase::Moved)
        .Value("Stationary", TouchPhase::Stationary)
        .Value("Ended", TouchPhase::Ended)
        .Value("Canceled", TouchPhase::Canceled);
    // No constructor is registered, so scripts obtain touches from Input.GetTouch. deltaPosition
    // is a distance per frame and not a speed: 10 pixels in a frame of 0.02 seconds is 500 pixels
    // per second. To follow one finger over several frames, compare fingerId and not the index
    // used to fetch the touch.
    Bind<Touch>("Engine.Touch")
        .Summary("One touch of this frame.")
        .ByValue()
        .Property("fingerId", &Touch::fingerId, "Id of the finger.")
        .Property("position", &Touch::position, "Position in screen pixels.")
        .Property("deltaPosition", &Touch::deltaPosition, "Movement since the last frame.")
        .Property("phase", &Touch::phase, "Phase of the touch.")
        .Property("tapCount", &Touch::tapCount, "Number of taps.");
    // touchCount bounds the index for GetTouch: with two touches the valid indexes are 0 and 1,
    // and with none there is nothing to fetch. GetMouseButton reports a state that lasts as long
    // as the button is held, while the Down and Up forms report the change and hold for one frame,
    // so a script has to ask for them every frame.
    Bind<Input>("Engine.Input")
        .Summary("Mouse and touch input.")
        .StaticProperty("mousePosition", &Input::MousePosition, "Pointer position in screen pixels.")
        .StaticProperty("mouseScrollDelta", &Input::MouseScrollDelta, "Scroll this frame.")
        .StaticProperty("touchCount", &Input::TouchCount, "Touches this frame.")
        .StaticProperty("touchSupported", &Input::TouchSupported, "Whether the device has touch input.")
        .StaticProperty("multiTouchEnabled", &Input::MultiTouchEnabled, &Input::SetMultiTouchEnabled,
                        "Whether several touches are tracked.")
        .Static("GetMouseButton", &Input::GetMouseButton, "button", "Whether a mouse button is held.")
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown, "button",
                "Whether a mouse button went down this frame.")
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp, "button",
                "Whether a mouse button went up this frame.")
        .Static("GetTouch", &Input::GetTouch, "index", "The touch at an index (0-based) of this frame.");
}

// Registers the services that scripts use through the type itself. Apart from Touch and its enum,
// everything bound from here is a static function or static property, so there is no instance to
// create or pass around.
void BindPlatform() {
    // Nothing bound below refers to the input types, so this call depends on no other step in this
    // function.
    BindInput();
    // Properties with a setter are fixedDeltaTime, timeScale and maximumDeltaTime; the rest are
    // readings. With timeScale 0.5 a frame of 0.02 seconds gives a deltaTime of 0.01 and an
    // unscaledDeltaTime of 0.02. At timeScale 0 scaled time stands still, so a script that must go
    // on during a pause reads the unscaled values.
    Bind<Time>("Engine.Time")
        .StaticProperty("time", &Time::GetTime, "Scaled seconds since start.")
        .StaticProperty("deltaTime", &Time::DeltaTime, "Seconds since the last frame, scaled.")
        .StaticProperty("unscaledTime", &Time::UnscaledTime, "Unscaled seconds since start.")
        .StaticProperty("unscaledDeltaTime", &Time::UnscaledDeltaTime,
                        "Seconds since the last frame, unscaled.")
        .StaticProperty("fixedTime", &Time::FixedTime, "Time of the latest fixed step.")
        .StaticProperty("fixedDeltaTime", &Time::FixedDeltaTime, &Time::SetFixedDeltaTime,
                        "Seconds per fixed step.")
        .StaticProperty("timeScale", &Time::TimeScale, &Time::SetTimeScale,
                        "Speed of scaled time (1: normal).")
        .StaticProperty("frameCount", &Time::FrameCount, "Frames since start.")
        .StaticProperty("realtimeSinceStartup", &Time::RealtimeSinceStartup, "Real seconds since start.")
        .StaticProperty("timeSinceLevelLoad", &Time::TimeSinceLevelLoad, "Seconds since the scene loaded.")
        .StaticProperty("maximumDeltaTime", &Time::MaximumDeltaTime, &Time::SetMaximumDeltaTime,
                        "Longest frame time counted.");

    // Of these properties targetFrameRate and runInBackground can be written; the others have a
    // getter only. Quit is registered once without arguments and once with an exit code, each
    // through a lambda that fixes the argument count.
    Bind<Application>("Engine.Application")
        .Summary("The running application: paths, platform, frame rate, quitting.")
        .StaticProperty("dataPath", &Application::DataPath, "Folder of the application's data.")
        .StaticProperty("persistentDataPath", &Application::DataPath, "Folder for data kept between runs.")
        .StaticProperty("streamingAssetsPath", &Application::StreamingAssetsPath,
                        "Folder of the streaming assets.")
        .StaticProperty("temporaryCachePath", &Application::TemporaryCachePath, "Folder for temporary files.")
        .StaticProperty("version", &Application::Version, "The application version.")
        .StaticProperty("productName", &Application::ProductName, "The product name.")
        .StaticProperty("identifier", &Application::Identifier, "The application identifier.")
        .StaticProperty("platform", &Application::Platform, "The platform it runs on.")
        .StaticProperty("isPlaying", &Application::IsPlaying, "Whether the player is running.")
        .StaticProperty("isMobilePlatform", &Application::IsMobilePlatform,
                        "Whether it runs on a mobile platform.")
        .StaticProperty("targetFrameRate", &Application::TargetFrameRate, &Application::SetTargetFrameRate,
                        "Frame rate the player aims for.")
        .StaticProperty("runInBackground", &Application::RunInBackground, &Application::SetRunInBackground,
                        "Whether it keeps running when not focused.")
        .Static(
            "OpenURL", [](const std::string& url) { Application::OpenURL(url); }, "url",
            "Opens a URL with the system's handler.")
        .Static(
            "Quit", [] { Application::Quit(); }, "Quits the application, with an exit code if given.")
        .Static(
            "Quit", [](int code) { Application::Quit(code); }, "code", "");

    // width, height and fullScreen have getters only; a script asks for another size through
    // SetResolution, which takes both dimensions together. sleepTimeout is the one property here
    // with a setter. Pixels divided by dpi give inches: 1080 pixels at 540 dpi are 2 inches.
    Bind<Screen>("Engine.Screen")
        .Summary("The screen: size, density, resolution.")
        .StaticProperty("width", &Screen::Width, "Width in pixels.")
        .StaticProperty("height", &Screen::Height, "Height in pixels.")
        .StaticProperty("dpi", &Screen::Dpi, "Screen density in dots per inch.")
        .StaticProperty("sleepTimeout", &Screen::GetSleepTimeout, &Screen::SetSleepTimeout,
                        "Seconds before the screen dims (-1: never).")
        .StaticProperty("fullScreen", &Screen::FullScreen, "Whether it runs full screen.")
        .Static(
            "SetResolution", [](int w, int h) { Screen::SetResolution(w, h); }, "width, height",
            "Sets the resolution in pixels.");

    // Read-only facts about the device, with no setter on any of them. Memory is counted in
    // megabytes, so 4096 means 4 gigabytes.
    Bind<SystemInfo>("Engine.SystemInfo")
        .Summary("The device.")
        .StaticProperty("deviceModel", &SystemInfo::DeviceModel, "Device model.")
        .StaticProperty("deviceName", &SystemInfo::DeviceName, "Device name.")
        .StaticProperty("deviceUniqueIdentifier", &SystemInfo::DeviceUniqueIdentifier,
                        "An identifier unique to the device.")
        .StaticProperty("operatingSystem", &SystemInfo::OperatingSystem, "Operating system and version.")
        .StaticProperty("systemMemorySize", &SystemInfo::SystemMemorySize, "Memory in megabytes.");

    // Each type of value has a getter with and without a default. Without one, a missing key and a
    // stored 0 look alike, so use HasKey or a telling default: when level was never stored, GetInt
    // of level gives 0, and with a default of 1 it gives 1. There are setters for integers,
    // numbers and strings only, so a flag has to be stored as one of these, for instance 0 or 1.
    // Save is a separate call that a script makes after its changes.
    Bind<PlayerPrefs>("Engine.PlayerPrefs")
        .Summary("Small values kept between runs.")
        .Static(
            "SetInt", [](const std::string& k, int v) { PlayerPrefs::SetInt(k, v); }, "key, value",
            "Stores an integer.")
        .Static(
            "GetInt", [](const std::string& k) { return PlayerPrefs::GetInt(k); }, "key",
            "A stored integer, or the default (0 if not given).")
        .Static(
            "GetInt", [](const std::string& k, int d) { return PlayerPrefs::GetInt(k, d); },
            "key, defaultValue", "")
        .Static(
            "SetFloat", [](const std::string& k, float v) { PlayerPrefs::SetFloat(k, v); }, "key, value",
            "Stores a number.")
        .Static(
            "GetFloat", [](const std::string& k) { return PlayerPrefs::GetFloat(k); }, "key",
            "A stored number, or the default (0 if not given).")
        .Static(
            "GetFloat", [](const std::string& k, float d) { return PlayerPrefs::GetFloat(k, d); },
            "key, defaultValue", "")
        .Static(
            "SetString", [](const std::string& k, const std::string& v) { PlayerPrefs::SetString(k, v); },
            "key, value", "Stores a string.")
        .Static(
            "GetString", [](const std::string& k) { return PlayerPrefs::GetString(k); }, "key",
            "A stored string, or the default (\"\" if not given).")
        .Static(
            "GetString",
            [](const std::string& k, const std::string& d) { return PlayerPrefs::GetString(k, d); },
            "key, defaultValue", "")
        .Static(
            "HasKey", [](const std::string& k) { return PlayerPrefs::HasKey(k); }, "key",
            "Whether the key is stored.")
        .Static(
            "DeleteKey", [](const std::string& k) { PlayerPrefs::DeleteKey(k); }, "key", "Deletes a key.")
        .Static("DeleteAll", &PlayerPrefs::DeleteAll, "Deletes every key.")
        .Static("Save", &PlayerPrefs::Save, "Writes the stored values to disk.");

    // Each function takes one string and differs only in the severity it logs at. Other values are
    // best turned into text first: tostring on a Vector2 of 1 and 2 runs its __tostring metamethod
    // and gives (1, 2).
    Bind<Console>("Engine.Console")
        .Summary("The engine log.")
        .Static(
            "Log", [](const std::string& m) { Console::Log(m); }, "message", "Writes a line to the log.")
        .Static(
            "LogWarning", [](const std::string& m) { Console::LogWarning(m); }, "message",
            "Writes a warning to the log.")
        .Static(
            "LogError", [](const std::string& m) { Console::LogError(m); }, "message",
            "Writes an error to the log.");
}

}  // namespace

// The entry point for all bindings in this file; the helpers above sit in an unnamed namespace and
// cannot be called from elsewhere. A new group of types has to be called from here, directly or
// through one of the three steps, or scripts will not see it.
void BindEngine() {
    // The value types refer to none of the types bound later, while later bindings do use them:
    // Transform.Translate and Rotate take a Vector3.
    BindValues();
    // Binds the scene classes, from Object down to Transform.
    BindObjects();
    // Also brings in the input types through BindInput, which is why that function is not called
    // here.
    BindPlatform();
}

}  // namespace Framework::Lua::Bindings
