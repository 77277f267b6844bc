#pragma once
// Distribution channels and countries. 0 is the maker's own channel, 5 to 8 are
// the publisher's; 7 is the PC client.
#include <cstdint>

namespace Framework::Core {

enum class EnumGameAgency : std::int32_t {
    tarvo = 0,
    quillmereqq = 5,
    quillmere = 6,
    quillmerepc = 7,
    quillmerezhanzhang = 8,
};

enum class EnumGameAgencyDefine : std::int32_t {
    CHANNEL_TARVO = 0,
    CHANNEL_QUILLMERE_QQ = 5,
    CHANNEL_QUILLMERE = 6,
    CHANNEL_QUILLMERE_PC = 7,
    CHANNEL_QUILLMERE_ZHANZHANG = 8,
};

enum class EnumCountry : std::int32_t {
    ZH_CN = 0,
    EN_US = 1,
};

}  // namespace Framework::Core
