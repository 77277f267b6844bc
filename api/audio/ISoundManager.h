#pragma once
// Music and sound effects by clip name, as Global sees the manager. The audio
// subsystem extends this interface.
#include "api/core/IServer.h"

namespace Framework::AudioSound {

class ISoundManager : public virtual Core::IServer {};

}  // namespace Framework::AudioSound
