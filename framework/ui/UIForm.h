#pragma once
// Forms: the base of every screen, panel, dialog box, tip and loading screen,
// the contract scripts see, the design-time record and the notifications that
// components inside a form receive from the UI manager.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/ui/UILayer.h"

namespace Framework::UI {

class UILayer;
class BaseUIForm;

enum class UIFormState : std::int32_t {
    Unknown = 0,
    Showing = 1,
    Showed = 2,
    Hideing = 3,
    Hided = 4,
    Freezed = 5,
    Destroyed = 6,
};

const char* ToString(UIFormState state);

// Shared by every form made from templates that carry the same record; only
// Layer changes at run time.
class UIFormInfo : public Engine::Object {
public:
    // The first layer any form sharing this record was added to.
    Engine::Ref<class UILayer> Layer;
    std::int32_t UILayer = 1;
    std::string UIFamily;
    bool IsAutoTop = false;
    bool NotInStack = false;
    bool IsFullForm = false;
};

}  // namespace Framework::UI

namespace Engine {
// A record is written inline on the form: {"UILayer": 1, "IsAutoTop": true, ...}.
// Copies of a form share the record of their original.
template <>
struct FieldCodec<std::shared_ptr<Framework::UI::UIFormInfo>> {
    using Info = Framework::UI::UIFormInfo;
    static bool Read(const JsonValue& v, std::shared_ptr<Info>& out, ReadContext&) {
        if (v.IsNull()) return out.reset(), true;
        if (!v.IsObject()) return false;
        auto info = std::make_shared<Info>();
        for (const auto& m : v.GetObject()) {
            std::string key = m.name.GetString();
            if (key == "UILayer" && m.value.IsInt())
                info->UILayer = m.value.GetInt();
            else if (key == "UIFamily" && m.value.IsString())
                info->UIFamily = m.value.GetString();
            else if (key == "IsAutoTop" && m.value.IsBool())
                info->IsAutoTop = m.value.GetBool();
            else if (key == "NotInStack" && m.value.IsBool())
                info->NotInStack = m.value.GetBool();
            else if (key == "IsFullForm" && m.value.IsBool())
                info->IsFullForm = m.value.GetBool();
            else
                return false;
        }
        out = std::move(info);
        return true;
    }
    static JsonValue Write(const std::shared_ptr<Info>& v, WriteContext& c) {
        if (!v) return JsonValue(rapidjson::kNullType);
        JsonValue o(rapidjson::kObjectType);
        o.AddMember("UILayer", v->UILayer, c.Allocator());
        o.AddMember("UIFamily", JsonValue(v->UIFamily.c_str(), c.Allocator()), c.Allocator());
        o.AddMember("IsAutoTop", v->IsAutoTop, c.Allocator());
        o.AddMember("NotInStack", v->NotInStack, c.Allocator());
        o.AddMember("IsFullForm", v->IsFullForm, c.Allocator());
        return o;
    }
    static void Clone(std::shared_ptr<Info>& d, const std::shared_ptr<Info>& s, CloneContext&) { d = s; }
};
}  // namespace Engine

namespace Framework::UI {

class IUIForm {
public:
    virtual ~IUIForm() = default;
    virtual const std::string& Name() const = 0;
    virtual UIFormState State() const = 0;
    virtual bool IsShow() const = 0;
    virtual bool IsTop() const = 0;
    virtual bool IsDestorying() const = 0;
    virtual void SetIsDestorying(bool value) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Close() = 0;
    virtual void ToTop() = 0;
    virtual void Refresh() = 0;
    virtual void Dispose() = 0;
};

class IUIFormLoadHandler {
public:
    virtual ~IUIFormLoadHandler() = default;
    virtual void OnLoaded() = 0;
};
class IUIFormShowedHandler {
public:
    virtual ~IUIFormShowedHandler() = default;
    virtual void OnShowed() = 0;
};
class IUIFormHidedHandler {
public:
    virtual ~IUIFormHidedHandler() = default;
    virtual void OnHided() = 0;
};
class IUIFormUnloadHandler {
public:
    virtual ~IUIFormUnloadHandler() = default;
    virtual void OnUnload() = 0;
};
class IUIFormFreezeHandler {
public:
    virtual ~IUIFormFreezeHandler() = default;
    virtual void OnFreeze() = 0;
};
class IUIFormDefreezeHandler {
public:
    virtual ~IUIFormDefreezeHandler() = default;
    virtual void OnDefreeze() = 0;
};

// An open or close animation of a form: Play("show") and Play("hide") run as
// routines on the UI manager's object.
class IUIFormAmin {
public:
    virtual ~IUIFormAmin() = default;
    virtual Engine::Routine Play(std::string name) = 0;
};

class BaseUIForm : public Core::View, public virtual IUIForm {
public:
    std::shared_ptr<UIFormInfo> _info;

    const std::string& Name() const override { return Core::View::Name(); }
    UIFormState State() const override { return _state; }
    // Inside the UI module: stores a new value and calls OnStateChange.
    void SetState(UIFormState state);
    bool IsShow() const override { return _state == UIFormState::Showing || _state == UIFormState::Showed; }
    bool IsTop() const override { return IsShow(); }
    bool IsDestorying() const override { return _isDestorying; }
    void SetIsDestorying(bool value) override { _isDestorying = value; }
    void Show() override;
    void Hide() override;
    void Close() override;
    // Moves the form to the top of its layer and re-applies the layer's orders.
    void ToTop() override;
    void Refresh() override {}
    void Dispose() override {}

    std::vector<IUIFormAmin*> Amins() const;
    UILayer* Layer() const { return _layer.Get(); }
    void SetLayer(UILayer* layer) { _layer = layer; }
    // The record; a form without one gets its own empty record on first use.
    UIFormInfo& Info();
    void ResetUILayer();
    // -1, 0 or 1 by the records' layers, then by sibling index. Throws
    // std::invalid_argument when either is not a form.
    static int Compare(const IUIForm* x, const IUIForm* y);

    EMBER_COMPONENT(BaseUIForm, "Framework.UI.BaseUIForm", EMBER_FIELD(_info));

protected:
    virtual void OnStateChange(UIFormState /*state*/) {}
    void OnDestroy() override;

private:
    Engine::Ref<UILayer> _layer;
    UIFormState _state = UIFormState::Unknown;
    bool _isDestorying = false;
};

}  // namespace Framework::UI
