#pragma once
// Open and close animations of forms, authored as data.
//
// A UITweenAmin on an object inside a form holds actions; each names one or
// more keys ("show|-hide": a leading "-" plays backwards for that key), a
// delay, and an animation asset that moves, rotates, scales, fades or
// recolours the object. The UI manager plays "show" and "hide" on every
// UITweenAmin of a form (see FormAnimations below); scripts play any key, and
// ActivePlay with "activate"/"deactivate" also switches an object on or off.
//
// EaseMoveTween flies the active children of a row in from one side, one
// after another.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Serialization.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/UIForm.h"

namespace Framework::UI {

// Easing curves are stored as int32 codes (Engine::Ease numbering).
namespace TweenTools {
// Sets the curve of a prepared tween, plays it, and ends when it has completed
// or been stopped. An empty handle ends at once.
Engine::Routine PlayAsync(std::shared_ptr<Engine::Tween> tweener, std::int32_t ease);
}  // namespace TweenTools

enum class MoveTweenType : std::int32_t { AnchorPos = 0, Position = 1, LocalPos = 2 };
// Bit flags; an axis whose flag is clear keeps its current value.
enum class MoveTweenAxis : std::int32_t { X = 1, Y = 2, Z = 4 };
enum class RotationTweenAxis : std::int32_t { X = 1, Y = 2, Z = 4 };
enum class ScaleTweenAxis : std::int32_t { X = 1, Y = 2, Z = 4 };

// One value of a UI object between a start and an end value: forwards from
// _source to _target, backwards from _target to _source. Shared data: every
// component that references an asset plays the same one.
class TweenAminAsset : public Engine::Object {
public:
    static constexpr const char* kAssetTypeName = "TweenAminAsset";
    float _duration = 0;

    float Duration() const { return _duration; }
    // Stops the tweens of rect's transform (and of the value this asset
    // animates) without completing them, then sets the start value.
    void Reset(Engine::UI::RectTransform* rect, bool isBackwards);
    // Tweens rect to the end value; ends when the tween has completed or been stopped.
    Engine::Routine EndPlay(Engine::UI::RectTransform* rect, bool isBackwards);

    // An asset from a data record: { "type": "FadeEaseTween", "fields": { "_duration": 0.3, ... } };
    // the type is one of ColorEaseTween, FadeEaseTween, MoveEaseTween,
    // RotationEaseTween, ScaleEaseTween. Throws std::invalid_argument for others.
    static std::shared_ptr<TweenAminAsset> FromRecord(const Engine::RecordAsset& record);

protected:
    // Kills the tweens of the animated value other than the transform's.
    virtual void StopValue(Engine::UI::RectTransform*) {}
    virtual void SetStart(Engine::UI::RectTransform* rect, bool isBackwards) = 0;
    // The prepared tween to the end value, or nullptr when nothing plays.
    virtual std::shared_ptr<Engine::Tween> MakeTween(Engine::UI::RectTransform* rect, float duration,
                                                     bool isBackwards) = 0;
    virtual std::int32_t EaseCode() const { return 0; }
};

// The "...EaseTween" kinds: the plain kind with its easing code.
template <typename Plain>
class Eased : public Plain {
public:
    std::int32_t _ease = 0;

protected:
    std::int32_t EaseCode() const override { return _ease; }
};

class ColorTween : public TweenAminAsset {
public:
    Engine::Color _source = Engine::Color::White();
    Engine::Color _target = Engine::Color::White();

protected:
    void StopValue(Engine::UI::RectTransform* rect) override;
    void SetStart(Engine::UI::RectTransform* rect, bool isBackwards) override;
    std::shared_ptr<Engine::Tween> MakeTween(Engine::UI::RectTransform* rect, float duration,
                                             bool isBackwards) override;
};
class ColorEaseTween : public Eased<ColorTween> {};

// The alpha of the object's group if it has one, else of its graphic.
class FadeTween : public TweenAminAsset {
public:
    float _source = 0;
    float _target = 1;

protected:
    void StopValue(Engine::UI::RectTransform* rect) override;
    void SetStart(Engine::UI::RectTransform* rect, bool isBackwards) override;
    std::shared_ptr<Engine::Tween> MakeTween(Engine::UI::RectTransform* rect, float duration,
                                             bool isBackwards) override;
};
class FadeEaseTween : public Eased<FadeTween> {};

class MoveTween : public TweenAminAsset {
public:
    MoveTweenType _moveType = MoveTweenType::AnchorPos;
    std::int32_t _moveAxis = 0;  // MoveTweenAxis flags
    Engine::Vector3 _source;
    Engine::Vector3 _target;

protected:
    void SetStart(Engine::UI::RectTransform* rect, bool isBackwards) override;
    std::shared_ptr<Engine::Tween> MakeTween(Engine::UI::RectTransform* rect, float duration,
                                             bool isBackwards) override;
};
class MoveEaseTween : public Eased<MoveTween> {};

// Local rotation as Euler angles in degrees, the shortest way round.
class RoatinTween : public TweenAminAsset {
public:
    std::int32_t _rotationAxis = 0;  // RotationTweenAxis flags
    Engine::Vector3 _source;
    Engine::Vector3 _target;

protected:
    void SetStart(Engine::UI::RectTransform* rect, bool isBackwards) override;
    std::shared_ptr<Engine::Tween> MakeTween(Engine::UI::RectTransform* rect, float duration,
                                             bool isBackwards) override;
};
class RotationEaseTween : public Eased<RoatinTween> {};

class ScaleTween : public TweenAminAsset {
public:
    std::int32_t _scaleAxis = 0;  // ScaleTweenAxis flags
    Engine::Vector3 _source{1, 1, 1};
    Engine::Vector3 _target{1, 1, 1};

protected:
    void SetStart(Engine::UI::RectTransform* rect, bool isBackwards) override;
    std::shared_ptr<Engine::Tween> MakeTween(Engine::UI::RectTransform* rect, float duration,
                                             bool isBackwards) override;
};
class ScaleEaseTween : public Eased<ScaleTween> {};

// One action of a UITweenAmin.
struct TweenAminAction {
    TweenAminAction() = default;
    TweenAminAction(std::string names, float delay, std::shared_ptr<TweenAminAsset> asset)
        : _names(std::move(names)), _delay(delay), _asset(std::move(asset)) {}

    std::string _names;  // keys separated by "|"; "-key" plays backwards
    float _delay = 0;    // seconds of game time
    std::shared_ptr<TweenAminAsset> _asset;

    // Whether `key` is one of this action's keys, and with which direction.
    // A key listed twice counts once (with the first one's direction) and is
    // reported once per names text as a warning.
    bool Matches(const std::string& key, bool& backwards) const;
    // The keys with their directions, in order, duplicates dropped.
    std::vector<std::pair<std::string, bool>> Keys() const;

private:
    mutable std::string _warnedFor;
    mutable bool _warned = false;
};

}  // namespace Framework::UI

// Templates store an action as { "_names": "show|-hide", "_delay": 0.3, "_asset": { "asset": path } }.
// The asset may resolve to a TweenAminAsset or to a data record (TweenAminAsset::FromRecord).
template <>
struct Engine::FieldCodec<Framework::UI::TweenAminAction> {
    static bool Read(const JsonValue& v, Framework::UI::TweenAminAction& out, ReadContext& c);
    static JsonValue Write(const Framework::UI::TweenAminAction& v, WriteContext& c);
    static void Clone(Framework::UI::TweenAminAction& d, const Framework::UI::TweenAminAction& s,
                      CloneContext&);
};

namespace Framework::UI {

class UITweenAmin : public Engine::MonoBehaviour, public IUIFormAmin {
public:
    std::vector<TweenAminAction> _actions;
    bool onPlaying = false;

    // Plays every action that has animName; ends when all of them have ended
    // (one frame after it starts when none has). The UI manager runs "show" and
    // "hide" on its own object when the form shows and hides.
    Engine::Routine Play(std::string animName) override;
    // Starts an activation play on the application's routine host unless one
    // is running here: "activate" switches item on first (nothing plays if it
    // is already on), "deactivate" plays and then switches it off (nothing
    // plays if it is already off). Returns at once.
    void ActivePlay(Engine::GameObject* item, const std::string& key);

    Engine::UI::RectTransform* Rect();

    EMBER_COMPONENT(UITweenAmin, "Framework.UI.UITweenAmin", EMBER_FIELD(_actions));

protected:
    void Awake() override;

private:
    struct Match {
        TweenAminAction* action;
        bool backwards;
    };
    std::vector<Match> Matching(const std::string& key);
    // Resets every match, then starts their action routines on the routine host.
    std::vector<Engine::Coroutine> ResetAndStart(const std::vector<Match>& matches);
    Engine::Routine ActivePlayRoutine(Engine::Ref<Engine::GameObject> item, std::string key);
    static Engine::Routine ActionRoutine(Engine::Ref<UITweenAmin> self, std::uint64_t generation, float delay,
                                         std::shared_ptr<TweenAminAsset> asset,
                                         Engine::Ref<Engine::UI::RectTransform> rect, bool backwards);

    Engine::Ref<Engine::UI::RectTransform> _rect;
    // Raised by every reset, so action routines of an older play that are
    // still in their delay end instead of starting a tween.
    std::uint64_t _generation = 0;
};

// What the UI manager calls for a form's open and close animations.
namespace FormAnimations {
// Every UITweenAmin in the form's subtree, inactive objects included, in subtree order.
std::vector<UITweenAmin*> Collect(Engine::GameObject* form);
// Starts Play(key) of each of them on `host`, in order, and ends when all have
// ended. Without a host (or with an inactive one) nothing plays.
Engine::Routine Play(Engine::MonoBehaviour* host, Engine::GameObject* form, std::string key);
}  // namespace FormAnimations

// Flies the active children of its object in from x = startPos, in the order
// of their local x, each after a further _intervalTime.
class EaseMoveTween : public Engine::MonoBehaviour {
public:
    float _speed = 1;         // 10,000 units per second per unit of speed
    std::int32_t _ease = 0;   // 36 and 37: linear overshoot, then 0.05 s back
    float _intervalTime = 0;  // seconds between two children
    float _springback = 0;    // overshoot in units (36 and 37)

    // callBack runs once, when the last child has arrived (at once without
    // active children). A speed of 0 or less moves each child at once when its
    // turn comes.
    void ActivePlay(float startPos, std::function<void()> callBack);

    EMBER_COMPONENT(EaseMoveTween, "Framework.UI.EaseMoveTween", EMBER_FIELD(_speed), EMBER_FIELD(_ease),
                    EMBER_FIELD(_intervalTime), EMBER_FIELD(_springback));
};

}  // namespace Framework::UI
