// The form animation components as scripts see them (Framework.UI.*).
#include "engine/lua/Lua.h"
#include "framework/core/Global.h"
#include "framework/ui/TweenAmin.h"

namespace Framework::UI {

void RegisterTweenAminLuaClasses() {
    using Engine::Lua::Bind;
    Bind<UITweenAmin>("Framework.UI.UITweenAmin")
        .Base<Engine::MonoBehaviour>()
        .Property("onPlaying", &UITweenAmin::onPlaying)
        // Scripts start a play on the application's routine host and get its handle.
        .Method("Play",
                [](UITweenAmin& self, const std::string& animName) {
                    return Core::Global::StartCoroutine(self.Play(animName));
                })
        .Method("ActivePlay", &UITweenAmin::ActivePlay);
    Bind<EaseMoveTween>("Framework.UI.EaseMoveTween")
        .Base<Engine::MonoBehaviour>()
        .Property("_speed", &EaseMoveTween::_speed)
        .Property("_ease", &EaseMoveTween::_ease)
        .Property("_intervalTime", &EaseMoveTween::_intervalTime)
        .Property("_springback", &EaseMoveTween::_springback)
        .Method("ActivePlay", &EaseMoveTween::ActivePlay);
}

}  // namespace Framework::UI
