#pragma once
// The update file list read in place. The list's bytes are kept as they came
// and one validating pass notes where each entry's fields lie, so a read costs
// a few allocations however long the list is, and the fields are handed out as
// views into those bytes. It accepts exactly the bytes that
// BinaryFileTools::TryGetABFileInfos accepts and yields the same values (a
// string that is not well-formed UTF-8 is decoded once into a side store).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/records/ABFileInfo.h"

namespace Framework::Asset {

// Where a string or an array lies in a FileList: the offset of its length
// field, in the list's bytes or (past their end) in the side store.
using FileListRef = std::uint32_t;

// The strings of one array field, read as they are walked.
class FileListStrings {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        Iterator() = default;
        std::string_view operator*() const {
            const std::int32_t n = LengthAt(_at);
            return n <= 0 ? std::string_view() : std::string_view(_at + 4, static_cast<std::size_t>(n));
        }
        Iterator& operator++() {
            const std::int32_t n = LengthAt(_at);
            _at += 4 + (n > 0 ? static_cast<std::size_t>(n) : 0);
            _ref += 4 + (n > 0 ? static_cast<std::uint32_t>(n) : 0);
            --_left;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        // Iterators of one array compare by how many strings are left.
        bool operator==(const Iterator& other) const { return _left == other._left; }
        // The current string's reference in its list.
        FileListRef Ref() const { return _ref; }

    private:
        friend class FileListStrings;
        Iterator(const char* at, FileListRef ref, std::size_t left) : _at(at), _ref(ref), _left(left) {}
        const char* _at = nullptr;
        FileListRef _ref = 0;
        std::size_t _left = 0;
    };

    FileListStrings() = default;
    std::size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    Iterator begin() const { return Iterator(_first, _firstRef, _count); }
    Iterator end() const { return Iterator(nullptr, 0, 0); }
    std::vector<std::string> ToVector() const {
        std::vector<std::string> out;
        out.reserve(_count);
        for (std::string_view s : *this)
            out.emplace_back(s);
        return out;
    }

    static std::int32_t LengthAt(const char* at) {
        std::int32_t n;
        std::memcpy(&n, at, sizeof n);
        return n;
    }

private:
    friend class FileList;
    FileListStrings(const char* first, FileListRef firstRef, std::size_t count)
        : _first(first), _firstRef(firstRef), _count(count) {}
    const char* _first = nullptr;
    FileListRef _firstRef = 0;
    std::size_t _count = 0;
};

class FileList {
public:
    using ByteList = std::vector<std::uint8_t>;
    using ByteSpan = std::span<const std::uint8_t>;

    // The list from byte 0, as TryGetABFileInfos reads it (bytes after it are
    // kept but ignored). On failure out is empty and error (if given) receives
    // the reason TryGetABFileInfos gives. The first form keeps the vector, the
    // second copies the bytes.
    static bool TryRead(ByteList&& bytes, FileList& out, std::string* error = nullptr);
    static bool TryRead(ByteSpan bytes, FileList& out, std::string* error = nullptr);
    // Records already in memory; their strings are taken as they are. Throws
    // std::length_error for a list beyond what the offsets can address.
    static FileList FromInfos(const std::vector<ABFileInfo>& infos);

    std::size_t Size() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

    std::string_view ABName(std::size_t i) const { return StringAt(_entries[i].name); }
    std::string_view VariantName(std::size_t i) const { return StringAt(_entries[i].variant); }
    std::span<const std::uint8_t> UserData(std::size_t i) const;
    ABLocationType Location(std::size_t i) const { return static_cast<ABLocationType>(_entries[i].location); }
    std::int32_t Priority(std::size_t i) const { return _entries[i].priority; }
    std::uint32_t Crc(std::size_t i) const { return _entries[i].crc; }
    std::string_view HashCode(std::size_t i) const { return StringAt(_entries[i].hash); }
    FileListStrings AssetPaths(std::size_t i) const { return StringsAt(_entries[i].paths); }
    FileListStrings AllDependencies(std::size_t i) const { return StringsAt(_entries[i].deps); }

    // One entry, or all, as records of their own.
    ABFileInfo Info(std::size_t i) const;
    std::vector<ABFileInfo> Infos() const;

    FileListRef NameRef(std::size_t i) const { return _entries[i].name; }
    // A cache hint for the list's bytes from one reference up to another
    // (at most 64 KiB; nothing for the side store).
    void PrefetchBytes(FileListRef from, FileListRef to) const {
        if (to > _base) to = _base;
        if (from >= to) return;
        const std::size_t n = std::min<std::size_t>(to - from, std::size_t{1} << 16);
        const char* at = reinterpret_cast<const char*>(_bytes.data()) + from;
        for (std::size_t k = 0; k < n; k += 64)
            __builtin_prefetch(at + k);
    }
    // Asset paths of all entries together.
    std::size_t AssetPathCount() const { return _assetPaths; }
    std::string_view StringAt(FileListRef ref) const {
        const char* at = At(ref);
        const std::int32_t n = FileListStrings::LengthAt(at);
        return n <= 0 ? std::string_view() : std::string_view(at + 4, static_cast<std::size_t>(n));
    }

private:
    struct Entry {
        FileListRef name, variant, userData, hash, paths, deps;
        std::int32_t location, priority;
        std::uint32_t crc;
    };
    class Parser;

    const char* At(FileListRef ref) const {
        return ref < _base ? reinterpret_cast<const char*>(_bytes.data()) + ref
                           : _side.data() + (ref - _base);
    }
    FileListStrings StringsAt(FileListRef ref) const {
        const std::int32_t n = FileListStrings::LengthAt(At(ref));
        return FileListStrings(At(ref) + 4, ref + 4, static_cast<std::size_t>(n));
    }
    static bool Read(ByteSpan bytes, bool checkText, FileList& out, std::string* error);

    ByteList _bytes;
    FileListRef _base = 0;    // references from here on are in _side
    std::vector<char> _side;  // strings and arrays that had to be decoded
    std::vector<Entry> _entries;
    std::size_t _assetPaths = 0;
};

}  // namespace Framework::Asset
