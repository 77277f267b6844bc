/*
 * Turns object trees into JSON text and back, and copies live trees, driven by a registry of
 * component types and their field descriptions. Reading and cloning work in two passes: objects
 * and components are created and recorded first, by id or by original, and fields are filled
 * afterwards, so a reference can point anywhere in the tree. Writing numbers the whole tree first
 * for the same reason. Instantiate refreshes activation last, once the copy is filled and
 * parented; a prefab keeps its tree in its own world without that step. The registry and the asset
 * resolver are process-wide, each behind its own mutex.
 */
#include "engine/core/Serialization.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/Console.h"
#include "engine/core/detail/Internal.h"

namespace Engine {

using detail::Lifecycle;

// ---------------------------------------------------------------- float codecs

namespace detail {
// Accepts an array of exactly n numbers. A failure part way leaves the earlier elements already
// written to out, so the codecs read into a scratch array and assign their result only on success.
bool ReadFloats(const JsonValue& v, float* out, int n) {
    if (!v.IsArray() || static_cast<int>(v.Size()) != n) return false;
    for (int i = 0; i < n; ++i) {
        const auto& e = v[static_cast<rapidjson::SizeType>(i)];
        // The range test has to come before the cast below, because converting a double outside
        // float's range is undefined behaviour.
        if (!e.IsNumber() || !FitsFloat(e.GetDouble())) return false;
        out[i] = static_cast<float>(e.GetDouble());
    }
    return true;
}
// Goes through the shortest text that still identifies the float, so the JSON shows the number as
// a person would type it: 0.1f becomes "0.1" and then the double 0.1, where a direct cast would
// print as 0.10000000149011612.
double FloatForJson(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    // Falls back to the plain cast, which keeps the value but may print more digits.
    if (r.ec != std::errc()) return static_cast<double>(f);
    *r.ptr = 0;
    return std::strtod(buf, nullptr);
}
JsonValue WriteFloats(const float* in, int n, JsonAllocator& a) {
    JsonValue arr(rapidjson::kArrayType);
    for (int i = 0; i < n; ++i)
        arr.PushBack(JsonValue(FloatForJson(in[i])), a);
    return arr;
}
}  // namespace detail

bool FieldCodec<Vector2>::Read(const JsonValue& v, Vector2& out, ReadContext&) {
    float f[2];
    if (!detail::ReadFloats(v, f, 2)) return false;
    out = {f[0], f[1]};
    return true;
}
JsonValue FieldCodec<Vector2>::Write(const Vector2& v, WriteContext& c) {
    float f[2] = {v.x, v.y};
    return detail::WriteFloats(f, 2, c.Allocator());
}
bool FieldCodec<Vector3>::Read(const JsonValue& v, Vector3& out, ReadContext&) {
    float f[3];
    if (v.IsArray() && v.Size() == 2) {  // a 2D point is a 3D point with z = 0
        if (!detail::ReadFloats(v, f, 2)) return false;
        out = {f[0], f[1], 0};
        return true;
    }
    if (!detail::ReadFloats(v, f, 3)) return false;
    out = {f[0], f[1], f[2]};
    return true;
}
JsonValue FieldCodec<Vector3>::Write(const Vector3& v, WriteContext& c) {
    float f[3] = {v.x, v.y, v.z};
    return detail::WriteFloats(f, 3, c.Allocator());
}
bool FieldCodec<Vector4>::Read(const JsonValue& v, Vector4& out, ReadContext&) {
    float f[4];
    if (!detail::ReadFloats(v, f, 4)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}
JsonValue FieldCodec<Vector4>::Write(const Vector4& v, WriteContext& c) {
    float f[4] = {v.x, v.y, v.z, v.w};
    return detail::WriteFloats(f, 4, c.Allocator());
}
// Takes two shapes: an object with "euler" holding three angles, or an array in x, y, z, w order.
// An object without "euler" fails in ReadFloats, since it is not an array.
bool FieldCodec<Quaternion>::Read(const JsonValue& v, Quaternion& out, ReadContext&) {
    float f[4];
    if (v.IsObject() && v.HasMember("euler")) {
        if (!detail::ReadFloats(v["euler"], f, 3)) return false;
        out = Quaternion::Euler(f[0], f[1], f[2]);
        return true;
    }
    if (!detail::ReadFloats(v, f, 4)) return false;
    // Hand-written components are rarely of exact unit length, so they are normalized here; 0, 0,
    // 0, 2 becomes 0, 0, 0, 1.
    out = Quaternion{f[0], f[1], f[2], f[3]}.Normalized();
    return true;
}
JsonValue FieldCodec<Quaternion>::Write(const Quaternion& v, WriteContext& c) {
    float f[4] = {v.x, v.y, v.z, v.w};
    return detail::WriteFloats(f, 4, c.Allocator());
}
// Takes an HTML colour string, three numbers or four. With three the alpha is 1, so a colour given
// without alpha is opaque.
bool FieldCodec<Color>::Read(const JsonValue& v, Color& out, ReadContext&) {
    if (v.IsString()) return Color::TryParseHtml(v.GetString(), out);
    float f[4];
    if (v.IsArray() && v.Size() == 3) {
        if (!detail::ReadFloats(v, f, 3)) return false;
        out = {f[0], f[1], f[2], 1.0f};
        return true;
    }
    if (!detail::ReadFloats(v, f, 4)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}
JsonValue FieldCodec<Color>::Write(const Color& v, WriteContext& c) {
    float f[4] = {v.r, v.g, v.b, v.a};
    return detail::WriteFloats(f, 4, c.Allocator());
}
bool FieldCodec<Rect>::Read(const JsonValue& v, Rect& out, ReadContext&) {
    float f[4];
    if (!detail::ReadFloats(v, f, 4)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}
JsonValue FieldCodec<Rect>::Write(const Rect& v, WriteContext& c) {
    float f[4] = {v.x, v.y, v.width, v.height};
    return detail::WriteFloats(f, 4, c.Allocator());
}

// ---------------------------------------------------------------- registry

namespace {
// Two indexes over the same shared entries, by name for templates and by C++ type for live
// components. The mutex guards both maps, and std::less<> lets a string_view be looked up without
// building a string.
struct RegistryData {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ComponentRegistry::Entry>, std::less<>> byName;
    std::map<std::type_index, std::shared_ptr<ComponentRegistry::Entry>> byType;
};

RegistryData& Registry();

// Runs inside Registry()'s call_once and therefore gets the data as a parameter: calling
// Registry() or Add() from here would enter the same call_once again. It needs no lock, because
// other callers wait until it has finished.
void RegisterBuiltins(RegistryData& r) {
    auto e = std::make_shared<ComponentRegistry::Entry>();
    e->name = "Transform";
    e->type = std::type_index(typeid(Transform));
    e->create = [] { return std::unique_ptr<Component>(new Transform()); };
    e->isTransform = true;
    e->fields.push_back(Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition));
    e->fields.push_back(Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation));
    e->fields.push_back(Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale));
    // Read-only alias: rotation given as Euler angles in degrees.
    FieldInfo euler =
        Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles);
    // Without a writer and a cloner this entry takes part in reading only. localRotation already
    // carries the rotation when writing and cloning, so it is not stored or copied twice.
    euler.write = nullptr;
    euler.clone = nullptr;
    e->fields.push_back(std::move(euler));
    r.byName[e->name] = e;
    r.byType[e->type] = e;
}

// Built on first use, so a registration that runs during static initialization in another source
// file finds the maps and the built-in Transform entry ready.
RegistryData& Registry() {
    static RegistryData r;
    static std::once_flag once;
    std::call_once(once, [] { RegisterBuiltins(r); });
    return r;
}
}  // namespace

// The last registration of a name wins. When it brings a different type, the old type's index
// entry is removed as well, so looking up that type no longer finds an entry whose name now means
// something else.
void ComponentRegistry::Add(Entry entry) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    auto e = std::make_shared<Entry>(std::move(entry));
    if (auto old = r.byName.find(e->name); old != r.byName.end() && old->second->type != e->type)
        r.byType.erase(old->second->type);
    r.byName[e->name] = e;
    r.byType[e->type] = e;
}

// Returns null for an unknown name. The pointer is not owning: it is good only while the registry
// holds that entry, and a later Add under the same name can replace it.
const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view typeName) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(typeName);
    return it == r.byName.end() ? nullptr : it->second.get();
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::type_index type) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second.get();
}

// Lists the fields of the bases first, in their declared order, then the entry's own; a base name
// that is not registered is skipped. Find locks the registry mutex for each base, so this must not
// be called while that mutex is held.
std::vector<const FieldInfo*> ComponentRegistry::AllFields(const Entry& entry) {
    std::vector<const FieldInfo*> out;
    std::vector<const Entry*> visiting;
    std::function<void(const Entry&)> add = [&](const Entry& e) {
        // Entries stay in the list after their visit, which ends cycles and also keeps a shared
        // base from being listed twice. If A has bases B and C, and both have base D, the order is
        // D, B, C, A.
        if (std::find(visiting.begin(), visiting.end(), &e) != visiting.end()) return;
        visiting.push_back(&e);
        for (const auto& b : e.bases)
            if (const Entry* be = Find(b)) add(*be);
        for (const auto& f : e.fields)
            out.push_back(&f);
    };
    add(entry);
    return out;
}

// Returns null both for an unknown name and for a type registered without a factory.
std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    const Entry* e = Find(typeName);
    if (!e || !e->create) return nullptr;
    return e->create();
}

std::vector<std::string> ComponentRegistry::TypeNames() {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    for (const auto& kv : r.byName)
        out.push_back(kv.first);
    return out;
}

// ---------------------------------------------------------------- asset resolver

namespace {
std::mutex g_resolverMutex;
AssetResolver g_resolver;
}  // namespace

void Serialization::SetAssetResolver(AssetResolver resolver) {
    std::lock_guard lock(g_resolverMutex);
    g_resolver = std::move(resolver);
}
// Hands out a copy, so the resolver is called after the lock is released. A resolver that loads
// another template comes back through here and would deadlock if the mutex were still held.
AssetResolver Serialization::GetAssetResolver() {
    std::lock_guard lock(g_resolverMutex);
    return g_resolver;
}

// ---------------------------------------------------------------- cloning

namespace {
// Redirects references while fields are cloned: an object inside the copied tree maps to its copy,
// and one outside it is returned unchanged, so the copy shares it with the original. Null comes
// back as null. The context only refers to the map, which must outlive it.
class MapCloneContext final : public CloneContext {
public:
    explicit MapCloneContext(const std::unordered_map<const Object*, Object*>& m) : _map(m) {}
    Object* Map(Object* original) const override {
        auto it = _map.find(original);
        return it == _map.end() ? original : it->second;
    }

private:
    const std::unordered_map<const Object*, Object*>& _map;
};

std::string TypeLabel(const Component& c) {
    if (const auto* e = ComponentRegistry::Find(c)) return e->name;
    return detail::TypeNameOf(typeid(c));
}
}  // namespace

// Builds the copy in the given world without refreshing its activation; that is left to the
// caller. A null original gives null. mapOut, when given, receives the map from each original to
// its copy.
GameObject* Serialization::CloneTree(const GameObject* original, detail::World& world,
                                     std::unordered_map<const Object*, Object*>* mapOut) {
    if (!original) return nullptr;
    std::unordered_map<const Object*, Object*> map;
    struct Pair {
        Component* copy;
        const Component* original;
        const ComponentRegistry::Entry* entry;
    };
    std::vector<Pair> pairs;

    // Copies one node and then its children, parents before children. It records every pair but
    // clones no fields yet, because a field may refer to a node that has not been copied at this
    // point.
    std::function<GameObject*(const GameObject*, Transform*)> copyNode =
        [&](const GameObject* src, Transform* parent) -> GameObject* {
        const Transform* st = src->GetTransform();
        const auto* tentry = ComponentRegistry::Find(*st);
        std::unique_ptr<Transform> t;
        if (tentry && tentry->create)
            t.reset(static_cast<Transform*>(tentry->create().release()));
        else {
            // Reached with a derived transform type that has no usable registration; the node is
            // still copied, with its local values, so the rest of the tree keeps its shape.
            if (typeid(*st) != typeid(Transform))
                Console::LogError("Instantiate: transform type " + detail::TypeNameOf(typeid(*st)) +
                                  " is not registered; the copy of \"" + src->Name() +
                                  "\" gets a plain Transform");
            t = std::make_unique<Transform>();
        }
        // Done apart from the field pass, because a transform without a registry entry is not
        // added to pairs and would otherwise lose its local values.
        Lifecycle::CopyLocal(t.get(), *st);
        Transform* nt = t.get();
        GameObject* dst = Lifecycle::CreateDetached(world, src->Name(), std::move(t));
        Lifecycle::SetActiveSilently(dst, src->ActiveSelf());
        dst->SetLayer(src->Layer());
        dst->SetTag(src->Tag());
        map[src] = dst;
        map[st] = nt;
        if (tentry) pairs.push_back({nt, st, tentry});
        if (parent) {
            // The new transform is taken out of the place CreateDetached gave it before it is
            // linked under its parent, so it is not listed in two places.
            Lifecycle::Unlink(nt);
            Lifecycle::Link(nt, parent);
        }
        for (const auto& c : src->Components()) {
            // The component list contains the transform too, and that one was created above
            // together with the object.
            if (c.get() == st) continue;
            if (Lifecycle::IsDestroying(c.get())) continue;
            const auto* entry = ComponentRegistry::Find(*c);
            if (!entry || !entry->create) {
                Console::LogError("Instantiate: component type " + detail::TypeNameOf(typeid(*c)) +
                                  " is not registered; it is missing from the copy of \"" + src->Name() +
                                  "\"");
                continue;
            }
            std::unique_ptr<Component> nc = entry->create();
            // The enabled flag is set before the component is attached. The unchecked cast of the
            // original holds because the entry was found by the original's own type, so both are
            // the same kind.
            if (auto* b = dynamic_cast<Behaviour*>(nc.get()))
                Lifecycle::SetEnabledSilently(b, static_cast<const Behaviour&>(*c).Enabled());
            Component* p = Lifecycle::AttachSilently(dst, std::move(nc));
            map[c.get()] = p;
            pairs.push_back({p, c.get(), entry});
        }
        for (Transform* child : st->Children())
            if (!Lifecycle::IsDestroying(child->GetGameObject())) copyNode(child->GetGameObject(), nt);
        return dst;
    };

    GameObject* root = copyNode(original, nullptr);
    MapCloneContext ctx(map);
    // The map is complete now, so each reference can be translated. Pairs are in creation order,
    // which fills a parent's fields before its children's and a transform's before those of the
    // other components on its object.
    for (auto& p : pairs)
        for (const FieldInfo* f : ComponentRegistry::AllFields(*p.entry))
            if (f->clone) f->clone(*p.copy, *p.original, ctx);
    // The map may be moved out only here, since ctx refers to it throughout the loop above.
    if (mapOut) *mapOut = std::move(map);
    return root;
}

namespace {
// Last step of every Instantiate: parents the copy if the parent is usable, then refreshes
// activation. Returns null when the copy did not survive its own activation.
GameObject* AttachCopy(GameObject* copy, Transform* parent) {
    if (parent) {
        if (!parent->GetGameObject()->IsInScene() || Lifecycle::IsDestroying(parent->GetGameObject())) {
            Console::LogError("Instantiate: the parent \"" + parent->Name() +
                              "\" is not a live scene object; the copy stays a root");
        } else {
            // Through SetParent, so the copy's transform and the parent hear of the move (a
            // rect transform places itself in its new parent's rectangle).
            copy->GetTransform()->SetParent(parent, false);
        }
    }
    // Activation can run behaviour code that destroys the copy. The handle is cleared in that
    // case, while the raw pointer would dangle.
    Ref<GameObject> alive(copy);
    Lifecycle::RefreshActivation(copy);
    return alive.Get();
}
}  // namespace

// Works for scene objects and prefab roots alike; the copy goes into the current scene either way.
// The name is set before activation, so code that runs then already sees "Ball(Clone)" for an
// original named "Ball".
GameObject* Object::Instantiate(const GameObject* original, Transform* parent) {
    if (!original) return nullptr;
    auto& scene = GameObject::CurrentScene();
    GameObject* copy = Serialization::CloneTree(original, scene);
    copy->SetName(original->Name() + "(Clone)");
    return AttachCopy(copy, parent);
}

GameObject* Object::Instantiate(const Prefab& prefab, Transform* parent) {
    if (!prefab.Root()) return nullptr;
    return Instantiate(prefab.Root(), parent);
}

GameObject* Object::Instantiate(const std::shared_ptr<Prefab>& prefab, Transform* parent) {
    if (!prefab) return nullptr;
    return Instantiate(*prefab, parent);
}

// Copies the whole object tree the component sits on and returns the counterpart of that one
// component. Null when the component has no object, was not copied, or is gone after activation.
Component* Object::InstantiateComponent(const Component* original, Transform* parent) {
    if (!original || !original->GetGameObject()) return nullptr;
    auto& scene = GameObject::CurrentScene();
    std::unordered_map<const Object*, Object*> map;
    GameObject* copy = Serialization::CloneTree(original->GetGameObject(), scene, &map);
    copy->SetName(original->GetGameObject()->Name() + "(Clone)");
    auto it = map.find(original);
    // Held by handle across AttachCopy, because activation can destroy this component even when
    // its object survives.
    Ref<Component> result(it == map.end() ? nullptr : static_cast<Component*>(it->second));
    if (!AttachCopy(copy, parent)) return nullptr;
    return result.Get();
}

// ---------------------------------------------------------------- reading

namespace {
// Limits the recursion of ReadNode. The root has depth 0 and depth 256 is still accepted.
constexpr int kMaxDepth = 256;

// State of one template load: the objects by id and the fields still to be applied. Problems come
// in three grades: Warn and Error log and let loading go on, while Fail throws SerializationError
// and ends the load.
class DocReadContext final : public ReadContext {
public:
    DocReadContext(std::string name, AssetResolver resolver)
        : _name(std::move(name)), _resolver(std::move(resolver)) {}
    Object* FindById(std::int64_t id) const override {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    // A missing resolver or one that throws a std::exception costs only this asset: the caller
    // gets null and the rest of the template still loads.
    std::shared_ptr<Object> ResolveAsset(const AssetRequest& request) override {
        if (!_resolver) {
            Warn("no asset resolver for \"" + request.path + "\"");
            return nullptr;
        }
        try {
            return _resolver(request);
        } catch (const std::exception& e) {
            Warn("asset \"" + request.path + "\" failed to resolve: " + e.what());
            return nullptr;
        }
    }
    void Warn(const std::string& message) override {
        Console::LogWarning("template " + Label() + ": " + message);
    }
    void Error(const std::string& message) { Console::LogError("template " + Label() + ": " + message); }
    [[noreturn]] void Fail(const std::string& message) {
        throw SerializationError("template " + Label() + ": " + message);
    }
    std::string Label() const { return _name.empty() ? std::string("(unnamed)") : "\"" + _name + "\""; }
    // Objects and components share one set of ids for the whole document, so a component may not
    // reuse the id of an object. The id is optional; a node without one cannot be found through
    // FindById.
    void AddId(const JsonValue& node, Object* obj) {
        if (!node.HasMember("id")) return;
        const auto& v = node["id"];
        if (!v.IsInt64()) Fail("\"id\" must be an integer");
        if (!ids.emplace(v.GetInt64(), obj).second) Fail("duplicate id " + std::to_string(v.GetInt64()));
    }

    std::unordered_map<std::int64_t, Object*> ids;
    // Fields put aside by ReadNode for ApplyFields. The pointer leads into the parsed document,
    // which has to stay alive and unchanged until they are applied.
    struct PendingFields {
        Component* component;
        const ComponentRegistry::Entry* entry;
        const JsonValue* fields;
        std::string where;
    };
    std::vector<PendingFields> pending;

private:
    std::string _name;
    AssetResolver _resolver;
};

// The default applies only when the key is absent; a value of another type fails the load. The
// explicit length keeps strings that contain a null character whole.
std::string GetString(DocReadContext& ctx, const JsonValue& node, const char* key, std::string def) {
    if (!node.HasMember(key)) return def;
    const auto& v = node[key];
    if (!v.IsString()) ctx.Fail(std::string("\"") + key + "\" must be a string");
    return std::string(v.GetString(), v.GetStringLength());
}

// Creates one object with its components and then its children, and leaves all fields pending. The
// path, such as "Root/Arm/Hand", serves messages only. Malformed structure fails the load, while
// an unknown component type is logged and skipped.
GameObject* ReadNode(DocReadContext& ctx, detail::World& world, const JsonValue& node, Transform* parent,
                     const std::string& parentPath, int depth) {
    if (depth > kMaxDepth) ctx.Fail("object tree deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!node.IsObject()) ctx.Fail("an object node must be a JSON object");
    std::string name = GetString(ctx, node, "name", "GameObject");
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;

    const JsonValue* components = nullptr;
    if (node.HasMember("components")) {
        components = &node["components"];
        if (!components->IsArray()) ctx.Fail("\"components\" of \"" + path + "\" must be an array");
    }
    // The transform entry (if any) decides the transform type.
    const JsonValue* transformNode = nullptr;
    const ComponentRegistry::Entry* transformEntry = nullptr;
    // A first pass over the components, needed because the object is created together with its
    // transform. It also checks that each one has a "type" string, which the second pass below
    // reads without testing again. Unknown types pass here and are reported there.
    if (components)
        for (const auto& c : components->GetArray()) {
            if (!c.IsObject() || !c.HasMember("type") || !c["type"].IsString())
                ctx.Fail("a component of \"" + path + "\" has no \"type\" string");
            const auto* e =
                ComponentRegistry::Find(std::string_view(c["type"].GetString(), c["type"].GetStringLength()));
            if (e && e->isTransform) {
                if (transformNode) ctx.Fail("\"" + path + "\" has more than one transform");
                transformNode = &c;
                transformEntry = e;
            }
        }
    std::unique_ptr<Transform> t;
    if (transformEntry && transformEntry->create)
        t.reset(static_cast<Transform*>(transformEntry->create().release()));
    else
        t = std::make_unique<Transform>();
    Transform* nt = t.get();
    GameObject* go = Lifecycle::CreateDetached(world, name, std::move(t));
    if (parent) {
        Lifecycle::Unlink(nt);
        Lifecycle::Link(nt, parent);
    }
    if (node.HasMember("active")) {
        if (!node["active"].IsBool()) ctx.Fail("\"active\" of \"" + path + "\" must be true or false");
        Lifecycle::SetActiveSilently(go, node["active"].GetBool());
    }
    if (node.HasMember("layer")) {
        if (!node["layer"].IsInt()) ctx.Fail("\"layer\" of \"" + path + "\" must be an integer");
        go->SetLayer(node["layer"].GetInt());
    }
    go->SetTag(GetString(ctx, node, "tag", "Untagged"));
    ctx.AddId(node, go);
    if (transformNode) {
        ctx.AddId(*transformNode, nt);
        if (transformNode->HasMember("fields"))
            ctx.pending.push_back({nt, transformEntry, &(*transformNode)["fields"], path});
    }

    if (components)
        for (const auto& c : components->GetArray()) {
            // Compares addresses: both loops walk the same array, so the entry used for the
            // transform is recognised without looking at its type.
            if (&c == transformNode) continue;
            std::string_view type(c["type"].GetString(), c["type"].GetStringLength());
            const auto* entry = ComponentRegistry::Find(type);
            if (!entry) {
                ctx.Error("unknown component type \"" + std::string(type) + "\" on \"" + path +
                          "\"; skipped");
                continue;
            }
            if (entry->isTransform) continue;
            if (!entry->create) {
                ctx.Error("component type \"" + std::string(type) + "\" on \"" + path +
                          "\" cannot be created; skipped");
                continue;
            }
            std::unique_ptr<Component> comp = entry->create();
            // The value is checked for every component, but it takes effect only on a Behaviour.
            if (c.HasMember("enabled")) {
                if (!c["enabled"].IsBool())
                    ctx.Fail("\"enabled\" of a component of \"" + path + "\" must be true or false");
                if (auto* b = dynamic_cast<Behaviour*>(comp.get()))
                    Lifecycle::SetEnabledSilently(b, c["enabled"].GetBool());
            }
            Component* p = Lifecycle::AttachSilently(go, std::move(comp));
            ctx.AddId(c, p);
            if (c.HasMember("fields")) ctx.pending.push_back({p, entry, &c["fields"], path});
        }

    if (node.HasMember("children")) {
        const auto& ch = node["children"];
        if (!ch.IsArray()) ctx.Fail("\"children\" of \"" + path + "\" must be an array");
        for (const auto& child : ch.GetArray())
            ReadNode(ctx, world, child, nt, path, depth + 1);
    }
    return go;
}

// Second pass of a load. Every id is known by now, so a field may refer to an object that appears
// later in the document. A field the template does not mention keeps the value its factory gave
// it.
void ApplyFields(DocReadContext& ctx) {
    for (auto& p : ctx.pending) {
        if (!p.fields->IsObject())
            ctx.Fail("\"fields\" of " + p.entry->name + " on \"" + p.where + "\" must be an object");
        auto all = ComponentRegistry::AllFields(*p.entry);
        for (const auto& m : p.fields->GetObject()) {
            std::string_view key(m.name.GetString(), m.name.GetStringLength());
            auto it =
                std::find_if(all.begin(), all.end(), [&](const FieldInfo* f) { return f->name == key; });
            // A registered field without a reader is reported the same way as an unknown one.
            if (it == all.end() || !(*it)->read) {
                ctx.Warn("unknown field \"" + std::string(key) + "\" of " + p.entry->name + " on \"" +
                         p.where + "\"");
                continue;
            }
            bool ok = false;
            // A reader that throws is reduced to a warning, so one bad value does not cost the
            // whole template.
            try {
                ok = (*it)->read(*p.component, m.value, ctx);
            } catch (const std::exception& e) {
                ctx.Warn("field \"" + std::string(key) + "\" of " + p.entry->name + " on \"" + p.where +
                         "\": " + e.what());
                continue;
            }
            if (!ok)
                ctx.Warn("field \"" + std::string(key) + "\" of " + p.entry->name + " on \"" + p.where +
                         "\" has a value of the wrong shape; left at its default");
        }
    }
}
}  // namespace

Prefab::Prefab() = default;
Prefab::~Prefab() = default;

// The resolver in the options takes precedence over the global one. Parse errors and structural
// errors throw SerializationError; the text may contain comments and trailing commas.
std::shared_ptr<Prefab> Prefab::FromJson(std::string_view json, const LoadOptions& options) {
    DocReadContext ctx(options.name, options.resolver ? options.resolver : Serialization::GetAssetResolver());
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(json.data(), json.size());
    if (doc.HasParseError())
        ctx.Fail("JSON error at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
                 rapidjson::GetParseError_En(doc.GetParseError()));
    // The prefab exists before its tree does, because its world receives the objects. If reading
    // throws, unwinding releases the half-built prefab.
    auto prefab = std::make_shared<Prefab>();
    prefab->SetName(options.name);
    prefab->_root = ReadNode(ctx, prefab->_world, doc, nullptr, "", 0);
    // Has to run while doc is in scope, since the pending fields point into it.
    ApplyFields(ctx);
    return prefab;
}

// The clone lands in the prefab's own world and keeps the original's name, without the "(Clone)"
// suffix that Instantiate adds. Null gives null.
std::shared_ptr<Prefab> Prefab::FromGameObject(const GameObject* original) {
    if (!original) return nullptr;
    auto prefab = std::make_shared<Prefab>();
    prefab->SetName(original->Name());
    prefab->_root = Serialization::CloneTree(original, prefab->_world);
    return prefab;
}

std::string Prefab::ToJson(bool pretty) const {
    return Serialization::ToJson(_root, pretty);
}

// ---------------------------------------------------------------- writing

namespace {
class DocWriteContext final : public WriteContext {
public:
    explicit DocWriteContext(JsonAllocator& a) : _a(a) {}
    // A reference that leaves the written tree has no id and is written as null with a warning.
    // obj must not be null, because the warning reads its name.
    std::optional<std::int64_t> IdOf(const Object* obj) const override {
        auto it = ids.find(obj);
        if (it == ids.end()) {
            Console::LogWarning("template writer: a reference to \"" + obj->Name() +
                                "\" points outside the written tree; written as null");
            return std::nullopt;
        }
        return it->second;
    }
    JsonAllocator& Allocator() override { return _a; }
    std::unordered_map<const Object*, std::int64_t> ids;

private:
    JsonAllocator& _a;
};

// Numbers an object, then its components, then its children. A root with a transform and one more
// component takes 1, 2 and 3, and its first child starts at 4. The whole tree is numbered before
// writing, so a reference to a later object already has its id.
void AssignIds(const GameObject* go, DocWriteContext& ctx, std::int64_t& next) {
    ctx.ids[go] = next++;
    for (const auto& c : go->Components())
        ctx.ids[c.get()] = next++;
    for (Transform* child : go->GetTransform()->Children())
        AssignIds(child->GetGameObject(), ctx, next);
}

// Copies the characters into the allocator, so the JSON value does not depend on the lifetime of
// s.
JsonValue Str(const std::string& s, JsonAllocator& a) {
    return JsonValue(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
}

// Builds the JSON of one object and, recursively, its children. AssignIds must have visited the
// same tree first, because ids.at throws for an object it does not know. Layer 0, the tag
// "Untagged" and an enabled behaviour are left out to keep the text short.
JsonValue WriteNode(const GameObject* go, DocWriteContext& ctx) {
    auto& a = ctx.Allocator();
    JsonValue node(rapidjson::kObjectType);
    node.AddMember("name", Str(go->Name(), a), a);
    node.AddMember("id", JsonValue(ctx.ids.at(go)), a);
    node.AddMember("active", JsonValue(go->ActiveSelf()), a);
    if (go->Layer() != 0) node.AddMember("layer", JsonValue(go->Layer()), a);
    if (go->Tag() != "Untagged") node.AddMember("tag", Str(go->Tag(), a), a);
    JsonValue comps(rapidjson::kArrayType);
    for (const auto& c : go->Components()) {
        const auto* entry = ComponentRegistry::Find(*c);
        if (!entry) {
            Console::LogWarning("template writer: component type " + TypeLabel(*c) + " on \"" + go->Name() +
                                "\" is not registered; not written");
            continue;
        }
        JsonValue cj(rapidjson::kObjectType);
        cj.AddMember("type", Str(entry->name, a), a);
        cj.AddMember("id", JsonValue(ctx.ids.at(c.get())), a);
        if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && !b->Enabled())
            cj.AddMember("enabled", false, a);
        JsonValue fields(rapidjson::kObjectType);
        // Fields without a writer, such as localEulerAngles, are passed over.
        for (const FieldInfo* f : ComponentRegistry::AllFields(*entry))
            if (f->write) fields.AddMember(Str(f->name, a), f->write(*c, ctx), a);
        cj.AddMember("fields", fields, a);
        comps.PushBack(cj, a);
    }
    node.AddMember("components", comps, a);
    const auto& children = go->GetTransform()->Children();
    if (!children.empty()) {
        JsonValue ch(rapidjson::kArrayType);
        for (Transform* t : children)
            ch.PushBack(WriteNode(t->GetGameObject(), ctx), a);
        node.AddMember("children", ch, a);
    }
    return node;
}
}  // namespace

// A null root gives the JSON text "null". Numbering starts again at 1 with each call, so ids are
// unique within one text but not between two.
std::string Serialization::ToJson(const GameObject* root, bool pretty) {
    if (!root) return "null";
    rapidjson::Document doc;
    // The document serves only as the owner of the memory: every value is allocated from it, so it
    // must outlive node.
    DocWriteContext ctx(doc.GetAllocator());
    std::int64_t next = 1;
    AssignIds(root, ctx, next);
    JsonValue node = WriteNode(root, ctx);
    rapidjson::StringBuffer buf;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.SetIndent(' ', 2);
        node.Accept(w);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        node.Accept(w);
    }
    return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace Engine
