#pragma once
// A dynamic_cast remembered per pair of types. A dynamic_cast that fails
// compares type names all along the object's class hierarchy, and component
// queries make thousands of them a frame; the offset from a complete object to
// its T part (or that it has none) depends only on its dynamic type and T.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace Engine {

template <typename T, typename B>
T* FastCast(B* p) {
    static_assert(std::is_polymorphic_v<B>, "FastCast needs a polymorphic source type");
    static_assert(!std::is_const_v<B> || std::is_const_v<T>, "FastCast must not drop const");
    using Target = std::remove_const_t<T>;
    using Source = std::remove_const_t<B>;
    if constexpr (std::is_base_of_v<Target, Source>) {
        return p;
    } else {
        if (!p) return nullptr;
        Source* src = const_cast<Source*>(p);
        struct Slot {
            const std::type_info* type = nullptr;
            std::ptrdiff_t offset = 0;
        };
        static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
        // Per thread, so no locking; a collision only costs a real cast.
        thread_local Slot slots[64];
        const std::type_info* type = &typeid(*src);
        Slot& s = slots[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 63];
        char* whole = static_cast<char*>(dynamic_cast<void*>(src));
        if (s.type != type) {
            Target* t = dynamic_cast<Target*>(src);
            s.type = type;
            s.offset = t ? reinterpret_cast<char*>(t) - whole : kNone;
            return t;
        }
        return s.offset == kNone ? nullptr : reinterpret_cast<Target*>(whole + s.offset);
    }
}

}  // namespace Engine
