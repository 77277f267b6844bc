#pragma once
// Countdown texts for the user interface from a number of seconds: fields
// joined by ":" (type 0) or each followed by its unit character (type 1:
// 天 days, 时 hours, 分 minutes, 秒 seconds). Any other type gives "".
// Fields below ten get a leading "0"; the leading field is not capped (the
// minutes of the minutes-and-seconds form may exceed 59). Negative or NaN
// times count as 0, and times beyond the int32 range are capped to it.
#include <cstdint>
#include <string>

namespace Framework::Timer {

class TimeConversion {
public:
    static std::string FloatConversionTimeMS(float time, std::int32_t type = 0);
    static std::string FloatConversionTimeHMS(float time, std::int32_t type = 0);
    static std::string FloatConversionTimeDHMS(float time, std::int32_t type = 0);
};

}  // namespace Framework::Timer
