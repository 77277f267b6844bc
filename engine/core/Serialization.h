#pragma once
// Templates (prefabs) as JSON, and the component-type registry shared by
// template loading and Object::Instantiate.
//
// Template document (one object tree):
//   {
//     "name": "Panel", "active": true, "layer": 5, "tag": "Untagged", "id": 1,
//     "components": [
//       { "type": "Transform", "fields": { "localPosition": [0, 10, 0] } },
//       { "type": "Spinner", "id": 2, "enabled": true,
//         "fields": { "speed": 2.5, "target": { "ref": 3 }, "icon": { "asset": "ui/icon.png" } } }
//     ],
//     "children": [ { "name": "Child", "id": 3 } ]
//   }
// Every key is optional except "type" of a component. "id" numbers objects and
// components inside the document; a field refers to one with {"ref": id}
// (null for none). A GameObject id used where a component is expected means the
// first component of that type on the object. {"asset": path, "type": hint}
// is resolved by the asset resolver. A "Transform" (or registered Transform
// subclass) entry sets the object's transform; without it the object gets a
// plain Transform. An unknown component type is logged (naming the type) and
// skipped; the object is still created. Unknown field names are logged as
// warnings.
//
// Registering a component type is one declaration inside the class:
//   class Spinner : public Engine::MonoBehaviour {
//   public:
//       float speed = 1;
//       Engine::Ref<Engine::GameObject> target;
//       EMBER_COMPONENT(Spinner, "Spinner", EMBER_FIELD(speed), EMBER_FIELD(target));
//   };
// (private members work too). Fields of a registered base class are included
// with EMBER_BASE(BaseType). A property with accessors:
//   Engine::Property("size", &T::Size, &T::SetSize).
// Field types: bool, integers, floats, enums, std::string, Vector2/3/4,
// Quaternion, Color, Rect, std::vector of any of these, Ref<GameObject>,
// Ref<SomeComponent>, std::shared_ptr<SomeAsset> (an Object that is neither a
// GameObject nor a Component). More types: specialise Engine::FieldCodec<T>.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

using JsonValue = rapidjson::Value;
using JsonAllocator = rapidjson::MemoryPoolAllocator<>;

class SerializationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AssetRequest {
    std::string path;
    std::string typeHint;        // the "type" of the reference, may be empty
    const std::type_info* type;  // the C++ type of the field
};
using AssetResolver = std::function<std::shared_ptr<Object>(const AssetRequest&)>;

// Passed to field readers while a document is loaded.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    // The object or component with that document id, or nullptr.
    virtual Object* FindById(std::int64_t id) const = 0;
    virtual std::shared_ptr<Object> ResolveAsset(const AssetRequest& request) = 0;
    virtual void Warn(const std::string& message) = 0;
};

// Passed to field writers.
class WriteContext {
public:
    virtual ~WriteContext() = default;
    // Document id of an object inside the written tree, or nullopt.
    virtual std::optional<std::int64_t> IdOf(const Object* obj) const = 0;
    virtual JsonAllocator& Allocator() = 0;
};

// Passed to field copiers during Instantiate.
class CloneContext {
public:
    virtual ~CloneContext() = default;
    // The copy of an object inside the copied tree, else the object itself.
    virtual Object* Map(Object* original) const = 0;
};

// How one field type reads, writes and copies. Read returns false (with a
// warning from the caller) when the JSON does not fit.
template <typename T, typename Enable = void>
struct FieldCodec;

// One serialised field of a component type, type-erased.
struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const JsonValue&, ReadContext&)> read;
    std::function<JsonValue(const Component&, WriteContext&)> write;
    std::function<void(Component&, const Component&, CloneContext&)> clone;
};

template <typename T, typename M>
FieldInfo Field(std::string name, M T::*member);
template <typename T, typename V>
FieldInfo Property(std::string name, V (T::*getter)() const, void (T::*setter)(V));

template <typename Base>
struct BaseFieldsTag {};
template <typename Base>
BaseFieldsTag<Base> BaseFields() {
    return {};
}

class ComponentRegistry {
public:
    struct Entry {
        std::string name;
        std::type_index type{typeid(void)};
        std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
        std::vector<FieldInfo> fields;                       // own fields only
        std::vector<std::type_index> bases;                  // registered bases (fields included)
        bool isTransform = false;
    };

    // Registers T under `typeName` with its fields (Field/Property/BaseFields
    // arguments). Registering the same name again replaces the entry. Returns
    // true so it can initialise a static.
    template <typename T, typename... Args>
    static bool Register(std::string typeName, Args&&... args);

    static const Entry* Find(std::string_view typeName);
    static const Entry* Find(std::type_index type);
    // Entry of the most derived registered type of `c`.
    static const Entry* Find(const Component& c) { return Find(std::type_index(typeid(c))); }
    // Own fields plus those of the bases, bases first.
    static std::vector<const FieldInfo*> AllFields(const Entry& entry);
    static std::unique_ptr<Component> Create(std::string_view typeName);
    static std::vector<std::string> TypeNames();

private:
    static void Add(Entry entry);
};

// A loaded template: an object tree held inactive outside the scene.
class Prefab : public Object {
public:
    struct LoadOptions {
        std::string name;        // for messages; also the prefab's Name
        AssetResolver resolver;  // empty: Serialization::GetAssetResolver()
    };
    Prefab();
    ~Prefab() override;

    GameObject* Root() const { return _root; }

    // Parses a template document. Throws SerializationError on malformed JSON or
    // structure (unknown component types and fields are only logged).
    static std::shared_ptr<Prefab> FromJson(std::string_view json, const LoadOptions& options = {});
    // A template made by copying a scene object tree.
    static std::shared_ptr<Prefab> FromGameObject(const GameObject* original);
    std::string ToJson(bool pretty = true) const;

    detail::World& TemplateWorld() { return _world; }

private:
    friend class Serialization;
    detail::World _world;
    GameObject* _root = nullptr;
};

class Serialization {
public:
    // The resolver used for asset references when a load names none.
    static void SetAssetResolver(AssetResolver resolver);
    static AssetResolver GetAssetResolver();

    // Writes an object tree as a template document. References to objects outside
    // the tree are written as null (with a warning).
    static std::string ToJson(const GameObject* root, bool pretty = true);

    // Deep copy of `original` into `world` (scene or template). Returns the copy's
    // root, detached and without lifecycle calls; Object::Instantiate attaches it.
    static GameObject* CloneTree(const GameObject* original, detail::World& world,
                                 std::unordered_map<const Object*, Object*>* mapOut = nullptr);
};

// ---------------------------------------------------------------- codecs

namespace detail {
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
// Whether a document number can be held by T (a float beyond the largest float
// would become infinity, which no document can hold).
template <typename T>
bool Fits(double d) {
    if constexpr (std::is_floating_point_v<T>)
        return std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max());
    else
        return d >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
               d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
}
inline bool FitsFloat(double d) {
    return Fits<float>(d);
}
bool ReadFloats(const JsonValue& v, float* out, int n);
// The double nearest to the shortest decimal form of `f`, so that 0.1f is written as 0.1.
double FloatForJson(float f);
JsonValue WriteFloats(const float* in, int n, JsonAllocator& a);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static bool Read(const JsonValue& v, bool& out, ReadContext&) {
        if (v.IsBool()) return out = v.GetBool(), true;
        if (v.IsNumber()) return out = v.GetDouble() != 0, true;
        return false;
    }
    static JsonValue Write(const bool& v, WriteContext&) { return JsonValue(v); }
    static void Clone(bool& d, const bool& s, CloneContext&) { d = s; }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const JsonValue& v, T& out, ReadContext&) {
        if constexpr (std::is_integral_v<T>) {
            if (v.IsInt64()) return out = static_cast<T>(v.GetInt64()), true;
            if (v.IsUint64()) return out = static_cast<T>(v.GetUint64()), true;
            if (v.IsDouble() && detail::Fits<T>(v.GetDouble()))
                return out = static_cast<T>(v.GetDouble()), true;
            if (v.IsBool()) return out = v.GetBool() ? 1 : 0, true;
        } else {
            if (v.IsNumber() && detail::Fits<T>(v.GetDouble()))
                return out = static_cast<T>(v.GetDouble()), true;
        }
        return false;
    }
    static JsonValue Write(const T& v, WriteContext&) {
        if constexpr (std::is_same_v<T, float>)
            return JsonValue(detail::FloatForJson(v));
        else if constexpr (std::is_floating_point_v<T>)
            return JsonValue(static_cast<double>(v));
        else if constexpr (std::is_signed_v<T>)
            return JsonValue(static_cast<std::int64_t>(v));
        else
            return JsonValue(static_cast<std::uint64_t>(v));
    }
    static void Clone(T& d, const T& s, CloneContext&) { d = s; }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static bool Read(const JsonValue& v, T& out, ReadContext& c) {
        U u{};
        if (!FieldCodec<U>::Read(v, u, c)) return false;
        out = static_cast<T>(u);
        return true;
    }
    static JsonValue Write(const T& v, WriteContext& c) { return FieldCodec<U>::Write(static_cast<U>(v), c); }
    static void Clone(T& d, const T& s, CloneContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const JsonValue& v, std::string& out, ReadContext&) {
        if (!v.IsString()) return false;
        out.assign(v.GetString(), v.GetStringLength());
        return true;
    }
    static JsonValue Write(const std::string& v, WriteContext& c) {
        return JsonValue(v.data(), static_cast<rapidjson::SizeType>(v.size()), c.Allocator());
    }
    static void Clone(std::string& d, const std::string& s, CloneContext&) { d = s; }
};

// Vectors, quaternions, colours and rects are arrays of numbers ([x, y, z] ...).
// Colours also read "#RRGGBB[AA]"; quaternions also read {"euler": [x, y, z]}.
#define EMBER_FLOAT_CODEC(Type)                                             \
    template <>                                                             \
    struct FieldCodec<Type> {                                               \
        static bool Read(const JsonValue& v, Type& out, ReadContext&);      \
        static JsonValue Write(const Type& v, WriteContext& c);             \
        static void Clone(Type& d, const Type& s, CloneContext&) { d = s; } \
    };
EMBER_FLOAT_CODEC(Vector2)
EMBER_FLOAT_CODEC(Vector3)
EMBER_FLOAT_CODEC(Vector4)
EMBER_FLOAT_CODEC(Quaternion)
EMBER_FLOAT_CODEC(Color)
EMBER_FLOAT_CODEC(Rect)
#undef EMBER_FLOAT_CODEC

template <typename T, typename A>
struct FieldCodec<std::vector<T, A>> {
    static bool Read(const JsonValue& v, std::vector<T, A>& out, ReadContext& c) {
        if (!v.IsArray()) return false;
        std::vector<T, A> tmp;
        tmp.reserve(v.Size());
        for (const auto& e : v.GetArray()) {
            T item{};
            if (!FieldCodec<T>::Read(e, item, c)) return false;
            tmp.push_back(std::move(item));
        }
        out = std::move(tmp);
        return true;
    }
    static JsonValue Write(const std::vector<T, A>& v, WriteContext& c) {
        JsonValue arr(rapidjson::kArrayType);
        for (const auto& e : v)
            arr.PushBack(FieldCodec<T>::Write(e, c), c.Allocator());
        return arr;
    }
    static void Clone(std::vector<T, A>& d, const std::vector<T, A>& s, CloneContext& c) {
        d.clear();
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            FieldCodec<T>::Clone(d[i], s[i], c);
    }
};

// References to objects and components inside the tree.
template <typename T>
struct FieldCodec<Ref<T>> {
    static bool Read(const JsonValue& v, Ref<T>& out, ReadContext& c) {
        if (v.IsNull()) return out.Reset(), true;
        if (!v.IsObject() || !v.HasMember("ref") || !v["ref"].IsInt64()) return false;
        Object* o = c.FindById(v["ref"].GetInt64());
        T* p = dynamic_cast<T*>(o);
        if constexpr (std::is_base_of_v<Component, T>) {
            if (!p)
                if (auto go = dynamic_cast<GameObject*>(o)) p = go->GetComponent<T>();
        } else if constexpr (std::is_same_v<T, GameObject>) {
            if (!p)
                if (auto comp = dynamic_cast<Component*>(o)) p = comp->GetGameObject();
        }
        if (!p) return false;
        out = Ref<T>(p);
        return true;
    }
    static JsonValue Write(const Ref<T>& v, WriteContext& c) {
        T* p = v.Get();
        if (!p) return JsonValue(rapidjson::kNullType);
        auto id = c.IdOf(p);
        if (!id) return JsonValue(rapidjson::kNullType);
        JsonValue o(rapidjson::kObjectType);
        o.AddMember("ref", JsonValue(static_cast<std::int64_t>(*id)), c.Allocator());
        return o;
    }
    static void Clone(Ref<T>& d, const Ref<T>& s, CloneContext& c) {
        T* p = s.Get();
        d = p ? Ref<T>(dynamic_cast<T*>(c.Map(p))) : Ref<T>();
    }
};

// Asset references: shared ownership, never remapped.
template <typename T>
struct FieldCodec<std::shared_ptr<T>,
                  std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_base_of_v<Component, T> &&
                                   !std::is_same_v<T, GameObject>>> {
    static bool Read(const JsonValue& v, std::shared_ptr<T>& out, ReadContext& c) {
        if (v.IsNull()) return out.reset(), true;
        const JsonValue* path = nullptr;
        std::string hint;
        if (v.IsString())
            path = &v;
        else if (v.IsObject() && v.HasMember("asset") && v["asset"].IsString()) {
            path = &v["asset"];
            if (v.HasMember("type") && v["type"].IsString()) hint = v["type"].GetString();
        }
        if (!path) return false;
        AssetRequest req{std::string(path->GetString(), path->GetStringLength()), hint, &typeid(T)};
        auto obj = c.ResolveAsset(req);
        out = std::dynamic_pointer_cast<T>(obj);
        if (!out) c.Warn("asset \"" + req.path + "\" could not be resolved as the field's type");
        return true;
    }
    static JsonValue Write(const std::shared_ptr<T>& v, WriteContext& c) {
        if (!v) return JsonValue(rapidjson::kNullType);
        JsonValue o(rapidjson::kObjectType);
        const std::string& n = v->Name();
        o.AddMember("asset", JsonValue(n.data(), static_cast<rapidjson::SizeType>(n.size()), c.Allocator()),
                    c.Allocator());
        return o;
    }
    static void Clone(std::shared_ptr<T>& d, const std::shared_ptr<T>& s, CloneContext&) { d = s; }
};

// ---------------------------------------------------------------- registration

template <typename T, typename M>
FieldInfo Field(std::string name, M T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [member](Component& c, const JsonValue& v, ReadContext& ctx) {
        return FieldCodec<M>::Read(v, static_cast<T&>(c).*member, ctx);
    };
    f.write = [member](const Component& c, WriteContext& ctx) {
        return FieldCodec<M>::Write(static_cast<const T&>(c).*member, ctx);
    };
    f.clone = [member](Component& d, const Component& s, CloneContext& ctx) {
        FieldCodec<M>::Clone(static_cast<T&>(d).*member, static_cast<const T&>(s).*member, ctx);
    };
    return f;
}

template <typename T, typename V>
FieldInfo Property(std::string name, V (T::*getter)() const, void (T::*setter)(V)) {
    using Value = std::decay_t<V>;
    FieldInfo f;
    f.name = std::move(name);
    f.read = [getter, setter](Component& c, const JsonValue& v, ReadContext& ctx) {
        Value value = (static_cast<const T&>(c).*getter)();
        if (!FieldCodec<Value>::Read(v, value, ctx)) return false;
        (static_cast<T&>(c).*setter)(value);
        return true;
    };
    f.write = [getter](const Component& c, WriteContext& ctx) {
        return FieldCodec<Value>::Write((static_cast<const T&>(c).*getter)(), ctx);
    };
    f.clone = [getter, setter](Component& d, const Component& s, CloneContext& ctx) {
        Value value{};
        FieldCodec<Value>::Clone(value, (static_cast<const T&>(s).*getter)(), ctx);
        (static_cast<T&>(d).*setter)(value);
    };
    return f;
}

namespace detail {
template <typename T>
void AddRegistrationArg(ComponentRegistry::Entry& e, FieldInfo f) {
    e.fields.push_back(std::move(f));
}
template <typename T, typename Base>
void AddRegistrationArg(ComponentRegistry::Entry& e, BaseFieldsTag<Base>) {
    static_assert(std::is_base_of_v<Base, T>, "BaseFields<B>() needs a base class of the registered type");
    e.bases.emplace_back(typeid(Base));
}
}  // namespace detail

template <typename T, typename... Args>
bool ComponentRegistry::Register(std::string typeName, Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
    Entry e;
    e.name = std::move(typeName);
    e.type = std::type_index(typeid(T));
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        e.create = [] { return std::unique_ptr<Component>(new T()); };
    e.isTransform = std::is_base_of_v<Transform, T>;
    (detail::AddRegistrationArg<T>(e, std::forward<Args>(args)), ...);
    Add(std::move(e));
    return true;
}

}  // namespace Engine

#define EMBER_COMPONENT(Type, TypeName, ...)    \
    using EmberSelf = Type;                     \
    static inline const bool _emberRegistered = \
        ::Engine::ComponentRegistry::Register<Type>(TypeName __VA_OPT__(, ) __VA_ARGS__)
#define EMBER_FIELD(member) ::Engine::Field(#member, &EmberSelf::member)
#define EMBER_BASE(BaseType) ::Engine::BaseFields<BaseType>()
