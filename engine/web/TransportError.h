#pragma once
// Internal to engine/web: the wording of transport failures, shared by the
// per-frame requests and the blocking client.
#include <string>

namespace Engine::detail {

// A short description of a curl failure code; `detail` is curl's own message.
std::string TransportErrorSummary(int code, const char* detail);

}  // namespace Engine::detail
