// sproto next to JSON for one realistic message (a player: a string, several
// integers and a 20-element struct array), both through their Lua modules:
// "sproto.core" encode/decode against "rapidjson" encode/decode of the same
// table, messages per second and the ratio of encode+decode. Also 0-packing
// in MB/s, and the C++ value encoder/decoder the native peers use.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/lua/Lua.h"
#include "engine/lua/Modules.h"
#include "engine/sproto/Compiler.h"
#include "engine/sproto/Value.h"

using namespace Engine::Lua;
namespace S = Engine::Sproto;

namespace {

// Compares message codecs on one shared player message. A fixture built on first use compiles the
// schema, fills a Lua state with the message and its loop functions, and keeps the encoded forms
// for the C++ tests. The Lua tests differ only in the name of the loop function they call, while
// the packing and C++ tests work straight on the fixture's bytes. A reporter turns each timing
// into messages per second as the runs finish, and main pairs those figures by benchmark name, so
// renaming a benchmark drops its row from the closing table.
constexpr int kBatch = 200;  // messages per Lua loop run

const char* kSchema = R"(
.Item { id 0 : integer  count 1 : integer  kind 2 : integer  bound 3 : boolean  name 4 : string }
.Player {
    name 0 : string
    id 1 : integer
    level 2 : integer
    gold 3 : integer
    exp 4 : integer
    vip 5 : integer
    power 6 : integer
    items 7 : *Item
}
)";

// Everything the benchmarks share. One compiled schema serves both sides: Lua gets it as the
// global bin, and C++ loads it into schema.
struct Fixture {
    Fixture() {
        bin = S::CompileSchema(kSchema);
        lua = std::make_unique<State>();
        // The modules must be registered before the script runs, because its first lines require
        // them, and bin must be set before newproto reads it.
        PreloadNativeModules(*lua);
        lua->Set("bin", bin);
        // The message, sproto_bytes and json_text are globals so that the loops and the C++ code
        // below can reach them. Item 20, for example, has id 100020, count 60, kind 0 and bound
        // true. The gold value of 3250000000 is above the signed 32-bit limit of 2147483647, so a
        // wider integer is exercised too. Each loop function returns an integer taken from its
        // last result, which is what RunLoop expects.
        lua->DoString(R"(
            local core = require "sproto.core"
            local json = require "rapidjson"
            local sp = core.newproto(bin)
            local Player = core.querytype(sp, "Player")
            local items = {}
            for i = 1, 20 do
                items[i] = { id = 100000 + i, count = i * 3, kind = i % 4, bound = i % 2 == 0, name = "item_" .. i }
            end
            message = { name = "Commander Aldric", id = 8806512, level = 57, gold = 3250000000, exp = 912345,
                        vip = 6, power = 1234567, items = items }
            sproto_bytes = core.encode(Player, message)
            json_text = json.encode(message)
            local enc, dec, jenc, jdec = core.encode, core.decode, json.encode, json.decode
            function sproto_encode(n) local r for i = 1, n do r = enc(Player, message) end return #r end
            function sproto_decode(n) local r for i = 1, n do r = dec(Player, sproto_bytes) end return r.level end
            function sproto_both(n) local r for i = 1, n do r = dec(Player, enc(Player, message)) end return r.level end
            function json_encode(n) local r for i = 1, n do r = jenc(message) end return #r end
            function json_decode(n) local r for i = 1, n do r = jdec(json_text) end return r.level end
            function json_both(n) local r for i = 1, n do r = jdec(jenc(message)) end return r.level end
            -- the two paths carry the same data
            local a, b = dec(Player, sproto_bytes), jdec(json_text)
            assert(a.items[20].name == b.items[20].name and a.gold == b.gold)
        )");
        sprotoBytes = lua->Get<std::string>("sproto_bytes");
        jsonText = lua->Get<std::string>("json_text");
        schema = S::Schema::Load(bin);
    }
    std::string bin, sprotoBytes, jsonText;
    std::shared_ptr<const S::Schema> schema;
    std::unique_ptr<State> lua;
};

// Built on the first call and shared from then on. The benchmarks reach it before their timed
// loops, so its setup is not measured.
Fixture& F() {
    static Fixture f;
    return f;
}

// Looks up a global Lua function once, then times calls that each handle kBatch messages. The cost
// of entering Lua from C++ is thus spread over 200 messages.
void RunLoop(benchmark::State& s, const char* name) {
    Function loop = F().lua->Get<Function>(name);
    for (auto _ : s)
        benchmark::DoNotOptimize(loop.Func<std::int64_t>(kBatch));
    s.SetItemsProcessed(s.iterations() * kBatch);
    // SummaryReporter reads this counter to turn time per iteration into time per message.
    s.counters["msgs"] = kBatch;
}

void Lua_SprotoEncode(benchmark::State& s) {
    RunLoop(s, "sproto_encode");
}
void Lua_SprotoDecode(benchmark::State& s) {
    RunLoop(s, "sproto_decode");
}
void Lua_SprotoEncodeDecode(benchmark::State& s) {
    RunLoop(s, "sproto_both");
}
void Lua_JsonEncode(benchmark::State& s) {
    RunLoop(s, "json_encode");
}
void Lua_JsonDecode(benchmark::State& s) {
    RunLoop(s, "json_decode");
}
void Lua_JsonEncodeDecode(benchmark::State& s) {
    RunLoop(s, "json_both");
}

// Many messages back to back, as a busy session's stream.
std::string Stream() {
    std::string out;
    // Whole messages are added until the size reaches 256 KiB, so the result may exceed it by less
    // than one message.
    while (out.size() < (256u << 10))
        out += F().sprotoBytes;
    return out;
}

void Pack(benchmark::State& s) {
    std::string plain = Stream();
    std::string out;
    for (auto _ : s) {
        // Emptied each round so the output holds one packed stream and does not grow from round to
        // round.
        out.clear();
        S::Pack(S::AsBytes(plain), out);
        benchmark::DoNotOptimize(out.data());
    }
    s.SetBytesProcessed(s.iterations() * static_cast<std::int64_t>(plain.size()));
    // Packed size over plain size, so a value below 1 means the stream shrank.
    s.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(plain.size());
}

void Unpack(benchmark::State& s) {
    std::string packed = S::Pack(S::AsBytes(Stream()));
    std::string out;
    for (auto _ : s) {
        out.clear();
        if (!S::Unpack(S::AsBytes(packed), out)) s.SkipWithError("unpack failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Measured on the unpacked bytes, the same base as Pack.
    s.SetBytesProcessed(s.iterations() * static_cast<std::int64_t>(out.size()));
}

void Cpp_Encode(benchmark::State& s) {
    const S::Schema& schema = *F().schema;
    int player = schema.FindType("Player");
    // The value to encode is decoded from the bytes Lua produced, so the C++ and Lua encoders work
    // on the same message.
    S::Struct value = S::Decode(schema, player, S::AsBytes(F().sprotoBytes));
    for (auto _ : s)
        benchmark::DoNotOptimize(S::Encode(schema, player, value));
    s.SetItemsProcessed(s.iterations());
}

void Cpp_Decode(benchmark::State& s) {
    const S::Schema& schema = *F().schema;
    int player = schema.FindType("Player");
    for (auto _ : s)
        benchmark::DoNotOptimize(S::Decode(schema, player, S::AsBytes(F().sprotoBytes)));
    s.SetItemsProcessed(s.iterations());
}

BENCHMARK(Lua_SprotoEncode);
BENCHMARK(Lua_SprotoDecode);
BENCHMARK(Lua_SprotoEncodeDecode);
BENCHMARK(Lua_JsonEncode);
BENCHMARK(Lua_JsonDecode);
BENCHMARK(Lua_JsonEncodeDecode);
BENCHMARK(Pack);
BENCHMARK(Unpack);
BENCHMARK(Cpp_Encode);
BENCHMARK(Cpp_Decode);

// Prints the usual console output and also keeps messages per second by benchmark name for the
// table in main. A repeated benchmark overwrites its entry, so the last repetition counts.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // Aggregates such as a mean or median are left out, as are failed runs, which have no
            // usable time.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            // Benchmarks without the counter count as one message per iteration.
            double msgs = 1;
            if (auto it = r.counters.find("msgs"); it != r.counters.end()) msgs = it->second.value;
            // The adjusted time is per iteration in the run's own unit, and the division brings it
            // to seconds. For example, 400000 ns / 1e9 is 0.0004 s, and 200 messages in that time
            // make 500000 per second.
            double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            perSecond[r.benchmark_name()] = msgs / seconds;
        }
    }
    std::map<std::string, double> perSecond;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& m = reporter.perSecond;
    // If a filter left out every benchmark that uses the fixture, this call builds it, so the
    // sizes are printed in any case.
    std::printf("\nmessage: %zu bytes as sproto (%zu packed), %zu bytes as JSON\n", F().sprotoBytes.size(),
                S::Pack(S::AsBytes(F().sprotoBytes)).size(), F().jsonText.size());
    std::printf("%-14s %16s %16s %8s\n", "Lua, msgs/s", "sproto", "JSON", "ratio");
    for (const char* name : {"Encode", "Decode", "EncodeDecode"}) {
        // Joins the prefix and the operation into the registered name, such as Lua_SprotoEncode.
        auto a = m.find(std::string("Lua_Sproto") + name), b = m.find(std::string("Lua_Json") + name);
        // A filter or an error can leave either side without a figure, and the row is then
        // skipped.
        if (a == m.end() || b == m.end()) continue;
        // The ratio is sproto over JSON in messages per second, so above 1 sproto is faster.
        std::printf("%-14s %16.0f %16.0f %8.2f\n", name, a->second, b->second, a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
