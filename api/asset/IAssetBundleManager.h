#pragma once
// The asset bundle manager as the start-up phases and Global see it. The bundle
// subsystem extends this interface with its loading members.
#include "api/core/IServer.h"

namespace Framework::Asset {

class IAssetBundleManager : public virtual Core::IServer {};

}  // namespace Framework::Asset
