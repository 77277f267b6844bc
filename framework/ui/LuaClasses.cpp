// The small UI components as scripts see them (Framework.UI.*).
#include "engine/lua/Lua.h"
#include "framework/ui/LuaBindings.h"
#include "framework/ui/UIComponents.h"
#include "framework/ui/UIThrough.h"

namespace Framework::UI {

// LuaBindings.h does not declare this one, so it is declared here. The definition must keep this
// signature and namespace, or the link fails.
void RegisterTweenAminLuaClasses();

// Calls the registration functions of the form, tween, through and list classes, then binds the
// small components itself. LuaBindings.h wants the form classes added before the Lua state starts,
// so this whole call belongs before that point. Each string given to Bind, Property or Method is
// the name scripts use. The compiler checks the member pointers but not the strings, so renaming a
// C++ member leaves scripts working, while changing a string breaks them.
void RegisterLuaClasses() {
    using Engine::Lua::Bind;
    RegisterFormLuaClasses();
    RegisterTweenAminLuaClasses();
    RegisterThroughLuaClasses();
    RegisterListLuaClasses();
    Bind<LoopRotation>("Framework.UI.LoopRotation")
        .Summary("Turns an object without end.")
        .Base<Engine::MonoBehaviour>()
        .Property("_speed", &LoopRotation::_speed, "Degrees per second.");
    Bind<TextContent>("Framework.UI.TextContent").Summary("A text element.").Base<Engine::MonoBehaviour>();
    Bind<UIShaderMask>("Framework.UI.UIShaderMask")
        .Summary("Masks what is loaded under it.")
        .Base<Engine::MonoBehaviour>()
        .Property("includeParticle", &UIShaderMask::includeParticle, "Whether particles are masked.")
        .Property("includeMeshRender", &UIShaderMask::includeMeshRender, "Whether mesh renderers are masked.")
        .Property("includeImage", &UIShaderMask::includeImage, "Whether images are masked.")
        .Method("OnLoadItem", &UIShaderMask::OnLoadItem, "Masks the items loaded under it.");
    Bind<CircleImage>("Framework.UI.CircleImage")
        .Summary("An image drawn as a circle.")
        .Base<Engine::UI::Image>()
        .Property("segementCount", &CircleImage::segementCount, "Segments of the circle.")
        .Property("circleVertexCount", &CircleImage::circleVertexCount, "Vertices around the circle.");
    Bind<TextGradient>("Framework.UI.TextGradient")
        .Summary("A colour gradient over text.")
        .Base<Engine::MonoBehaviour>()
        .Property("topColor", &TextGradient::topColor, "Colour at the top.")
        .Property("bottomColor", &TextGradient::bottomColor, "Colour at the bottom.");
    Bind<TextPointMove>("Framework.UI.TextPointMove")
        .Summary("Moving dots after a text.")
        .Base<Engine::MonoBehaviour>()
        .Property("spacing", &TextPointMove::spacing, "Space between the points.");
    // Atlas and sprite name are bound through a getter and a setter, where the properties above
    // pass one member pointer. A script's assignment therefore runs SetAtlas or SetSpriteName.
    Bind<SpriteAtlasImage>("Framework.UI.SpriteAtlasImage")
        .Summary("An image drawing a sprite of an atlas by name.")
        .Base<Engine::UI::Image>()
        .Property("atlas", &SpriteAtlasImage::Atlas, &SpriteAtlasImage::SetAtlas,
                  "The atlas the sprite comes from.")
        .Property("SpriteName", &SpriteAtlasImage::SpriteName, &SpriteAtlasImage::SetSpriteName,
                  "Name of the sprite shown.");
}

}  // namespace Framework::UI
