/*
 * Packs each key with its value into one byte arena and finds it through a slot array whose size
 * is a power of two, so a mask wraps the probe. Inserting grows the slots if needed, probes,
 * appends to the arena and then fills the slot; finding runs the same probe and changes nothing.
 * Slots hold offsets, so the arena may move as it grows. Keys are never removed, which is why a
 * probe may stop at the first empty slot.
 */
#include "framework/records/PathTable.h"

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace Framework::Asset {

namespace {

std::size_t CapacityFor(std::size_t keys) {
    // Keep the load at or below one half: short probe runs.
    std::size_t capacity = 16;
    // 8 keys fit in 16 slots; 9 need 32.
    while (capacity / 2 < keys)
        capacity *= 2;
    return capacity;
}

// The low bits pick the starting slot, so the tag uses the high half to tell apart keys that land
// close together.
std::uint32_t Tag(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace

std::uint64_t PathTable::Hash(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

// Entries are packed without padding, hence memcpy for the length. The view lasts only until the
// arena next grows.
std::string_view PathTable::KeyAt(std::uint32_t offset) const {
    std::uint32_t length;
    std::memcpy(&length, _arena.data() + offset, sizeof length);
    return {_arena.data() + offset + sizeof length, length};
}

std::uint32_t PathTable::ValueAt(std::uint32_t offset) const {
    std::uint32_t length, value;
    std::memcpy(&length, _arena.data() + offset, sizeof length);
    std::memcpy(&value, _arena.data() + offset + sizeof length + length, sizeof value);
    return value;
}

// Needs a non-empty slot array with at least one free slot, or the loop would not end for an
// absent key. Returns the key's slot, or the free one where it belongs.
std::size_t PathTable::Probe(std::string_view key, std::uint64_t hash, bool& found) const {
    const std::size_t mask = _slots.size() - 1;
    const std::uint32_t tag = Tag(hash);
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = _slots[i];
        if (slot == 0) {
            found = false;
            return i;
        }
        // Comparing tags first avoids most arena reads; equal tags prove nothing, so the key
        // itself decides.
        if (static_cast<std::uint32_t>(slot >> 32) == tag &&
            KeyAt(static_cast<std::uint32_t>(slot) - 1) == key) {
            found = true;
            return i;
        }
    }
}

void PathTable::Rehash(std::size_t capacity) {
    std::vector<std::uint64_t> old(capacity, 0);
    old.swap(_slots);
    const std::size_t mask = _slots.size() - 1;
    for (std::uint64_t slot : old) {
        if (slot == 0) continue;
        // A slot keeps only half of the hash, so the whole is computed again from the key.
        const std::uint64_t hash = Hash(KeyAt(static_cast<std::uint32_t>(slot) - 1));
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        while (_slots[i] != 0)
            i = (i + 1) & mask;
        _slots[i] = slot;
    }
}

void PathTable::Reserve(std::size_t keys, std::size_t keyBytes) {
    // Two 32-bit fields go with each key: 10 keys of 300 bytes in total reserve 380 bytes more.
    _arena.reserve(_arena.size() + keyBytes + keys * 2 * sizeof(std::uint32_t));
    const std::size_t capacity = CapacityFor(_count + keys);
    if (capacity > _slots.size()) Rehash(capacity);
}

bool PathTable::Insert(std::string_view key, std::uint32_t value, std::uint32_t* existing) {
    // Must precede Probe, whose index a rehash would make stale.
    if (_slots.empty() || (_count + 1) > _slots.size() / 2) Rehash(CapacityFor(_count + 1));
    const std::uint64_t hash = Hash(key);
    bool found = false;
    const std::size_t i = Probe(key, hash, found);
    if (found) {
        if (existing) *existing = ValueAt(static_cast<std::uint32_t>(_slots[i]) - 1);
        return false;
    }
    const std::size_t offset = _arena.size();
    const std::size_t needed = offset + key.size() + 2 * sizeof(std::uint32_t);
    // Thrown before the arena changes, so no partial entry remains; the limit also keeps offset +
    // 1 within 32 bits.
    if (key.size() > std::numeric_limits<std::uint32_t>::max() ||
        needed >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("path table exceeds 4 GB of keys");
    }
    const auto length = static_cast<std::uint32_t>(key.size());
    _arena.resize(needed);
    char* at = _arena.data() + offset;
    std::memcpy(at, &length, sizeof length);
    if (!key.empty()) std::memcpy(at + sizeof length, key.data(), key.size());
    std::memcpy(at + sizeof length + key.size(), &value, sizeof value);
    // The + 1 keeps the key at offset 0 distinct from an empty slot.
    _slots[i] = (static_cast<std::uint64_t>(Tag(hash)) << 32) | (static_cast<std::uint64_t>(offset) + 1);
    ++_count;
    return true;
}

std::optional<std::uint32_t> PathTable::Find(std::string_view key) const {
    if (_slots.empty()) return std::nullopt;
    bool found = false;
    const std::size_t i = Probe(key, Hash(key), found);
    if (!found) return std::nullopt;
    return ValueAt(static_cast<std::uint32_t>(_slots[i]) - 1);
}

}  // namespace Framework::Asset
