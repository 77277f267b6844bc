#pragma once
// The loading screen: two progress bars, a title and a text.
#include <string>

namespace Framework::UI {

class IUILodingForm {
public:
    virtual ~IUILodingForm() = default;
    virtual void Show() = 0;
    virtual std::string Title() const = 0;
    virtual void SetTitle(std::string title) = 0;
    virtual std::string Text() const = 0;
    virtual void SetText(std::string text) = 0;
    virtual float Progress1() const = 0;
    virtual void SetProgress1(float value) = 0;
    virtual float Progress2() const = 0;
    virtual void SetProgress2(float value) = 0;
};

}  // namespace Framework::UI
