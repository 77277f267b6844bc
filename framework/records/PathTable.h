#pragma once
// An insert-only hash table from short strings to 32-bit values, laid out for
// lookups in large tables: one flat slot array (open addressing, linear
// probing) and the keys packed in one byte arena, so a lookup touches about two
// cache lines instead of chasing list nodes. Used for the asset path map, which
// holds every asset path of the file list.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Framework::Asset {

class PathTable {
public:
    // Room for this many keys of this many bytes in total without regrowing.
    void Reserve(std::size_t keys, std::size_t keyBytes);

    // Adds key -> value. False (table unchanged) if the key is already there;
    // existing then receives its value.
    bool Insert(std::string_view key, std::uint32_t value, std::uint32_t* existing = nullptr);

    std::optional<std::uint32_t> Find(std::string_view key) const;

    std::size_t Size() const { return _count; }

private:
    // Slot: high 32 bits a tag from the hash, low 32 bits the key's arena
    // offset + 1; 0 is an empty slot.
    static std::uint64_t Hash(std::string_view key);
    std::size_t Probe(std::string_view key, std::uint64_t hash, bool& found) const;
    std::string_view KeyAt(std::uint32_t offset) const;
    std::uint32_t ValueAt(std::uint32_t offset) const;
    void Rehash(std::size_t capacity);

    std::vector<std::uint64_t> _slots;
    std::vector<char> _arena;  // per key: u32 length, the bytes, u32 value
    std::size_t _count = 0;
};

}  // namespace Framework::Asset
