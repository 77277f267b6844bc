#include "framework/timer/TimeConversion.h"

#include <cmath>

namespace Framework::Timer {
namespace {

// Conversion to int32 toward zero, saturating instead of overflowing.
std::int32_t Trunc(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// The arithmetic below stays in single precision, field by field, so that the
// texts match what the game's countdowns always showed at field boundaries.
float Sanitize(float time) {
    if (std::isnan(time) || time < 0.0f) return 0.0f;
    if (time > 2147483520.0f) return 2147483520.0f;  // the largest float below 2^31
    return time;
}

void Field(std::string& out, std::int32_t value, bool padded) {
    if (padded) out += '0';
    out += std::to_string(value);
}

}  // namespace

std::string TimeConversion::FloatConversionTimeMS(float time, std::int32_t type) {
    if (type != 0 && type != 1) return {};
    time = Sanitize(time);
    const std::int32_t minutes = Trunc(time / 60.0f);
    const std::int32_t seconds = Trunc(std::fmod(time, 60.0f));
    std::string out;
    Field(out, minutes, minutes < 10);
    out += type == 0 ? ":" : "分";
    Field(out, seconds, seconds < 10);
    if (type == 1) out += "秒";
    return out;
}

std::string TimeConversion::FloatConversionTimeHMS(float time, std::int32_t type) {
    if (type != 0 && type != 1) return {};
    time = Sanitize(time);
    const std::int32_t t = Trunc(time);
    const std::int32_t hours = t / 3600;
    const std::int32_t r = Trunc(time - static_cast<float>(hours * 3600));
    const std::int32_t minutes = r / 60;
    const std::int32_t seconds =
        Trunc(time - static_cast<float>(hours * 3600) - static_cast<float>(minutes * 60));
    std::string out;
    Field(out, hours, t < 36000);
    out += type == 0 ? ":" : "时";
    Field(out, minutes, r < 600);
    out += type == 0 ? ":" : "分";
    Field(out, seconds, seconds < 10);
    if (type == 1) out += "秒";
    return out;
}

std::string TimeConversion::FloatConversionTimeDHMS(float time, std::int32_t type) {
    if (type != 0 && type != 1) return {};
    time = Sanitize(time);
    const std::int32_t h = Trunc(time / 3600.0f);
    const std::int32_t days = h / 24;
    const std::int32_t hours = Trunc(time / 3600.0f - static_cast<float>(days * 24));
    // days * 86400 overflows int32 beyond 24,855 days; the product is taken in
    // 64 bits and then rounded to float like the other terms.
    const float daySeconds = static_cast<float>(static_cast<std::int64_t>(days) * 86400);
    const std::int32_t minutes = Trunc((time - static_cast<float>(hours * 3600) - daySeconds) / 60.0f);
    const std::int32_t seconds =
        Trunc(time - static_cast<float>(hours * 3600) - static_cast<float>(minutes * 60) - daySeconds);
    std::string out;
    Field(out, days, h < 240);
    out += type == 0 ? ":" : "天";
    Field(out, hours, hours < 10);
    out += type == 0 ? ":" : "时";
    Field(out, minutes, minutes < 10);
    out += type == 0 ? ":" : "分";
    Field(out, seconds, seconds < 10);
    if (type == 1) out += "秒";
    return out;
}

}  // namespace Framework::Timer
