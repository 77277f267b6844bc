// The form animation components as scripts see them (Framework.UI.*).
#include "engine/lua/Lua.h"
#include "framework/core/Global.h"
#include "framework/ui/TweenAmin.h"

namespace Framework::UI {

// Each chained call extends the binding started by Bind. The quoted names are what scripts look
// up, so renaming one breaks scripts while the C++ still compiles.
void RegisterTweenAminLuaClasses() {
    using Engine::Lua::Bind;
    Bind<UITweenAmin>("Framework.UI.UITweenAmin")
        .Summary("Plays UI animations by name.")
        .Base<Engine::MonoBehaviour>()
        .Property("onPlaying", &UITweenAmin::onPlaying, "Whether it is playing.")
        // Scripts start a play on the application's routine host and get its handle.
        .Method(
            "Play",
            [](UITweenAmin& self, const std::string& animName) {
                // The routine is started through Core::Global and not on self, so the handle that
                // scripts receive belongs to a routine that this component did not start.
                return Core::Global::StartCoroutine(self.Play(animName));
            },
            "animName", "Plays a named animation.")
        .Method("ActivePlay", &UITweenAmin::ActivePlay, "item, key",
                "Plays the animation of a key on an object.");
    // The four properties keep the members' leading underscore in their script names, and
    // ActivePlay takes the same item and key as its namesake on UITweenAmin.
    Bind<EaseMoveTween>("Framework.UI.EaseMoveTween")
        .Summary("Moves a UI element with easing.")
        .Base<Engine::MonoBehaviour>()
        .Property("_speed", &EaseMoveTween::_speed, "Speed.")
        .Property("_ease", &EaseMoveTween::_ease, "Easing.")
        .Property("_intervalTime", &EaseMoveTween::_intervalTime, "Seconds between moves.")
        .Property("_springback", &EaseMoveTween::_springback, "Whether it springs back.")
        .Method("ActivePlay", &EaseMoveTween::ActivePlay, "item, key",
                "Plays the move after a delay, then calls back.");
}

}  // namespace Framework::UI
