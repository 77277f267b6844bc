#pragma once
// The argument and result bags that cross the channel SDK interface: text keys
// to plain values (none, bool, integer, number, text).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace SDK {

struct SDKNone {
    bool operator==(const SDKNone&) const { return true; }
};
using SDKValue = std::variant<SDKNone, bool, std::int64_t, double, std::string>;

class SDKArgs {
public:
    void Set(const std::string& key, SDKValue value) { _values[key] = std::move(value); }
    void Set(const std::string& key, const char* text) { _values[key] = std::string(text); }
    void Set(const std::string& key, const std::string& text) { _values[key] = text; }
    void Set(const std::string& key, bool value) { _values[key] = value; }
    void Set(const std::string& key, int value) { _values[key] = static_cast<std::int64_t>(value); }

    // The value, or none when the key is absent.
    std::optional<SDKValue> Get(const std::string& key) const {
        auto it = _values.find(key);
        if (it == _values.end()) return std::nullopt;
        return it->second;
    }
    // The value as a T: `def` when the key is absent or holds another kind;
    // none when a none is stored.
    template <typename T>
    std::optional<T> Get(const std::string& key, std::optional<T> def) const {
        auto it = _values.find(key);
        if (it == _values.end()) return def;
        if (std::holds_alternative<SDKNone>(it->second)) return std::nullopt;
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return def;
    }
    template <typename T>
    T Get(const std::string& key, T def) const {
        return Get<T>(key, std::optional<T>(std::move(def))).value_or(T{});
    }
    std::string Text(const std::string& key, std::string def = {}) const {
        return Get<std::string>(key, std::move(def));
    }

    bool Contains(const std::string& key) const { return _values.count(key) > 0; }
    const std::map<std::string, SDKValue>& Values() const { return _values; }
    bool operator==(const SDKArgs&) const = default;

private:
    std::map<std::string, SDKValue> _values;
};

// Arguments of an SDK operation.
class SDKParams : public SDKArgs {};
// A result reported by an adapter; every one carries "result" (a bool).
class SDKResult : public SDKArgs {};

}  // namespace SDK
