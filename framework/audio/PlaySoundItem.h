#pragma once
// Plays a configured clip when its UI element is shown (music, and effects set
// to play on awake) or clicked (effects that do not play on awake). Music
// names are "BGM/" + ClipName, effects "Effect/" + ClipName; these never lower
// the music.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Serialization.h"
#include "engine/ui/EventSystem.h"

namespace Framework::AudioSound {

class PlaySoundItem : public Engine::MonoBehaviour, public Engine::UI::IPointerClickHandler {
public:
    std::string ClipName;
    bool BGM = false;
    bool Effect = false;
    std::string Sign;
    bool Loop = false;
    bool PlayOnAwake = false;

    void OnPointerClick(Engine::UI::PointerEventData& eventData) override;
    // The click without event data.
    void OnClick();

    EMBER_COMPONENT(PlaySoundItem, "PlaySoundItem", EMBER_FIELD(ClipName), EMBER_FIELD(BGM),
                    EMBER_FIELD(Effect), EMBER_FIELD(Sign), EMBER_FIELD(Loop), EMBER_FIELD(PlayOnAwake));

protected:
    void OnEnable() override;

private:
    void PlayEffect();
};

}  // namespace Framework::AudioSound
