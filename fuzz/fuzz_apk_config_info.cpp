// The channel configuration record, and applying it.
#include "framework/config/AppConst.h"
#include "framework/config/AppConstTools.h"
#include "framework/records/BinaryFileTools.h"
#include "fuzz/FuzzCommon.h"

using Framework::Asset::BinaryFileTools;
using Framework::Core::AppConst;

// Puts the record through a round trip, then gives the same bytes to WebRequestCallBack and
// compares the AppConst values with the record read first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::QuietConsole();
    auto bytes = FuzzSupport::Bytes(data, size);
    Framework::Core::ApkConfigInfo info;
    const bool ok = BinaryFileTools::TryGetApkConfigInfo(bytes, info);
    if (ok) {
        BinaryFileTools::ByteList again;
        BinaryFileTools::ToBytes(again, info);
        Framework::Core::ApkConfigInfo back;
        FuzzSupport::Check(BinaryFileTools::TryGetApkConfigInfo(again, back) && back == info,
                           "round trip changed the record");
    } else {
        FuzzSupport::Check(info == Framework::Core::ApkConfigInfo{}, "failed read left output");
    }

    // Host and Port are static and outlive a call, so without this reset a value applied for an
    // earlier input would still stand when this one is refused.
    AppConst::ResetRuntimeValues();
    Framework::Core::AppConstTools::WebRequestCallBack(bytes);
    // A readable record is still not applied when its port is out of range: 65535 is taken, 0 and
    // 65536 leave Port 0 and Host empty.
    const bool applied = ok && info.Port >= 1 && info.Port <= 65535;
    FuzzSupport::Check(AppConst::Port == (applied ? info.Port : 0), "port applied wrongly");
    FuzzSupport::Check(AppConst::Host == (applied ? info.Host : std::string()), "host applied wrongly");
    return 0;
}
