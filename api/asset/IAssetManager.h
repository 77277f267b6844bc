#pragma once
// The asset manager as the start-up phases and Global see it. The asset
// subsystem extends this interface with its loading members.
#include "api/core/IServer.h"

namespace Framework::Asset {

class IAssetManager : public virtual Core::IServer {};

}  // namespace Framework::Asset
