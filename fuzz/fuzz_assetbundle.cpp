// The bundle container reader: whatever it accepts must be self-consistent and
// survive a rewrite by the container writer.
#include <stdexcept>
#include <vector>

#include "engine/assetbundle/AssetBundleFile.h"
#include "fuzz/FuzzCommon.h"

// Opens the input as a bundle container, checks its entries and payloads against its own table,
// and copies them into a writer as it goes. If each entry could be copied, the writer's output is
// opened and compared with the first container. Two flags carry the outcome of the loop: one for
// payloads that could be read, one for a container that can be rewritten.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::string error;
    auto file = Engine::AssetBundleFile::FromBytes(bytes, &error);
    if (!file) {
        FuzzSupport::Check(!error.empty(), "refusal without a reason");
        return 0;
    }
    FuzzSupport::Check(file->FileSize() == size, "file size differs from the data");

    Engine::AssetBundleFileWriter writer(file->Name());
    bool rewritable = true;
    bool allPayloadsRead = true;
    for (const auto& entry : file->Entries()) {
        FuzzSupport::Check(entry.offset <= size && entry.size <= size, "entry outside the data");
        const auto* found = file->Find(entry.path);
        FuzzSupport::Check(found != nullptr, "listed entry not found by its path");
        auto payload = file->ReadPayload(entry);
        if (!payload) {
            // The loop goes on after a refused payload, so the remaining entries are still
            // checked.
            allPayloadsRead = false;  // CRC mismatch: refused at read, which is the point
            rewritable = false;
            continue;
        }
        // Must precede Add, which is given the payload by move.
        FuzzSupport::Check(payload->size() == entry.size, "payload size differs from the table");
        try {
            writer.Add(entry.path, entry.type, std::move(*payload));
        } catch (const std::invalid_argument&) {
            // The payload itself was read, so allPayloadsRead stays as it is.
            rewritable = false;  // a type or path the writer would never produce
        }
    }
    // Placed before the early return so that damaged containers are covered too: with one
    // unreadable payload among three, VerifyPayloads() must be false.
    FuzzSupport::Check(file->VerifyPayloads() == allPayloadsRead,
                       "verification disagrees with payload reads");
    // The writer lacks at least one entry here, so the entry counts below could not match.
    if (!rewritable) return 0;

    auto again = Engine::AssetBundleFile::FromBytes(writer.ToBytes(), &error);
    FuzzSupport::Check(again.has_value(), "rewritten container unreadable");
    FuzzSupport::Check(again->Name() == file->Name(), "name changed");
    FuzzSupport::Check(again->Entries().size() == file->Entries().size(), "entry count changed");
    for (const auto& entry : file->Entries()) {
        // Matched by path, so the writer is free to order entries differently.
        const auto* other = again->Find(entry.path);
        FuzzSupport::Check(other && other->type == entry.type && other->size == entry.size, "entry changed");
        FuzzSupport::Check(again->ReadPayload(*other) == file->ReadPayload(entry), "payload changed");
    }
    return 0;
}
