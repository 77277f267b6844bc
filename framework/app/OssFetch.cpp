#include "framework/app/OssFetch.h"

#include "framework/core/Global.h"
#include "framework/downloader/HttpHelper.h"

namespace Framework::Core::detail {

void StartOssFetch(const std::string& url, std::function<void(std::span<const std::uint8_t>)> done) {
    // Not waited for: the record is applied whenever it arrives.
    Global::StartCoroutine(Framework::Downloader::HttpHelper::ReadUrlToBytesRoutine(url, std::move(done)));
}

}  // namespace Framework::Core::detail
