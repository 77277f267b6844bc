/*
 * Produces random records and raw bytes from one seeded engine, for tests that need many varied
 * inputs. The record builders fill their fields through the smaller generators, and each draw
 * advances the same engine, so the results depend on the seed and on the exact order of calls.
 * Adding or moving a draw therefore changes whatever is generated after it. The distributions are
 * left to the standard library, so a seed repeats a run only with the same library.
 */
#pragma once
// Seeded generators of records for round-trip tests and benchmarks.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/records/ABFileInfo.h"
#include "framework/records/ApkConfigInfo.h"

namespace TestSupport {

class RecordGen {
public:
    explicit RecordGen(std::uint32_t seed) : _rng(seed) {}

    // Both bounds are included, and lo must not be greater than hi.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    std::int32_t AnyInt32() {
        return static_cast<std::int32_t>(std::uniform_int_distribution<std::uint32_t>()(_rng));
    }
    std::uint32_t AnyUInt32() { return std::uniform_int_distribution<std::uint32_t>()(_rng); }

    // Valid UTF-8 mixing ASCII, Chinese, 2-byte and 4-byte characters.
    std::string Text(int maxChars) {
        static const char* const pieces[] = {"a",  "Z",  "/",    ".", "_", "0",   " ",
                                             "资", "源", "主城", "é", "😀", "\x7f"};
        std::string s;
        // The limit counts pieces, not characters or bytes. "主城" is one piece of two characters
        // and six bytes, so Text(12) can return up to 72 bytes.
        int n = Int(0, maxChars);
        for (int i = 0; i < n; ++i)
            s += pieces[Int(0, static_cast<int>(std::size(pieces)) - 1)];
        return s;
    }

    std::vector<std::string> Texts(int maxCount, int maxChars) {
        std::vector<std::string> v(static_cast<std::size_t>(Int(0, maxCount)));
        for (auto& s : v)
            s = Text(maxChars);
        return v;
    }

    std::vector<std::uint8_t> Bytes(int maxCount) {
        std::vector<std::uint8_t> v(static_cast<std::size_t>(Int(0, maxCount)));
        for (auto& b : v)
            b = static_cast<std::uint8_t>(Int(0, 255));
        return v;
    }

    Framework::Asset::ABFileInfo FileInfo() {
        Framework::Asset::ABFileInfo info;
        info.ABName = Text(12);
        info.VariantName = Text(4);
        info.UserData = Bytes(16);
        // One draw in four takes any 32-bit value, so locations outside 0 to 2 have to survive a
        // round trip as well; the other draws stay within 0 to 2.
        info.Location =
            static_cast<Framework::Asset::ABLocationType>(Int(0, 3) == 3 ? AnyInt32() : Int(0, 2));
        info.DownloadInfo.Priority = AnyInt32();
        info.DownloadInfo.Crc = AnyUInt32();
        info.DownloadInfo.HashCode = Text(32);
        info.LoadInfo.AssetPaths = Texts(6, 20);
        info.LoadInfo.AllDependencies = Texts(4, 12);
        return info;
    }

    Framework::Core::ApkConfigInfo Config() {
        Framework::Core::ApkConfigInfo c;
        c.Host = Text(16);
        c.Port = AnyInt32();
        c.Channel = AnyInt32();
        c.ChannelName = Text(10);
        return c;
    }

private:
    std::mt19937 _rng;
};

}  // namespace TestSupport
