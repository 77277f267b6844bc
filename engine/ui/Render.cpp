/*
 * Three independent pieces live here. The sorting layers and object layer names share one
 * process-wide table, and the functions that touch it take its mutex. The camera functions convert
 * between world, viewport and screen coordinates, with z carried along as the depth in front of
 * the camera. The renderer functions manage material slots, replacing a shared material with a
 * private clone the first time a caller asks for one to modify.
 */
#include "engine/ui/Render.h"

#include <cmath>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

namespace Engine::UI {

namespace {
struct Layers {
    std::mutex m;
    std::vector<std::pair<int, std::string>> sorting{{0, "Default"}, {1, "UI"}};  // in drawing order
    // Ids 0 and 1 are taken by the built-in layers.
    int nextId = 2;
    // There are 32 slots because GetMask gives each layer one bit of an int.
    std::string objectLayers[32] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
};
// Built on first use, so it also works for callers that run during static initialisation.
Layers& L() {
    static Layers l;
    return l;
}
}  // namespace

// An unknown name yields 0, which is also the id of "Default", so the result does not show whether
// the name exists.
int SortingLayer::NameToID(std::string_view name) {
    std::lock_guard lock(L().m);
    for (auto& [id, n] : L().sorting)
        if (n == name) return id;
    return 0;
}
std::string SortingLayer::IDToName(int id) {
    std::lock_guard lock(L().m);
    for (auto& [i, n] : L().sorting)
        if (i == id) return n;
    return "";
}
// The position in the list is the drawing order; compare these values, not ids, to decide what is
// drawn on top.
int SortingLayer::GetLayerValueFromID(int id) {
    std::lock_guard lock(L().m);
    for (std::size_t i = 0; i < L().sorting.size(); ++i)
        if (L().sorting[i].first == id) return static_cast<int>(i);
    return 0;
}
// The two calls lock one after the other. Holding the mutex here as well would deadlock, as
// std::mutex is not recursive.
int SortingLayer::GetLayerValueFromName(std::string_view name) {
    return GetLayerValueFromID(NameToID(name));
}
// Adding an existing name returns its id. A new layer goes to the end and so draws last; search
// and insert share one lock, so two threads cannot add the same name twice.
int SortingLayer::Add(std::string name) {
    std::lock_guard lock(L().m);
    for (auto& [id, n] : L().sorting)
        if (n == name) return id;
    int id = L().nextId++;
    L().sorting.emplace_back(id, std::move(name));
    return id;
}
bool SortingLayer::IsValid(int id) {
    std::lock_guard lock(L().m);
    for (auto& [i, n] : L().sorting)
        if (i == id) return true;
    return false;
}

int LayerMask::NameToLayer(std::string_view name) {
    std::lock_guard lock(L().m);
    // Slots without a name hold empty strings, so an empty query would otherwise match one of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (L().objectLayers[i] == name) return i;
    return -1;
}
std::string LayerMask::LayerToName(int layer) {
    std::lock_guard lock(L().m);
    return layer >= 0 && layer < 32 ? L().objectLayers[layer] : std::string();
}
// Unknown names are skipped. "Water" and "UI" are layers 4 and 5 by default, giving 16 | 32 = 48.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1 << l;
    return mask;
}
void LayerMask::SetLayerName(int layer, std::string name) {
    std::lock_guard lock(L().m);
    if (layer >= 0 && layer < 32) L().objectLayers[layer] = std::move(name);
}

// ---------------------------------------------------------------- camera

int Camera::PixelWidth() const {
    return Screen::Width();
}
int Camera::PixelHeight() const {
    return Screen::Height();
}
Rect Camera::PixelRect() const {
    return {0, 0, static_cast<float>(PixelWidth()), static_cast<float>(PixelHeight())};
}
float Camera::Aspect() const {
    // A height of 0 gives an aspect of 1 instead of a division by zero.
    return PixelHeight() > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()) : 1.0f;
}

// orthographicSize is half the view height, so size 5 on 1000 pixels is 0.01 units per pixel at
// any distance. In perspective the result grows with distance.
float Camera::WorldPerPixel(float distance) const {
    float h = static_cast<float>(std::max(1, PixelHeight()));
    if (orthographic) return 2 * orthographicSize / h;
    return 2 * distance * std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad) / h;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform* t = GetTransform();
    // Brings the point into the camera's axes, undoing position and rotation but not scale.
    Vector3 l = Quaternion::Inverse(t->Rotation()) * (world - t->Position());
    float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad) * l.z;
    float halfW = halfH * Aspect();
    // In perspective a point at depth 0 has no projection, so the centre is returned instead of
    // dividing by zero.
    if (halfH == 0 || halfW == 0) return {0.5f, 0.5f, l.z};
    return {l.x / halfW * 0.5f + 0.5f, l.y / halfH * 0.5f + 0.5f, l.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

// Pixels are first mapped to -1..1, so x = 480 of 1920 becomes -0.5, then scaled by the half
// extents at depth screen.z. In perspective a depth of 0 gives the camera's own position for every
// pixel.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Transform* t = GetTransform();
    float vx = screen.x / static_cast<float>(std::max(1, PixelWidth())) * 2 - 1;
    float vy = screen.y / static_cast<float>(std::max(1, PixelHeight())) * 2 - 1;
    float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad) * screen.z;
    float halfW = halfH * Aspect();
    Vector3 l{vx * halfW, vy * halfH, screen.z};
    return t->Position() + t->Rotation() * l;
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    const Transform* t = GetTransform();
    Ray r;
    if (orthographic) {
        // Orthographic rays are parallel, so the pixel shifts the origin and not the direction.
        r.origin = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
        r.direction = t->Forward();
    } else {
        r.origin = t->Position();
        // Depth 1 is arbitrary: any positive depth gives the same direction once normalised.
        Vector3 p = ScreenToWorldPoint({screen.x, screen.y, 1});
        r.direction = (p - r.origin).Normalized();
    }
    return r;
}

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out;
    for (Camera* c : GameObject::FindObjectsOfType<Camera>())
        if (c->Enabled()) out.push_back(c);
    return out;
}

// Searches the enabled cameras afresh on each call and returns null if none has the tag.
Camera* Camera::Main() {
    for (Camera* c : AllCameras())
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}

// ---------------------------------------------------------------- renderer

std::shared_ptr<Material> Renderer::SharedMaterial() const {
    return _sharedMaterials.empty() ? nullptr : _sharedMaterials.front();
}
void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (_sharedMaterials.empty())
        _sharedMaterials.push_back(std::move(m));
    else
        _sharedMaterials.front() = std::move(m);
    // The new material is shared again, so the next GetMaterial has to clone it before handing it
    // out.
    if (!_instanced.empty()) _instanced.front() = false;
}
void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
    _sharedMaterials = std::move(m);
    _instanced.clear();
}
// The clone takes over the slot, so SharedMaterial returns it from then on, and later calls return
// the same one.
std::shared_ptr<Material> Renderer::GetMaterial() {
    if (_sharedMaterials.empty()) _sharedMaterials.push_back(std::make_shared<Material>());
    if (_instanced.size() < _sharedMaterials.size()) _instanced.resize(_sharedMaterials.size(), false);
    if (!_instanced.front()) {
        auto& m = _sharedMaterials.front();
        m = m ? m->Clone() : std::make_shared<Material>();
        _instanced.front() = true;
    }
    return _sharedMaterials.front();
}
// Clones slot by slot, skipping those already cloned. Unlike GetMaterial, it adds no default
// material to an empty list.
std::vector<std::shared_ptr<Material>> Renderer::GetMaterials() {
    if (_instanced.size() < _sharedMaterials.size()) _instanced.resize(_sharedMaterials.size(), false);
    for (std::size_t i = 0; i < _sharedMaterials.size(); ++i)
        if (!_instanced[i]) {
            auto& m = _sharedMaterials[i];
            m = m ? m->Clone() : std::make_shared<Material>();
            _instanced[i] = true;
        }
    return _sharedMaterials;
}

}  // namespace Engine::UI
