// The small UI components as scripts see them (Framework.UI.*).
#include "engine/lua/Lua.h"
#include "framework/ui/LuaBindings.h"
#include "framework/ui/UIComponents.h"
#include "framework/ui/UIThrough.h"

namespace Framework::UI {

void RegisterTweenAminLuaClasses();

void RegisterLuaClasses() {
    using Engine::Lua::Bind;
    RegisterFormLuaClasses();
    RegisterTweenAminLuaClasses();
    RegisterThroughLuaClasses();
    RegisterListLuaClasses();
    Bind<LoopRotation>("Framework.UI.LoopRotation")
        .Base<Engine::MonoBehaviour>()
        .Property("_speed", &LoopRotation::_speed);
    Bind<TextContent>("Framework.UI.TextContent").Base<Engine::MonoBehaviour>();
    Bind<UIShaderMask>("Framework.UI.UIShaderMask")
        .Base<Engine::MonoBehaviour>()
        .Property("includeParticle", &UIShaderMask::includeParticle)
        .Property("includeMeshRender", &UIShaderMask::includeMeshRender)
        .Property("includeImage", &UIShaderMask::includeImage)
        .Method("OnLoadItem", &UIShaderMask::OnLoadItem);
    Bind<CircleImage>("Framework.UI.CircleImage")
        .Base<Engine::UI::Image>()
        .Property("segementCount", &CircleImage::segementCount)
        .Property("circleVertexCount", &CircleImage::circleVertexCount);
    Bind<TextGradient>("Framework.UI.TextGradient")
        .Base<Engine::MonoBehaviour>()
        .Property("topColor", &TextGradient::topColor)
        .Property("bottomColor", &TextGradient::bottomColor);
    Bind<TextPointMove>("Framework.UI.TextPointMove")
        .Base<Engine::MonoBehaviour>()
        .Property("spacing", &TextPointMove::spacing);
    Bind<SpriteAtlasImage>("Framework.UI.SpriteAtlasImage")
        .Base<Engine::UI::Image>()
        .Property("atlas", &SpriteAtlasImage::Atlas, &SpriteAtlasImage::SetAtlas)
        .Property("SpriteName", &SpriteAtlasImage::SpriteName, &SpriteAtlasImage::SetSpriteName);
}

}  // namespace Framework::UI
