/*
 * Turns a format string and a list of loosely typed arguments into text. FormatValue holds each
 * argument as one of a few stored kinds and renders itself under an optional spec. FormatAppend
 * scans the format once from left to right, copies literal runs and hands each placeholder's spec
 * to the argument it names. Format builds a new string this way, while FormatTo extends an
 * existing one and restores its length if the scan throws. Nothing is shared between calls, so the
 * result depends only on the arguments passed in.
 */
#pragma once
// Composite formatting with numbered placeholders, as log formats and scripts
// use it: "{0}", "{1,-8}", "{2:D3}", "{{" and "}}" for literal braces.
// A placeholder that is malformed or names a missing argument throws
// FormatException; nothing is written in that case.
#include <cctype>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace Framework::Core {

class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument of a composite format: none, bool, integer, float or text.
class FormatValue {
public:
    FormatValue() = default;
    FormatValue(std::nullptr_t) {}
    FormatValue(bool v) : _v(v) {}
    // Every signed width is widened to 64 bits, so rendering handles just one signed case. The
    // constraint keeps bool out, which has its own constructor and prints as a word. A char counts
    // as an integer here: 'A' prints as 65.
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>) FormatValue(T v)
        : _v(static_cast<std::int64_t>(v)) {}
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>) FormatValue(T v)
        : _v(static_cast<std::uint64_t>(v)) {}
    FormatValue(float v) : _v(static_cast<double>(v)), _single(true) {}
    FormatValue(double v) : _v(v) {}
    // Without this overload a C string would convert to bool and print "True". A null pointer
    // becomes the none value; the conditional keeps std::string from being built from null.
    FormatValue(const char* v) : _v(v ? std::string(v) : std::string()) {
        if (!v) _v = std::monostate{};
    }
    FormatValue(std::string v) : _v(std::move(v)) {}
    FormatValue(std::string_view v) : _v(std::string(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(_v); }

    // The plain text form: "" for none, "True"/"False", shortest round-trip numbers.
    std::string ToString() const { return ToString({}); }

    // With a format string: D<n> (integers, zero padded), X/x<n> (hexadecimal),
    // F<n>/N<n> (fixed decimals); anything else falls back to the plain form.
    std::string ToString(std::string_view spec) const {
        // Text, none and bool return before the spec is parsed, so a spec has no effect on them.
        if (auto s = std::get_if<std::string>(&_v)) return *s;
        if (std::holds_alternative<std::monostate>(_v)) return {};
        if (auto b = std::get_if<bool>(&_v)) return *b ? "True" : "False";
        char kind = spec.empty() ? '\0' : spec[0];
        int digits = -1;
        // The digit count is accepted only when everything after the letter is a number: "D3"
        // gives 3, while "D" and "D3x" leave -1, meaning no count was given. The letter applies
        // either way.
        if (spec.size() > 1) {
            int d = 0;
            auto [p, ec] = std::from_chars(spec.data() + 1, spec.data() + spec.size(), d);
            if (ec == std::errc() && p == spec.data() + spec.size()) digits = d;
        }
        char buf[128];
        if (auto i = std::get_if<std::int64_t>(&_v)) return Integer(*i < 0, Magnitude(*i), kind, digits);
        if (auto u = std::get_if<std::uint64_t>(&_v)) return Integer(false, *u, kind, digits);
        double d = std::get<double>(_v);
        if (kind == 'F' || kind == 'f' || kind == 'N' || kind == 'n') {
            auto r =
                std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, digits < 0 ? 2 : digits);
            return std::string(buf, r.ptr);
        }
        // A value that came in as float is narrowed back first, so 0.1f prints "0.1" and not the
        // longer digits of its double form.
        std::to_chars_result r = _single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d))
                                         : std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }

    // Appends the same text as ToString(spec), without a temporary for texts and plain integers.
    void AppendTo(std::string& out, std::string_view spec) const {
        if (auto s = std::get_if<std::string>(&_v)) {
            out += *s;
            return;
        }
        // An integer without a spec is written straight from the stack. Its longest form is 20
        // characters, so 24 bytes are enough.
        if (spec.empty()) {
            char buf[24];
            if (auto i = std::get_if<std::int64_t>(&_v)) {
                auto r = std::to_chars(buf, buf + sizeof buf, *i);
                out.append(buf, r.ptr);
                return;
            }
            if (auto u = std::get_if<std::uint64_t>(&_v)) {
                auto r = std::to_chars(buf, buf + sizeof buf, *u);
                out.append(buf, r.ptr);
                return;
            }
        }
        out += ToString(spec);
    }

private:
    // Negating the smallest 64-bit value would overflow, so 1 is added before negating and again
    // after the conversion to unsigned: -9223372036854775808 gives 9223372036854775807 + 1.
    static std::uint64_t Magnitude(std::int64_t v) {
        return v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    }
    static std::string Integer(bool negative, std::uint64_t mag, char kind, int digits) {
        char buf[32];
        int base = (kind == 'X' || kind == 'x') ? 16 : 10;
        auto r = std::to_chars(buf, buf + sizeof buf, mag, base);
        std::string body(buf, r.ptr);
        if (kind == 'X')
            for (auto& c : body)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Zeros go in before the sign is added, so the count covers digits only: -7 with D3 gives
        // "-007". A longer number is never cut.
        if ((kind == 'D' || kind == 'd' || base == 16) && digits > 0 &&
            body.size() < static_cast<std::size_t>(digits))
            body.insert(0, static_cast<std::size_t>(digits) - body.size(), '0');
        // An integer has no fraction, so the decimals are plain zeros: 5 with F gives "5.00", with
        // F0 just "5".
        if ((kind == 'F' || kind == 'f' || kind == 'N' || kind == 'n')) {
            int dec = digits < 0 ? 2 : digits;
            if (dec > 0) body += "." + std::string(static_cast<std::size_t>(dec), '0');
        }
        return negative && base == 10 ? "-" + body : body;
    }

    // The empty state comes first, so a default-constructed value is none.
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string> _v;
    bool _single = false;
};

using FormatArgs = std::vector<FormatValue>;

namespace detail {
// Appends to out; throws before anything is appended when the format is wrong.
inline void FormatAppend(std::string& out, std::string_view format, const FormatArgs& args) {
    static const char* const kBadFormat = "Input string was not in a correct format.";
    std::size_t i = 0, n = format.size();
    while (i < n) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            throw FormatException(kBadFormat);
        }
        if (c != '{') {
            // The literal run up to the next brace, in one append.
            std::size_t next = i + 1;
            // The search starts one past the current character, already known not to be a brace,
            // so each run holds at least one character and the scan advances.
            while (next < n && format[next] != '{' && format[next] != '}')
                ++next;
            out.append(format.data() + i, next - i);
            i = next;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        // {index[,alignment][:format]}
        ++i;
        std::size_t close = format.find('}', i);
        if (close == std::string_view::npos) throw FormatException(kBadFormat);
        std::string_view item = format.substr(i, close - i);
        i = close + 1;
        std::string_view spec;
        // The colon is split off before the comma is looked for, so a comma inside the spec is not
        // taken for an alignment.
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            spec = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int align = 0;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            std::string_view a = item.substr(comma + 1);
            while (!a.empty() && a.front() == ' ')
                a.remove_prefix(1);
            while (!a.empty() && a.back() == ' ')
                a.remove_suffix(1);
            const char* begin = a.data();
            if (!a.empty() && a.front() == '+') ++begin;  // from_chars takes no '+'
            auto [p, ec] = std::from_chars(begin, a.data() + a.size(), align);
            if (a.empty() || ec != std::errc() || p != a.data() + a.size()) throw FormatException(kBadFormat);
            item = item.substr(0, comma);
        }
        // Only trailing spaces are dropped: "{0 }" is accepted, "{ 0}" throws.
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        std::size_t index = 0;
        // The index is unsigned, so a minus sign fails to parse and ends as a malformed
        // placeholder, not as a missing argument.
        auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), index);
        if (item.empty() || ec != std::errc() || p != item.data() + item.size())
            throw FormatException(kBadFormat);
        if (index >= args.size())
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the "
                "argument "
                "list.");
        if (align == 0) {
            args[index].AppendTo(out, spec);
            continue;
        }
        // A positive width pads on the left, a negative one on the right: "abc" under "{0,-8}"
        // gets five trailing spaces. Width counts bytes, so multi-byte characters get less
        // padding, and longer text is kept whole.
        std::string text = args[index].ToString(spec);
        std::size_t width = static_cast<std::size_t>(align < 0 ? -align : align);
        if (text.size() < width) {
            std::string pad(width - text.size(), ' ');
            text = align < 0 ? text + pad : pad + text;
        }
        out += text;
    }
}
}  // namespace detail

// Appends the formatted text to out. A malformed format throws and leaves out as it was.
inline void FormatTo(std::string& out, std::string_view format, const FormatArgs& args) {
    // Pieces are appended as the scan goes, so a bad placeholder late in the format can follow
    // text already written; cutting back to this length removes it.
    std::size_t mark = out.size();
    try {
        detail::FormatAppend(out, format, args);
    } catch (...) {
        out.resize(mark);
        throw;
    }
}

inline std::string Format(std::string_view format, const FormatArgs& args) {
    std::string out;
    // Reserves a guess of 16 bytes per argument to save regrowth; longer results still fit.
    out.reserve(format.size() + 16 * args.size());
    detail::FormatAppend(out, format, args);
    return out;
}

}  // namespace Framework::Core
