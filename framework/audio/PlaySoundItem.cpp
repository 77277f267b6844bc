/*
 * Turns the component's settings into calls on the global sound manager when the element is
 * enabled or clicked. Both paths do nothing while there is no manager.
 */
#include "framework/audio/PlaySoundItem.h"

#include "api/audio/ISoundManager.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "framework/core/Global.h"

namespace Framework::AudioSound {

void PlaySoundItem::OnEnable() {
    // Setting both flags is only reported: the music still plays and the effect still follows
    // PlayOnAwake.
    if (BGM && Effect) Engine::Console::LogError(Name() + "音效设置错误");
    ISoundManager* sounds = Core::Global::SoundManager();
    if (!sounds) return;
    if (BGM) {
        // A sign text is always present here (the empty default counts), so the
        // six-argument form is the one taken.
        sounds->Play("BGM/" + ClipName, PlayerSign(Sign), Loop, true, SOUND_MUSIC, 1.0f);
    }
    if (PlayOnAwake && Effect) PlayEffect();
}

// A loop or a sign needs the long form, since the short one carries neither. Its reduce ratio of 1
// asks for no lowering.
void PlaySoundItem::PlayEffect() {
    ISoundManager* sounds = Core::Global::SoundManager();
    if (!sounds) return;
    if (Loop || !Sign.empty())
        sounds->Play("Effect/" + ClipName, PlayerSign(Sign), Loop, true, SOUND_EFFECT, 1.0f);
    else
        sounds->Play("Effect/" + ClipName, SOUND_EFFECT);
}

void PlaySoundItem::OnClick() {
    if (Effect && !PlayOnAwake) PlayEffect();
}

void PlaySoundItem::OnPointerClick(Engine::UI::PointerEventData&) {
    OnClick();
}

}  // namespace Framework::AudioSound
