#pragma once
// Designer values as Lua values.
#include <variant>

#include "engine/lua/Lua.h"
#include "framework/lua/KeyValueDataSource.h"

namespace Framework::Lua {

// Integers become Lua integers (unsigned 64-bit ones by their bit pattern),
// floats numbers, text and custom bytes strings, none nil.
inline Engine::Lua::Value ToLuaValue(const ValueEntry::Boxed& boxed) {
    return std::visit(
        [](const auto& x) -> Engine::Lua::Value {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                return Engine::Lua::Value();
            else if constexpr (std::is_same_v<X, std::vector<std::uint8_t>>)
                return Engine::Lua::Value(std::string(x.begin(), x.end()));
            else if constexpr (std::is_same_v<X, std::uint64_t>)
                return Engine::Lua::Value(static_cast<std::int64_t>(x));
            else
                return Engine::Lua::Value(x);
        },
        boxed);
}

}  // namespace Framework::Lua
