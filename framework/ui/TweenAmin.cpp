/*
 * Animates UI objects between the start and end values held in shared assets, which are picked by
 * string keys. A play matches its key against the component's actions, resets all matched values
 * to their start, and then runs one routine per action that waits out the delay, switches the
 * object on and awaits the asset's tween. Each play that resets something raises the component's
 * generation number, and a routine carrying an older number ends before it starts a tween. Other
 * parts fly a row of children in from one side, and convert actions and their assets from and to
 * JSON.
 */
#include "framework/ui/TweenAmin.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <rapidjson/document.h>

#include "engine/core/Console.h"
#include "engine/core/Time.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "framework/core/Global.h"
#include "framework/ui/UITweens.h"

namespace Framework::UI {

using namespace Engine;
using Engine::UI::CanvasGroup;
using Engine::UI::Graphic;
using Engine::UI::RectTransform;

namespace {

TweenTarget TargetOf(const Object* o) {
    return TweenTarget(o);
}

bool Has(std::int32_t flags, std::int32_t bit) {
    return (flags & bit) != 0;
}

// Replaces the axes whose bit is set and keeps the others. With flags 5 (1 + 4), current (10, 20,
// 30) and from (1, 2, 3) give (1, 20, 3). Flags 0, the default of the axis fields, return current
// unchanged.
Vector3 TakeAxes(Vector3 current, Vector3 from, std::int32_t flags) {
    if (Has(flags, 1)) current.x = from.x;
    if (Has(flags, 2)) current.y = from.y;
    if (Has(flags, 4)) current.z = from.z;
    return current;
}

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    // Text of nothing but blanks has no first character to keep, and substr would throw on npos.
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    // e is the index of the last kept character, hence the + 1: " -hide " has b = 1 and e = 5, so
    // 5 characters are copied.
    return s.substr(b, e - b + 1);
}

}  // namespace

// ---------------------------------------------------------------- TweenTools

Routine TweenTools::PlayAsync(std::shared_ptr<Tween> tweener, std::int32_t ease) {
    // The handle is a by-value parameter, so the coroutine keeps the tween alive while it waits
    // for it.
    if (!tweener) co_return;
    tweener->SetEase(EaseFromCode(ease));
    tweener->Play();
    co_await tweener;
}

// ---------------------------------------------------------------- assets

void TweenAminAsset::Reset(RectTransform* rect, bool isBackwards) {
    if (!rect) return;
    // The kills come before SetStart so that a running tween cannot write over the start value.
    // They go by target, so they also end tweens that another asset started on the same rect.
    // Callers must therefore reset all assets of a play before starting the first.
    Tweens::Kill(TargetOf(rect), false);
    StopValue(rect);
    SetStart(rect, isBackwards);
}

// Passes on no start value: MakeTween gets just the end value, so Reset must have put the object
// at its start beforehand. The curve comes from the virtual EaseCode, which is 0 for the plain
// kinds and _ease for the Eased ones. rect is not used after the await.
Routine TweenAminAsset::EndPlay(RectTransform* rect, bool isBackwards) {
    if (!rect) co_return;
    std::shared_ptr<Tween> tween = MakeTween(rect, _duration, isBackwards);
    if (!tween) co_return;
    co_await TweenTools::PlayAsync(tween, EaseCode());
}

// The colour tween belongs to the Graphic, so the kill on the rect in Reset does not cover it. A
// fade running on the same Graphic ends here too.
void ColorTween::StopValue(RectTransform* rect) {
    if (auto* g = rect->GetComponent<Graphic>()) Tweens::Kill(TargetOf(g), false);
}

void ColorTween::SetStart(RectTransform* rect, bool isBackwards) {
    Graphic* g = rect->GetComponent<Graphic>();
    // Without a Graphic the action has no effect beyond this message: MakeTween returns nullptr
    // and EndPlay ends at once.
    if (!g) {
        Console::Log("颜色组件null!!!!");
        return;
    }
    // Sets the whole colour, alpha included. If a fade asset on the same Graphic was reset earlier
    // in the play, its start alpha is replaced by the one given here.
    g->SetColor(isBackwards ? _target : _source);
}

std::shared_ptr<Tween> ColorTween::MakeTween(RectTransform* rect, float duration, bool isBackwards) {
    Graphic* g = rect->GetComponent<Graphic>();
    if (!g) return nullptr;
    return UITweens::ToColor(g, isBackwards ? _source : _target, duration);
}

// StopValue, SetStart and MakeTween must choose between group and graphic in the same order.
// Otherwise the tween would run on a value that was neither stopped nor set to its start.
void FadeTween::StopValue(RectTransform* rect) {
    if (auto* group = rect->GetComponent<CanvasGroup>())
        Tweens::Kill(TargetOf(group), false);
    else if (auto* g = rect->GetComponent<Graphic>())
        Tweens::Kill(TargetOf(g), false);
}

void FadeTween::SetStart(RectTransform* rect, bool isBackwards) {
    // With the default values 0 and 1, a forward play starts at alpha 0 and a backward one at
    // alpha 1. MakeTween picks the opposite value as its end.
    float a = isBackwards ? _target : _source;
    if (auto* group = rect->GetComponent<CanvasGroup>()) {
        group->SetAlpha(a);
    } else if (auto* g = rect->GetComponent<Graphic>()) {
        // Reads the colour first so that red, green and blue survive the change of alpha.
        Color c = g->GetColor();
        c.a = a;
        g->SetColor(c);
    }
}

std::shared_ptr<Tween> FadeTween::MakeTween(RectTransform* rect, float duration, bool isBackwards) {
    float a = isBackwards ? _source : _target;
    if (auto* group = rect->GetComponent<CanvasGroup>()) return UITweens::Fade(group, a, duration);
    if (auto* g = rect->GetComponent<Graphic>()) return UITweens::Fade(g, a, duration);
    return nullptr;
}

void MoveTween::SetStart(RectTransform* rect, bool isBackwards) {
    Vector3 from = isBackwards ? _target : _source;
    switch (_moveType) {
        case MoveTweenType::AnchorPos:
            rect->SetAnchoredPosition3D(TakeAxes(rect->AnchoredPosition3D(), from, _moveAxis));
            return;
        case MoveTweenType::Position:
            rect->SetPosition(TakeAxes(rect->Position(), from, _moveAxis));
            return;
        case MoveTweenType::LocalPos:
            rect->SetLocalPosition(TakeAxes(rect->LocalPosition(), from, _moveAxis));
            return;
    }
    // Reached when _moveType holds a number outside the three cases. Resets run before any routine
    // is started, so the exception leaves the play before its first tween.
    throw std::invalid_argument("MoveTween: unknown move type " +
                                std::to_string(static_cast<int>(_moveType)));
}

std::shared_ptr<Tween> MoveTween::MakeTween(RectTransform* rect, float duration, bool isBackwards) {
    // The end is built from the position at the moment the tween is made, after the action's
    // delay. At (50, 80, 0) with _target (200, 0, 0) and only the X flag, a forward tween goes to
    // (200, 80, 0).
    Vector3 to = isBackwards ? _source : _target;
    switch (_moveType) {
        case MoveTweenType::AnchorPos:
            return UITweens::AnchorPos3D(rect, TakeAxes(rect->AnchoredPosition3D(), to, _moveAxis), duration);
        case MoveTweenType::Position:
            return Tweens::Move(rect, TakeAxes(rect->Position(), to, _moveAxis), duration);
        case MoveTweenType::LocalPos:
            return Tweens::LocalMove(rect, TakeAxes(rect->LocalPosition(), to, _moveAxis), duration);
    }
    return nullptr;
}

void RoatinTween::SetStart(RectTransform* rect, bool isBackwards) {
    Vector3 from = isBackwards ? _target : _source;
    rect->SetLocalEulerAngles(TakeAxes(rect->LocalEulerAngles(), from, _rotationAxis));
}

std::shared_ptr<Tween> RoatinTween::MakeTween(RectTransform* rect, float duration, bool isBackwards) {
    Vector3 to = isBackwards ? _source : _target;
    // The local rotation: the reset writes local angles, so a rotated parent
    // does not bend the animation.
    return Tweens::LocalRotate(rect, TakeAxes(rect->LocalEulerAngles(), to, _rotationAxis), duration);
}

void ScaleTween::SetStart(RectTransform* rect, bool isBackwards) {
    Vector3 from = isBackwards ? _target : _source;
    rect->SetLocalScale(TakeAxes(rect->LocalScale(), from, _scaleAxis));
}

std::shared_ptr<Tween> ScaleTween::MakeTween(RectTransform* rect, float duration, bool isBackwards) {
    Vector3 to = isBackwards ? _source : _target;
    return Tweens::Scale(rect, TakeAxes(rect->LocalScale(), to, _scaleAxis), duration);
}

// ---------------------------------------------------------------- assets from records

namespace {

// The context for reading a record's fields. These are numbers, flags, colours and vectors, so
// there are no references to look up and both lookups return nullptr.
class RecordReadContext : public ReadContext {
public:
    Object* FindById(std::int64_t) const override { return nullptr; }
    std::shared_ptr<Object> ResolveAsset(const AssetRequest&) override { return nullptr; }
    void Warn(const std::string& message) override { Console::LogWarning(message); }
};

// A missing field keeps the member's default without a message. A field that cannot be read is
// reported, and loading goes on with the next one.
template <typename T>
void ReadField(const rapidjson::Value& fields, const char* name, T& out, RecordReadContext& c) {
    auto it = fields.FindMember(name);
    if (it == fields.MemberEnd()) return;
    if (!FieldCodec<T>::Read(it->value, out, c))
        c.Warn(std::string("tween asset field ") + name + " ignored");
}

// An eased kind with the fields every kind has: the end values and the easing.
template <typename A>
std::shared_ptr<A> ReadEased(const rapidjson::Value& f, RecordReadContext& c) {
    auto a = std::make_shared<A>();
    // The codec follows the member's type, so "_source" is read as a colour, a number or a vector
    // depending on A.
    ReadField(f, "_source", a->_source, c);
    ReadField(f, "_target", a->_target, c);
    ReadField(f, "_ease", a->_ease, c);
    return a;
}

}  // namespace

// Parses the fields, builds the kind named by the record and reads what that kind adds. Duration
// and name are then set through the base class, as all kinds share them. Each call makes a new
// asset.
std::shared_ptr<TweenAminAsset> TweenAminAsset::FromRecord(const RecordAsset& record) {
    rapidjson::Document doc;
    doc.Parse(record.FieldsJson().c_str());
    // Valid JSON such as [1, 2] is refused as well, because the FindMember calls in ReadField need
    // an object.
    if (doc.HasParseError() || !doc.IsObject())
        throw std::invalid_argument("tween asset: fields are not an object");
    const rapidjson::Value& f = doc;
    RecordReadContext c;
    std::shared_ptr<TweenAminAsset> out;
    const std::string& type = record.TypeName();
    if (type == "ColorEaseTween") {
        out = ReadEased<ColorEaseTween>(f, c);
    } else if (type == "FadeEaseTween") {
        out = ReadEased<FadeEaseTween>(f, c);
    } else if (type == "MoveEaseTween") {
        auto a = ReadEased<MoveEaseTween>(f, c);
        ReadField(f, "_moveType", a->_moveType, c);
        ReadField(f, "_moveAxis", a->_moveAxis, c);
        out = a;
    } else if (type == "RotationEaseTween") {
        auto a = ReadEased<RotationEaseTween>(f, c);
        ReadField(f, "_rotationAxis", a->_rotationAxis, c);
        out = a;
    } else if (type == "ScaleEaseTween") {
        auto a = ReadEased<ScaleEaseTween>(f, c);
        ReadField(f, "_scaleAxis", a->_scaleAxis, c);
        out = a;
    } else {
        throw std::invalid_argument("tween asset: unknown type \"" + type + "\"");
    }
    ReadField(f, "_duration", out->_duration, c);
    // FieldCodec<TweenAminAction>::Write stores this name as the asset's path, so it has to be
    // carried over from the record.
    out->SetName(record.Name());
    return out;
}

// ---------------------------------------------------------------- actions

std::vector<std::pair<std::string, bool>> TweenAminAction::Keys() const {
    // Cuts _names at each bar, trims the pieces and splits off the sign. "show | -hide|show" gives
    // show forwards and hide backwards; the second show is dropped and leads to the warning.
    std::vector<std::pair<std::string, bool>> keys;
    bool duplicate = false;
    std::size_t start = 0;
    // start may equal the size, which handles an empty last piece, as in "show|". The next start
    // is then size + 1 and ends the loop before substr could throw. An empty _names takes one pass
    // and gives no keys.
    while (start <= _names.size()) {
        std::size_t bar = _names.find('|', start);
        if (bar == std::string::npos) bar = _names.size();
        std::string piece = Trim(_names.substr(start, bar - start));
        start = bar + 1;
        if (piece.empty()) continue;
        // The sign is cut after trimming, so it must touch the key: "- hide" yields " hide" with
        // its leading blank.
        bool backwards = piece[0] == '-';
        if (backwards) piece.erase(0, 1);
        // Compares without the sign, so "show|-show" counts as a duplicate and plays forwards.
        bool seen = std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.first == piece; });
        if (seen)
            duplicate = true;
        else
            keys.emplace_back(std::move(piece), backwards);
    }
    // Matches calls this for each lookup, so without the remembered text the warning would come
    // back with each play. A changed _names can warn again.
    if (duplicate && !(_warned && _warnedFor == _names)) {
        _warned = true;
        _warnedFor = _names;
        Console::LogWarning("UITweenAmin: a key is listed twice in \"" + _names + "\"; it counts once");
    }
    return keys;
}

// Splits the text anew on each call, so a change to _names counts from the next play. The
// comparison is exact, and backwards is left untouched when nothing matches.
bool TweenAminAction::Matches(const std::string& key, bool& backwards) const {
    for (const auto& [k, back] : Keys()) {
        if (k == key) {
            backwards = back;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- UITweenAmin

void UITweenAmin::Awake() {
    // Every asset kind works on a RectTransform, so the component removes itself from an object
    // that has none.
    if (!dynamic_cast<RectTransform*>(GetTransform())) Object::Destroy(this);
}

RectTransform* UITweenAmin::Rect() {
    if (!_rect) _rect = Ref<RectTransform>(dynamic_cast<RectTransform*>(GetTransform()));
    return _rect.Get();
}

// The matches point into _actions and are valid until that vector changes, so they must not be
// held across a wait.
std::vector<UITweenAmin::Match> UITweenAmin::Matching(const std::string& key) {
    std::vector<Match> out;
    for (auto& a : _actions) {
        bool backwards = false;
        if (a.Matches(key, backwards)) out.push_back({&a, backwards});
    }
    return out;
}

namespace {

// A copy of what an action routine needs. Play waits a frame before starting the routines, and by
// then _actions may have changed; the shared pointer also keeps the asset alive.
struct Planned {
    float delay;
    std::shared_ptr<TweenAminAsset> asset;
    bool backwards;
};

}  // namespace

// Static, with its data passed as copies and Refs, because the component or the rect may be
// destroyed during the delay.
Routine UITweenAmin::ActionRoutine(Ref<UITweenAmin> self, std::uint64_t generation, float delay,
                                   std::shared_ptr<TweenAminAsset> asset, Ref<RectTransform> rect,
                                   bool backwards) {
    // A newer play that resets this component ends the older play's waiting
    // actions: its reset owns the values now.
    auto superseded = [self, generation] { return !self || self->_generation != generation; };
    if (delay > 0) {
        const double until = Time::GetTimeAsDouble() + delay;
        // A superseded routine leaves the wait early, so whoever awaits it is not held up for the
        // rest of the delay.
        auto ready = [superseded, until] { return superseded() || Time::GetTimeAsDouble() >= until; };
        co_await WaitUntil(ready);
    }
    // The wait can end for either reason, so the generation is tested again before anything is
    // changed.
    if (superseded()) co_return;
    RectTransform* r = rect.Get();
    if (!r || !asset) co_return;
    // Happens after the delay, so an inactive object stays hidden until its action's turn. An
    // action without an asset has already returned and does not switch the object on.
    r->GetGameObject()->SetActive(true);
    // The generation is not tested from here on. A newer play stops this tween through the kills
    // in Reset, and that ends the wait as well.
    co_await asset->EndPlay(r, backwards);
}

std::vector<Coroutine> UITweenAmin::ResetAndStart(const std::vector<Match>& matches) {
    std::vector<Coroutine> handles;
    // A key without actions returns before the generation is raised, so it does not cut off a play
    // that is still waiting.
    if (matches.empty()) return handles;
    RectTransform* rect = Rect();
    ++_generation;
    // All resets come before the first start. With a move and a scale under one key, resetting the
    // scale after starting the move would kill the move, since both target the same rect.
    for (const auto& m : matches)
        if (m.action->_asset) m.action->_asset->Reset(rect, m.backwards);
    for (const auto& m : matches) {
        handles.push_back(Core::Global::StartCoroutine(ActionRoutine(Ref<UITweenAmin>(this), _generation,
                                                                     m.action->_delay, m.action->_asset,
                                                                     Ref<RectTransform>(rect), m.backwards)));
    }
    return handles;
}

// Not a coroutine itself: matching and resetting happen during the call, so the start values are
// in place before the returned routine runs. Only the wait of one frame and the tweens are left to
// that routine.
Routine UITweenAmin::Play(std::string animName) {
    Ref<UITweenAmin> self(this);
    RectTransform* rect = Rect();
    std::vector<Planned> planned;
    for (const auto& m : Matching(animName))
        planned.push_back({m.action->_delay, m.action->_asset, m.backwards});
    if (!planned.empty()) ++_generation;
    for (const auto& p : planned)
        if (p.asset) p.asset->Reset(rect, p.backwards);
    // Taken before the frame's wait, so another play that resets in between makes these actions
    // end without a tween.
    std::uint64_t generation = _generation;
    // The body below: one frame, then the action routines on the routine host.
    auto body = [](Ref<UITweenAmin> self, std::uint64_t generation, std::vector<Planned> planned,
                   Ref<RectTransform> rect) -> Routine {
        co_await NextFrame();
        std::vector<Coroutine> handles;
        for (const auto& p : planned)
            handles.push_back(Core::Global::StartCoroutine(
                UITweenAmin::ActionRoutine(self, generation, p.delay, p.asset, rect, p.backwards)));
        // The actions run side by side, so the waits do not add up. Tweens of 0.3 s with delays of
        // 0 and 0.2 s end after about 0.5 s together.
        for (const auto& h : handles)
            co_await h;
    };
    // The lambda captures nothing and gets its data as arguments, because the lambda object is
    // gone once Play returns while the routine still needs the data.
    return body(self, generation, std::move(planned), Ref<RectTransform>(rect));
}

void UITweenAmin::ActivePlay(GameObject* item, const std::string& key) {
    // A call during a running activation play is dropped, not queued.
    if (onPlaying) return;
    // Set before the start, since the routine clears the flag itself; a write after StartCoroutine
    // could undo that.
    onPlaying = true;
    Coroutine h = Core::Global::StartCoroutine(ActivePlayRoutine(Ref<GameObject>(item), key));
    if (!h) onPlaying = false;  // no routine host: nothing runs, so nothing would clear it
}

Routine UITweenAmin::ActivePlayRoutine(Ref<GameObject> item, std::string key) {
    // The object may be destroyed during the waits below, so the code after them goes through self
    // and item instead of this and obj.
    Ref<UITweenAmin> self(this);
    GameObject* obj = item.Get();
    // Keys other than the two below keep this true: their actions play and item is not switched.
    bool go = true;
    if (key == "activate") {
        if (obj && !obj->ActiveSelf())
            obj->SetActive(true);
        else
            go = false;
    } else if (key == "deactivate") {
        go = obj && obj->ActiveSelf();
    }
    if (!go) {
        // Cleared before the wait, so a new call in the same frame is accepted.
        onPlaying = false;
        co_await NextFrame();
        co_return;
    }
    std::vector<Coroutine> handles = ResetAndStart(Matching(key));
    for (const auto& h : handles)
        co_await h;
    // Comes after all actions have ended, so the item stays visible while it animates. If no
    // action has the key, there is nothing to wait for and it goes off at once.
    if (key == "deactivate")
        if (GameObject* o = item.Get()) o->SetActive(false);
    if (UITweenAmin* s = self.Get()) s->onPlaying = false;
}

// ---------------------------------------------------------------- FormAnimations

std::vector<UITweenAmin*> FormAnimations::Collect(GameObject* form) {
    if (!form) return {};
    return form->GetComponentsInChildren<UITweenAmin>(true);
}

Routine FormAnimations::Play(MonoBehaviour* host, GameObject* form, std::string key) {
    if (!host) co_return;
    std::vector<Coroutine> handles;
    // Each amin->Play(key) call resets its component right here, so the whole form is at its start
    // values before the first tween, which comes at least a frame later.
    for (UITweenAmin* amin : Collect(form))
        handles.push_back(host->StartCoroutine(amin->Play(key)));
    for (const auto& h : handles)
        co_await h;
}

// ---------------------------------------------------------------- EaseMoveTween

void EaseMoveTween::ActivePlay(float startPos, std::function<void()> callBack) {
    std::vector<Transform*> children;
    const auto& all = GetTransform()->Children();
    // Collected from last to first. The stable sort keeps this order for equal x, so of two
    // children at the same x the later sibling flies first.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        GameObject* go = (*it)->GetGameObject();
        if (!go->ActiveSelf()) continue;
        children.push_back(*it);
    }
    // Each child is switched on again in the loop below, once it stands at startPos.
    for (Transform* c : children)
        c->GetGameObject()->SetActive(false);
    std::stable_sort(children.begin(), children.end(),
                     [](Transform* a, Transform* b) { return a->LocalPosition().x < b->LocalPosition().x; });
    // The callback hangs on the last child's sequence, so without children it has to be called
    // here.
    if (children.empty()) {
        if (callBack) callBack();
        return;
    }
    auto done = std::make_shared<std::function<void()>>(std::move(callBack));
    const Ease ease = EaseFromCode(_ease);
    const bool springback = ease == Ease::InternalZero || ease == Ease::InternalCustom;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Transform* t = children[i];
        // The current position is taken as the place of arrival, so the children must be at rest
        // when this is called.
        Vector3 end = t->LocalPosition();
        t->SetLocalPosition({startPos, end.y, end.z});
        t->GetGameObject()->SetActive(true);
        // From 2000 to 500 at speed 1 takes 1500 / 10000 = 0.15 s. The test on _speed avoids a
        // division by zero.
        float duration = _speed > 0 ? std::fabs(startPos - end.x) / (_speed * 10000.0f) : 0.0f;
        auto seq = Tweens::NewSequence();
        seq->SetTarget(TweenTarget(static_cast<const Object*>(t)));
        // Each child has its own sequence, and flights may overlap. With an interval of 0.1 s the
        // children start after 0.1, 0.2 and 0.3 s, so the first one waits too.
        seq->AppendInterval(_intervalTime * static_cast<float>(i + 1));
        if (!springback) {
            auto move = Tweens::LocalMove(t, end, duration);
            move->SetEase(ease);
            seq->Append(move);
        } else {
            // With end.x = 500 and _springback = 30 the child runs to 470 and then returns to 500.
            // For a row coming from the right, 470 lies past the end.
            auto over = Tweens::LocalMove(t, {end.x - _springback, end.y, end.z}, duration);
            over->SetEase(Ease::Linear);
            seq->Append(over);
            seq->Append(Tweens::LocalMove(t, end, 0.05f));
        }
        if (i + 1 == children.size()) {
            seq->AppendCallback([done] {
                if (*done) (*done)();
            });
        }
    }
}

}  // namespace Framework::UI

// ---------------------------------------------------------------- template codec

namespace Engine {

using Framework::UI::TweenAminAction;
using Framework::UI::TweenAminAsset;

// Returns false for a value of the wrong shape. An asset that cannot be found or built gives a
// warning and still returns true, leaving an action without an animation.
bool FieldCodec<TweenAminAction>::Read(const JsonValue& v, TweenAminAction& out, ReadContext& c) {
    if (!v.IsObject()) return false;
    if (auto it = v.FindMember("_names");
        it != v.MemberEnd() && !FieldCodec<std::string>::Read(it->value, out._names, c))
        return false;
    if (auto it = v.FindMember("_delay");
        it != v.MemberEnd() && !FieldCodec<float>::Read(it->value, out._delay, c))
        return false;
    // Cleared first, so a missing, null or unresolved asset does not leave an earlier one in out.
    out._asset.reset();
    auto it = v.FindMember("_asset");
    if (it == v.MemberEnd() || it->value.IsNull()) return true;
    const JsonValue& a = it->value;
    // Accepts the path as a plain string or as the "asset" member of an object; other shapes leave
    // path null.
    const JsonValue* path =
        a.IsString()
            ? &a
            : (a.IsObject() && a.HasMember("asset") && a["asset"].IsString() ? &a["asset"] : nullptr);
    if (!path) return false;
    std::string hint;
    if (a.IsObject() && a.HasMember("type") && a["type"].IsString()) hint = a["type"].GetString();
    AssetRequest req{std::string(path->GetString(), path->GetStringLength()), hint, &typeid(TweenAminAsset)};
    std::shared_ptr<Object> obj = c.ResolveAsset(req);
    if (auto asset = std::dynamic_pointer_cast<TweenAminAsset>(obj)) {
        out._asset = asset;
    } else if (auto record = std::dynamic_pointer_cast<RecordAsset>(obj)) {
        // FromRecord throws on an unknown type or unusable fields. Catching it here keeps one bad
        // record from stopping the whole read.
        try {
            out._asset = TweenAminAsset::FromRecord(*record);
        } catch (const std::exception& e) {
            c.Warn("tween asset \"" + req.path + "\": " + e.what());
        }
    } else {
        c.Warn("tween asset \"" + req.path + "\" could not be resolved");
    }
    return true;
}

JsonValue FieldCodec<TweenAminAction>::Write(const TweenAminAction& v, WriteContext& c) {
    JsonValue o(rapidjson::kObjectType);
    o.AddMember("_names", FieldCodec<std::string>::Write(v._names, c), c.Allocator());
    o.AddMember("_delay", FieldCodec<float>::Write(v._delay, c), c.Allocator());
    if (v._asset) {
        JsonValue a(rapidjson::kObjectType);
        const std::string& n = v._asset->Name();
        // Passing the allocator makes the JSON value copy the text, so it does not depend on the
        // asset's name staying alive.
        a.AddMember("asset", JsonValue(n.data(), static_cast<rapidjson::SizeType>(n.size()), c.Allocator()),
                    c.Allocator());
        o.AddMember("_asset", a, c.Allocator());
    } else {
        o.AddMember("_asset", JsonValue(rapidjson::kNullType), c.Allocator());
    }
    return o;
}

// Leaves the warning state of d alone, so a clone can report a duplicate key on its own.
void FieldCodec<TweenAminAction>::Clone(TweenAminAction& d, const TweenAminAction& s, CloneContext&) {
    d._names = s._names;
    d._delay = s._delay;
    d._asset = s._asset;  // assets are shared
}

}  // namespace Engine
