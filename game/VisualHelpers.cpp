/*
 * Drives small visual effects: playback speeds, pooled click effects, renderers shown while a
 * camera collider touches them, a parabolic flight, material fades, aspect scaling and guide
 * geometry. The groups do not call each other. Three keep state to undo or reuse their work:
 * ClickEffemtCtl moves effects between a playing and an idle list, ClipObj holds the actions that
 * show again what it hid, and the fade class records material values to return to.
 */
#include "game/VisualHelpers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/fx/Animator.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/Global.h"
#include "framework/ui/UIManager.h"

using namespace Engine;

// ---------------------------------------------------------------- speed knobs

void ChrSpeed::Update() {
    if (auto* a = GetComponent<Animator>()) a->SetSpeed(mySpeed);
}

void PTspeed::Update() {
    if (auto* p = GetComponent<ParticleSystem>()) p->SetSimulationSpeed(mSpeed);
}

void Playspeed::Update() {
    // A negative value becomes 0, which stops scaled time. The scale is global: with several of
    // these active, the last Update of the frame decides.
    Time::SetTimeScale(mySpeed < 0 ? 0 : mySpeed);
}

void fly::Update() {
    // A fixed step per Update, not scaled by frame time: 60 updates move it 24 units.
    GetTransform()->Translate({0, 0, -0.4f});
}

void SceneObjectRender::Awake() {
    UI::Visibility::EnsureHooked();
}

void SceneObjectRender::OnBecameVisible() {
    GetGameObject()->SetActive(false);
}

void SceneObjectRender::OnBecameInvisible() {
    GetGameObject()->SetActive(true);
}

void NewBehaviourScript::Start() {
    if (!obj) return;
    for (int i = 0; i < NO; ++i) {
        // The range slides by one unit per copy: with MinRange 0 and MaxRange 5, copy 3 draws x
        // and z from 3 to 8. The swap matters because uniform_real_distribution requires its lower
        // bound not to exceed the upper.
        float lo = MinRange + static_cast<float>(i), hi = MaxRange + static_cast<float>(i);
        if (hi < lo) std::swap(lo, hi);
        std::uniform_real_distribution<float> range(lo, hi);
        float x = range(_random);
        float z = range(_random);
        GameObject* copy = Object::Instantiate(obj.Get());
        if (!copy) continue;
        copy->GetTransform()->SetPosition({x, 0, z});
        copy->GetTransform()->SetRotation(Quaternion::Identity());
        copy->GetTransform()->SetLocalEulerAngles({-90, 0, 0});
    }
}

// ---------------------------------------------------------------- click effects

bool ClickEffet::IsPlaying() const {
    // One running system keeps the whole effect playing. With no live system left the answer is
    // false, so Update retires the effect.
    return std::any_of(particles.begin(), particles.end(),
                       [](const Ref<ParticleSystem>& p) { return p && p->IsPlaying(); });
}

void ClickEffemtCtl::Awake() {
    if (Transform* parent = GetTransform()->Parent())
        UIMgr = parent->GetGameObject()->GetComponent<Framework::UI::UIManager>();
    if (!UIMgr) UIMgr = dynamic_cast<Framework::UI::UIManager*>(Framework::Core::Global::UIManager());
}

// Reuses the longest idle effect, dropping entries whose object is gone, and instantiates a new
// one only when the list is empty. On true, out holds an object that is switched off; PlayAt
// switches it on.
bool ClickEffemtCtl::TakeEffect(ClickEffet& out) {
    while (!unplay_list.empty()) {
        out = std::move(unplay_list.front());
        unplay_list.pop_front();
        if (out.gameObject) return true;
    }
    std::shared_ptr<Prefab> prefab = Resources::Load(kResource);
    if (!prefab) {
        // Without the resource there is nothing to show; the click itself is unaffected.
        Console::LogWarning(std::string("ClickEffemtCtl: built-in resource \"") + kResource +
                            "\" is missing; click effect skipped");
        return false;
    }
    GameObject* go = Object::Instantiate(prefab, GetTransform());
    if (!go) return false;
    go->SetActive(false);
    out.gameObject = go;
    out.particles.clear();
    for (ParticleSystem* p : go->GetComponentsInChildren<ParticleSystem>(true))
        out.particles.emplace_back(p);
    return true;
}

void ClickEffemtCtl::PlayAt(Vector2 screenPosition) {
    auto* rect = dynamic_cast<UI::RectTransform*>(GetTransform());
    Vector2 local{0, 0};
    if (UIMgr) {
        local = UIMgr->ScreenToUGUIPosition(rect, screenPosition);
    } else if (rect) {
        UI::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPosition, nullptr, local);
    }
    ClickEffet effect;
    if (!TakeEffect(effect)) return;
    Transform* t = effect.gameObject->GetTransform();
    t->SetParent(GetTransform(), false);
    t->SetLocalPosition({local.x, local.y, 0});
    play_list.push_back(effect);
    // Switched on last, so it does not appear at the place of its previous use.
    effect.gameObject->SetActive(true);
}

void ClickEffemtCtl::Update() {
    if (!isActive) return;
    // Unscaled, so trimming goes on while the time scale is 0.
    timer += Time::UnscaledDeltaTime();

    bool released = Input::GetMouseButtonUp(0);
    Vector2 at{Input::MousePosition().x, Input::MousePosition().y};
    // Touch is looked at only without a mouse release, so a finger that is also reported as a
    // mouse button plays one effect, not two.
    if (!released && Input::TouchCount() > 0) {
        Touch touch = Input::GetTouch(0);
        if (touch.phase == TouchPhase::Ended) {
            released = true;
            at = touch.position;
        }
    }
    if (released) PlayAt(at);

    // Each time more than deleteTime seconds have gathered, at most one idle effect is destroyed;
    // entries whose object is already gone are dropped without counting. With deleteTime 10, three
    // idle effects need about 30 seconds to go.
    if (timer > static_cast<float>(deleteTime)) {
        timer = 0;
        while (!unplay_list.empty()) {
            GameObject* oldest = unplay_list.front().gameObject.Get();
            unplay_list.pop_front();
            if (oldest) {
                Object::Destroy(oldest);
                break;
            }
        }
    }

    // Only the oldest effect is examined, and at most one leaves per frame; one that finishes
    // early waits until those before it are done.
    if (!play_list.empty()) {
        ClickEffet& first = play_list.front();
        if (!first.gameObject) {
            play_list.erase(play_list.begin());
        } else if (!first.IsPlaying()) {
            // Moved out before the erase, because first refers into play_list and erase
            // invalidates it.
            ClickEffet idle = std::move(first);
            play_list.erase(play_list.begin());
            idle.gameObject->SetActive(false);
            unplay_list.push_back(std::move(idle));
        }
    }
}

void ClickEffemtCtl::OnDestroy() {
    play_list.clear();
    unplay_list.clear();
}

// ---------------------------------------------------------------- camera-triggered visibility

void ClipObj::Awake() {
    Triggers::EnsureHooked();
}

// Each renderer and graphic found is queued for showing, whether or not it was enabled before.
// Clearing first keeps repeated calls from queueing them twice.
void ClipObj::HideAll() {
    _renderers.clear();
    for (UI::Renderer* r : GetGameObject()->GetComponentsInChildren<UI::Renderer>(true)) {
        r->SetEnabled(false);
        // The closure may run much later; the Ref lets it skip a renderer destroyed in the
        // meantime.
        Ref<UI::Renderer> ref(r);
        _renderers.emplace_back([ref] {
            if (ref) ref->SetEnabled(true);
        });
    }
    for (UI::Graphic* g : GetGameObject()->GetComponentsInChildren<UI::Graphic>(true)) {
        g->SetEnabled(false);
        Ref<UI::Graphic> ref(g);
        _renderers.emplace_back([ref] {
            if (ref) ref->SetEnabled(true);
        });
    }
}

void ClipObj::Start() {
    HideAll();
}

void ClipObj::OnTriggerEnter(BoxCollider& other) {
    if (!other.GetGameObject()->CompareTag(kCameraTag)) return;
    // The list is emptied before the actions run, so a second enter without an exit between finds
    // nothing to do.
    auto actions = std::move(_renderers);
    _renderers.clear();
    for (auto& show : actions)
        show();
}

void ClipObj::OnTriggerExit(BoxCollider& other) {
    if (!other.GetGameObject()->CompareTag(kCameraTag)) return;
    HideAll();
}

void ClipObj::OnDestroy() {
    _renderers.clear();
}

// ---------------------------------------------------------------- parabolic move

Routine CoordinateUtilitys::MoveAtParabolic(Transform* t, Vector3 target, float speed, float maxHeight) {
    if (!t) co_return;
    // The object can be destroyed while the coroutine waits for a frame, so after each wait t is
    // used only once owner has been tested.
    Ref<GameObject> owner(t->GetGameObject());
    Vector3 source = t->Position();
    float total = Vector3::Distance(source, target);
    // The straight-line position is kept apart from the arc, so the added height never enters the
    // distance travelled.
    Vector3 ground = source;
    Vector3 direction = total > 0 ? (target - source) / total : Vector3::Zero();
    Vector3 end{target.x, 0, target.z};
    // Ends when the ground has covered the distance, so a target off the ground
    // or a step past the target does not leave the object moving for ever.
    while (owner && total > 0 && (t->Position() - target).SqrMagnitude() > 0.01f) {
        ground = ground + direction * (speed * Time::DeltaTime());
        float travelled = Vector3::Distance(source, ground);
        if (travelled >= total) break;
        // With total 10 and travelled 5 this is sin(PI / 2) = 1, so the peak of maxHeight is
        // reached halfway.
        float height = std::sin(Mathf::PI * Mathf::Clamp01(travelled / total)) * maxHeight;
        t->SetPosition({ground.x, height, ground.z});
        co_await WaitForFrame{};
    }
    if (owner) t->SetPosition(end);
}

// ---------------------------------------------------------------- material fade

namespace ModelRendererMatrielFadeInOut {

const std::vector<std::string>& ModelRendererMatrielFadeInOut::ColorProperties() {
    static const std::vector<std::string> names = {"_TintColor", "_CoreColor", "_Tint_Color", "_Color",
                                                   "_Tint",      "_MainColor", "_BaseColor",  "_Add-Color",
                                                   "_EdgeColor", "_Base-Color"};
    return names;
}

// The scene's renderers are gathered once; objects put under sceneRoot later take part only when
// passed to FadeIn.
void ModelRendererMatrielFadeInOut::Start() {
    baserenderers.clear();
    if (!sceneRoot) return;
    for (UI::Renderer* r : sceneRoot->GetComponentsInChildren<UI::Renderer>(true))
        baserenderers.emplace_back(r);
}

void ModelRendererMatrielFadeInOut::KillTweens() {
    for (auto& t : _tweens)
        if (t && t->IsActive()) t->Kill();
    _tweens.clear();
}

void ModelRendererMatrielFadeInOut::FadeIn(const std::vector<Transform*>& transforms) {
    // Fades run on unscaled time over challengeTime seconds: the same length as
    // challengeTime divided by the time scale, without a time scale of 0
    // making it endless.
    afterScaletime = reverseTime = challengeTime;
    KillTweens();
    mats.clear();
    // Several renderers can share a material; adding it once keeps it to one tween per property.
    auto add = [this](UI::Renderer* r) {
        if (!r) return;
        for (const auto& m : r->SharedMaterials())
            if (m && std::find(mats.begin(), mats.end(), m) == mats.end()) mats.push_back(m);
    };
    for (Transform* t : transforms)
        if (t)
            for (UI::Renderer* r : t->GetGameObject()->GetComponentsInChildren<UI::Renderer>(true))
                add(r);
    for (auto& r : baserenderers)
        add(r.Get());

    for (const auto& m : mats) {
        // A material already faded keeps the values it had before the first fade.
        auto [it, fresh] = _originals.try_emplace(m.get());
        Original& o = it->second.second;
        if (fresh) {
            // The entry keeps the shared pointer, so the raw address used as key cannot pass to
            // another material while it is recorded.
            it->second.first = m;
            o.hasAlpha = m->Floats().count(kAlphaProperty) > 0;
            if (o.hasAlpha) o.alpha = m->GetFloat(kAlphaProperty);
            for (const auto& name : ColorProperties())
                if (m->Colors().count(name)) o.colors[name] = m->GetColor(name);
        }
        // The goal comes from the recorded value, not the current one, so repeated fades do not
        // add up: with maskVal 0.5 an alpha of 0.8 goes to 0.4, and a second FadeIn still aims at
        // 0.4.
        if (o.hasAlpha) {
            auto tw = Tweens::MaterialFloat(m.get(), kAlphaProperty, o.alpha * maskVal, afterScaletime);
            tw->SetUpdate(true);
            _tweens.push_back(tw);
        }
        for (const auto& [name, c] : o.colors) {
            Color end{c.r * maskVal, c.g * maskVal, c.b * maskVal, c.a * maskVal};
            auto tw = Tweens::MaterialColor(m.get(), name, end, afterScaletime);
            tw->SetUpdate(true);
            _tweens.push_back(tw);
        }
    }
}

// Goes through _originals, not mats, so materials of an earlier FadeIn that the latest one left
// out come back too.
void ModelRendererMatrielFadeInOut::FadeOut() {
    KillTweens();
    for (auto& [raw, entry] : _originals) {
        auto& [material, o] = entry;
        if (o.hasAlpha) {
            auto tw = Tweens::MaterialFloat(material.get(), kAlphaProperty, o.alpha, reverseTime);
            tw->SetUpdate(true);
            _tweens.push_back(tw);
        }
        for (const auto& [name, c] : o.colors) {
            auto tw = Tweens::MaterialColor(material.get(), name, c, reverseTime);
            tw->SetUpdate(true);
            _tweens.push_back(tw);
        }
    }
    _originals.clear();
}

void ModelRendererMatrielFadeInOut::Restore() {
    for (auto& [raw, entry] : _originals) {
        auto& [material, o] = entry;
        if (o.hasAlpha) material->SetFloat(kAlphaProperty, o.alpha);
        for (const auto& [name, c] : o.colors)
            material->SetColor(name, c);
    }
    _originals.clear();
}

void ModelRendererMatrielFadeInOut::OnDestroy() {
    // Shared materials outlive this object: leave them as they were found.
    KillTweens();
    // Must follow KillTweens, since a tween still running could overwrite the restored values.
    Restore();
}

}  // namespace ModelRendererMatrielFadeInOut

// ---------------------------------------------------------------- aspect correction

void ScaleParticles::Awake() {
    scaleDatas.clear();
    // The starting scales are recorded so that Apply computes from them each time and repeated
    // calls do not compound.
    for (ParticleSystem* p : GetGameObject()->GetComponentsInChildren<ParticleSystem>(true))
        scaleDatas.push_back({Ref<Transform>(p->GetTransform()), p->GetTransform()->LocalScale()});
}

// Takes an aspect of 2 as neutral and enlarges one axis on either side of it. At 1920 x 1080, a is
// 0.889 and y grows by 1.125; at 2400 x 1080, a is 1.111 and x grows by that factor.
void ScaleParticles::Apply() {
    int w = Screen::Width(), h = Screen::Height();
    if (w <= 0 || h <= 0) return;
    float aspect = static_cast<float>(w) / static_cast<float>(h);
    float a = aspect * 0.5f;
    for (auto& d : scaleDatas) {
        if (!d.transform) continue;
        Vector3 s = d.beginScale;
        if (aspect < 2)
            s.y /= a;
        else
            s.x *= a;
        d.transform->SetLocalScale(s);
    }
}

// ---------------------------------------------------------------- guide geometry

std::array<Vector3, 4> NoviceGuide::GetWorldCorners(const UI::RectTransform* image) {
    // Without an image the stored corners are returned, from the last call with one or from
    // GetVectors.
    if (image) corners = image->GetWorldCorners();
    return corners;
}

std::array<Vector3, 4> NoviceGuide::GetVectors() {
    corners.fill({-4.5f, 4.5f, 40});
    return corners;
}

float NoviceGuide::GetSmoothDamp(float current, float diameter, float zValue) {
    // yVelocitys carries the speed from one call to the next, so an instance should smooth a
    // single value at a time. diameter is the goal and zValue the smoothing time.
    return Mathf::SmoothDamp(current, diameter, yVelocitys, zValue, Mathf::Infinity, Time::DeltaTime());
}

Vector3 NoviceGuide::ScreenPointToLocalPointInRectangle(const UI::RectTransform* canvas, Vector3 world,
                                                        const UI::Camera* camera) {
    // world.x and world.y are passed on as screen coordinates and world.z is ignored. Failure
    // returns zero, which looks the same as a hit at the origin.
    Vector2 local{0, 0};
    if (!canvas || !UI::RectTransformUtility::ScreenPointToLocalPointInRectangle(canvas, {world.x, world.y},
                                                                                 camera, local))
        return Vector3::Zero();
    return {local.x, local.y, 0};
}
