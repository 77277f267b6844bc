/*
 * Decides whether one dotted version text is newer than another. Both texts are split at the dots,
 * their first three parts are parsed as integers and compared as numbers, and a parse failure is
 * logged and answered with false.
 */
#include "framework/core/BuildUtils.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "framework/core/Global.h"

namespace Framework::Core {

namespace {

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part, so
// the result is never empty.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Integer parse as version texts are written: optional blanks around, optional sign.
int ParseInt(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t");
    std::size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) throw std::invalid_argument("Input string was not in a correct format.");
    std::string_view v(text.data() + b, e - b + 1);
    // std::from_chars accepts a leading minus but no plus, so the plus is removed first.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    int out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec == std::errc::result_out_of_range)
        throw std::overflow_error("Value was either too large or too small for an Int32.");
    // The end pointer must reach the end of the text; otherwise "3a" would pass as 3.
    if (ec != std::errc() || p != v.data() + v.size() || v.empty())
        throw std::invalid_argument("Input string was not in a correct format.");
    return out;
}

}  // namespace

bool BuildUtils::CheckIsNewVersion(const std::string& sourceVersion, const std::string& targetVersion) {
    auto source = Split(sourceVersion);
    auto target = Split(targetVersion);
    if (source.size() < 3 || target.size() < 3) return false;
    try {
        std::array<int, 3> s{}, t{};
        for (int i = 0; i < 3; ++i) {
            s[i] = ParseInt(source[i]);
            t[i] = ParseInt(target[i]);
        }
        // std::array compares element by element from the front, major first. From "1.2.9" to
        // "1.2.10" is newer because 10 > 9, where a text comparison would say otherwise; equal
        // versions give false.
        return t > s;
    } catch (const std::exception& e) {
        Global::LogManager().GlobalLogger().ErrorFormat(
            "parse version error. clientversion: {0} serverversion: {1}\n {2}\n{3}",
            {sourceVersion, targetVersion, std::string(e.what()),
             std::string("at BuildUtils.CheckIsNewVersion")});
        return false;
    }
}

}  // namespace Framework::Core
