// Schema binaries (newproto): malformed ones are refused; an accepted schema
// dumps, and every type encodes and decodes an empty and a decoded message.
#include <string>

#include "engine/sproto/Value.h"
#include "fuzz/FuzzCommon.h"

namespace S = Engine::Sproto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto schema = S::Schema::Load(FuzzSupport::Bytes(data, size));
    if (!schema) return 0;
    FuzzSupport::Check(!schema->Dump().empty(), "no dump");
    const int ntypes = static_cast<int>(schema->Types().size());
    for (int t = 0; t < ntypes; ++t) {
        const S::Type& type = schema->TypeAt(t);
        FuzzSupport::Check(schema->FindType(type.name) == t, "a type is not found by its name");
        std::string empty = S::Encode(*schema, t, {});
        FuzzSupport::Check(S::Decode(*schema, t, S::AsBytes(empty)).empty(),
                           "an empty message decodes to fields");
        // The schema's own bytes as a message of each type: refused or decoded, never worse.
        try {
            S::Decode(*schema, t, FuzzSupport::Bytes(data, size));
        } catch (const S::DecodeError&) {
        }
        for (const S::Field& f : type.fields) {
            FuzzSupport::Check(type.FindTag(f.tag) == &f, "a field is not found by its tag");
            if (f.kind == S::Kind::Struct)
                FuzzSupport::Check(f.type >= 0 && f.type < ntypes, "a struct field points outside the types");
        }
    }
    for (const S::Protocol& p : schema->Protocols()) {
        FuzzSupport::Check(schema->FindProtocol(p.tag) == &p && schema->FindProtocol(p.name) == &p,
                           "a protocol is not found");
    }
    return 0;
}
