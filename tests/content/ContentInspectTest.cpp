// `inspect` and `config` through the real executable: every record kind as JSON,
// garbage refused with one line and a non-zero status, configuration records
// that the records reader reads back.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/assetbundle/AssetBundleFile.h"
#include "framework/records/BinaryFileTools.h"
#include "tests/content/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Framework::Asset::ABFileInfo;
using Framework::Asset::ABLocationType;
using Framework::Asset::BinaryFileTools;
using Framework::Core::ApkConfigInfo;
using TestSupport::ReadFileBytes;
using TestSupport::TempDir;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Runs the content tool as a separate process on files written to a temporary folder, then checks
// exit status, output streams and written bytes. For `inspect`, records are encoded in-process
// with BinaryFileTools or the bundle writer, and the JSON printed by the tool is compared field by
// field with the value that was encoded. For `config`, the direction is reversed: the tool writes
// the record, and the in-process reader and encoder judge it. The table-driven tests name their
// files by case index, or share one path where no file may appear.
ABFileInfo Info(std::string name, ABLocationType location) {
    ABFileInfo i;
    i.ABName = std::move(name);
    i.VariantName = "hd";
    i.UserData = {0x00, 0xAB, 0xFF};
    i.Location = location;
    i.DownloadInfo = {-7, 0xDEADBEEF, "00112233445566778899aabbccddeeff"};
    i.LoadInfo.AssetPaths = {"assets/assetspackages/ui/主城/主城.prefab", "assets/assetspackages/ui/a.png"};
    i.LoadInfo.AllDependencies = {"common.ab", "ui/base.ab"};
    return i;
}

// Produces the expected serialized form in-process, so a test can cut it, append to it or compare
// it with what the executable wrote.
template <typename T>
std::string Encode(const T& value) {
    Bytes b;
    BinaryFileTools::ToBytes(b, value);
    return std::string(b.begin(), b.end());
}

// Hashes independently of the tool, so the reported md5 is not checked against itself. EVP_Digest
// sets n to the digest length, 16 for MD5, which gives 32 lowercase hex digits.
std::string Md5Of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    std::string out;
    // Two hex digits plus the terminating null that snprintf writes.
    char hex[3];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

// Builds each string from pointer and length, so a null inside a value would show up as a
// difference instead of cutting the comparison short.
std::vector<std::string> Strings(const rapidjson::Value& array) {
    std::vector<std::string> out;
    for (const auto& v : array.GetArray())
        out.emplace_back(v.GetString(), v.GetStringLength());
    return out;
}

// Works only for records made by Info, or copies of them that keep its UserData, because the
// expected hex text is fixed here rather than derived from the argument.
void ExpectInfo(const rapidjson::Value& j, const ABFileInfo& info) {
    EXPECT_EQ(std::string(j["ABName"].GetString()), info.ABName);
    EXPECT_EQ(std::string(j["VariantName"].GetString()), info.VariantName);
    // The bytes 0x00, 0xAB, 0xFF must come out as two lowercase digits each; the leading zero byte
    // proves that neither padding nor a null ends the text early.
    EXPECT_STREQ(j["UserData"].GetString(), "00abff");
    // A location may be printed as its name or as a plain number. The number branch lets a value
    // such as 7, cast into the enum by the test, still be compared exactly.
    if (j["Location"].IsString())
        EXPECT_STREQ(j["Location"].GetString(), Framework::Asset::ToString(info.Location));
    else
        EXPECT_EQ(j["Location"].GetInt(), static_cast<int>(info.Location));
    EXPECT_EQ(j["DownloadInfo"]["Priority"].GetInt(), info.DownloadInfo.Priority);
    // Read as unsigned because 0xDEADBEEF is above the largest signed 32-bit value.
    EXPECT_EQ(j["DownloadInfo"]["Crc"].GetUint(), info.DownloadInfo.Crc);
    EXPECT_EQ(std::string(j["DownloadInfo"]["HashCode"].GetString()), info.DownloadInfo.HashCode);
    EXPECT_EQ(Strings(j["LoadInfo"]["AssetPaths"]), info.LoadInfo.AssetPaths);
    EXPECT_EQ(Strings(j["LoadInfo"]["AllDependencies"]), info.LoadInfo.AllDependencies);
}

// Uses EXPECT rather than ASSERT throughout, since gtest's fatal assertions can only return from a
// function whose result is void. The caller therefore gets a document even after a failure has
// been recorded.
rapidjson::Document InspectOk(const fs::path& file, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"inspect", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = ContentTest::Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // A successful run has to leave stderr empty, so a stray warning fails the test as well.
    EXPECT_EQ(r.err, "");
    rapidjson::Document doc;
    doc.Parse(r.out.c_str());
    EXPECT_FALSE(doc.HasParseError()) << r.out;
    // Output that is not a JSON object is replaced by an empty object, because rapidjson's member
    // functions require the value to be an object.
    if (doc.HasParseError() || !doc.IsObject()) doc.SetObject();
    return doc;
}

}  // namespace

TEST(ContentInspect, EveryRecordKindPrintsItsFields) {
    TempDir dir;
    const ABFileInfo must = Info("ui/主城.ab", ABLocationType::Must);
    const ABFileInfo odd = Info("x.ab", static_cast<ABLocationType>(7));

    {
        // Each block has its own trace, so a failure names the record kind. A failing ASSERT
        // inside a block still ends the whole test, and the kinds after it are not run.
        SCOPED_TRACE("file list");
        auto doc = InspectOk(dir.Write("fileInfos.bytes", Encode(std::vector<ABFileInfo>{must, odd})));
        EXPECT_STREQ(doc["kind"].GetString(), "fileList");
        EXPECT_EQ(doc["count"].GetInt(), 2);
        // The key is expected only when bytes are left over after the record; the block with "xyz"
        // appended covers the opposite case.
        EXPECT_FALSE(doc.HasMember("trailingBytes"));
        ASSERT_EQ(doc["entries"].Size(), 2u);
        ExpectInfo(doc["entries"][0], must);
        ExpectInfo(doc["entries"][1], odd);
    }
    {
        SCOPED_TRACE("empty file list");
        auto doc = InspectOk(dir.Write("empty.bytes", Encode(std::vector<ABFileInfo>{})));
        EXPECT_STREQ(doc["kind"].GetString(), "fileList");
        EXPECT_EQ(doc["count"].GetInt(), 0);
    }
    {
        SCOPED_TRACE("bundle record with trailing bytes");
        auto doc = InspectOk(dir.Write("ui/a.abFileInfo.bytes", Encode(must) + "xyz"));
        EXPECT_STREQ(doc["kind"].GetString(), "fileInfo");
        EXPECT_EQ(doc["trailingBytes"].GetInt(), 3);
        ExpectInfo(doc["record"], must);
    }
    {
        // "ABFI" followed by a name length whose first byte is 'S' starts like a list.
        SCOPED_TRACE("bundle record that starts like a list");
        ABFileInfo s = must;
        // 0x53 is 83, the ASCII code of 'S', so a name of 83 characters makes the length's low
        // byte look like the fifth character of a list header.
        s.ABName = std::string(0x53, 's');
        const std::string bytes = Encode(s);
        // Guards the premise: if the encoding changed and the prefix were no longer ambiguous, the
        // rest of this block would prove nothing.
        ASSERT_EQ(bytes.substr(0, 5), "ABFIS");
        auto doc = InspectOk(dir.Write("s.bytes", bytes));
        EXPECT_STREQ(doc["kind"].GetString(), "fileInfo");
        ExpectInfo(doc["record"], s);
    }
    {
        SCOPED_TRACE("channel configuration");
        ApkConfigInfo c{"127.0.0.1", 18200, 7, "quillmerepcgame"};
        auto doc = InspectOk(dir.Write("c.bytes", Encode(c)));
        EXPECT_STREQ(doc["kind"].GetString(), "channelConfig");
        EXPECT_STREQ(doc["Host"].GetString(), "127.0.0.1");
        EXPECT_EQ(doc["Port"].GetInt(), 18200);
        EXPECT_EQ(doc["Channel"].GetInt(), 7);
        EXPECT_STREQ(doc["ChannelName"].GetString(), "quillmerepcgame");
    }
    {
        SCOPED_TRACE("asset bundle");
        Engine::AssetBundleFileWriter w("ui/login.ab");
        // The prefab is added first, with mixed case in its path and a 2-byte payload; the sprite
        // follows with 4 bytes. Both facts matter for the order and offsets expected below.
        w.Add("Assets/AssetsPackages/ui/Login/Login.prefab", Engine::BundleAssetType::Prefab,
              std::string_view("{}"));
        w.Add("assets/assetspackages/ui/login/bg.png", Engine::BundleAssetType::Sprite,
              std::string_view("PNG!"));
        const auto bytes = w.ToBytes();
        const fs::path file = dir.Write("login.ab", std::string(bytes.begin(), bytes.end()));
        auto doc = InspectOk(file);
        EXPECT_STREQ(doc["kind"].GetString(), "assetBundle");
        EXPECT_STREQ(doc["name"].GetString(), "ui/login.ab");
        EXPECT_EQ(doc["size"].GetUint64(), bytes.size());
        EXPECT_EQ(std::string(doc["md5"].GetString()), Md5Of(ReadFileBytes(file)));
        ASSERT_EQ(doc["assets"].Size(), 2u);
        // The sprite is listed first although it was added second. That fits path order without
        // regard to case, "bg.png" before "login.prefab"; a plain byte comparison would put the
        // capital 'A' of the prefab's path first.
        EXPECT_STREQ(doc["assets"][0]["path"].GetString(), "assets/assetspackages/ui/login/bg.png");
        EXPECT_STREQ(doc["assets"][0]["type"].GetString(), "Sprite");
        EXPECT_EQ(doc["assets"][0]["size"].GetInt(), 4);
        EXPECT_STREQ(doc["assets"][1]["type"].GetString(), "Prefab");
        // The prefab's payload follows the 4 bytes of the sprite, so offsets follow the listed
        // order, not the order of the Add calls.
        EXPECT_EQ(doc["assets"][1]["offset"].GetInt(), 4);
    }
}

TEST(ContentInspect, MalformedFilesGiveOneLineAndAFailureStatus) {
    TempDir dir;
    const std::string list = Encode(std::vector<ABFileInfo>{Info("a.ab", ABLocationType::Default)});
    const std::string record = Encode(Info("a.ab", ABLocationType::Default));
    const std::string config = Encode(ApkConfigInfo{"h", 1, 2, "n"});
    Engine::AssetBundleFileWriter w("b.ab");
    w.Add("a.txt", Engine::BundleAssetType::TextAsset, std::string_view("payload"));
    auto bundleBytes = w.ToBytes();
    std::string bundle(bundleBytes.begin(), bundleBytes.end());
    std::string corrupt = bundle;
    // Flips one bit of the last byte and keeps the length, so the damage shows in the content and
    // not in the file's size. The matching case expects the checksum to catch it.
    corrupt.back() ^= 1;

    // The reason is a fragment searched for in stderr, and extra holds options placed after the
    // file name, such as `--as`, which overrides the detected kind.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> extra;
        const char* reason;
    };
    // The truncated cases drop one or two bytes from the end, so the header is still recognised
    // and the error has to name the right kind. In the huge count, the low byte comes first: ff ff
    // ff 7f is 2147483647 entries with no data behind them.
    const std::vector<Case> cases = {
        {"empty file", "", {}, "not a file list"},
        {"plain text", "hello, world\n", {}, "not a file list"},
        {"list one byte short", list.substr(0, list.size() - 1), {}, "malformed file list"},
        {"list with a huge count", std::string("ABFIS\xff\xff\xff\x7f", 9), {}, "malformed file list"},
        {"record one byte short", record.substr(0, record.size() - 1), {}, "malformed bundle record"},
        {"config one byte short", config.substr(0, config.size() - 1), {}, "malformed channel configuration"},
        {"bundle cut short", bundle.substr(0, bundle.size() - 2), {}, "malformed asset bundle"},
        {"bundle with a corrupt payload", corrupt, {}, "checksum"},
        {"config read as a list", config, {"--as", "list"}, "malformed file list"},
        {"list read as a bundle", list, {"--as", "bundle"}, "malformed asset bundle"},
    };
    // Must iterate by reference: the file name uses the distance of c from the start of the
    // vector, which would be meaningless for a copy.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file =
            dir.Write(std::string("bad-") + std::to_string(&c - cases.data()) + ".bytes", c.bytes);
        std::vector<std::string> args = {"inspect", file.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = ContentTest::Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Exactly one newline means one complete line, so neither a second message nor a missing
        // line end passes.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    auto missing = ContentTest::Run({"inspect", (dir / "missing.bytes").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.bytes: cannot read"), std::string::npos) << missing.err;
    auto folder = ContentTest::Run({"inspect", dir.Path().string()});
    EXPECT_EQ(folder.status, 1);
    // Compared as a whole, which also pins the program and command prefix that the other cases
    // leave open.
    EXPECT_EQ(folder.err,
              "emberstride-content inspect: " + dir.Path().string() + ": is a folder, not a file\n");
}

// A huge file is judged by its head: a record is read from the start, the rest
// only counted (sparse files: the bytes take no disk).
TEST(ContentInspect, AHugeFileIsReadOnlyAsFarAsItsKindNeeds) {
    TempDir dir;
    // 3 × 2^30 is 3221225472, the figure expected in the error text below. The unsigned 64-bit
    // literal is needed because the value does not fit a signed 32-bit int.
    constexpr std::uint64_t kHuge = 3ull << 30;
    const std::string record = Encode(Info("a.ab", ABLocationType::Default));
    const fs::path big = dir.Write("big.bytes", record);
    // Growing the file fills it with zero bytes after the record, and all of them must be counted
    // as trailing.
    fs::resize_file(big, kHuge);
    auto doc = InspectOk(big);
    EXPECT_STREQ(doc["kind"].GetString(), "fileInfo");
    EXPECT_EQ(doc["trailingBytes"].GetUint64(), kHuge - record.size());

    const fs::path list = dir.Write("list.bytes", std::string("ABFIS\xff\xff\xff\x7f", 9));
    // The file is large, yet the claimed count of 2147483647 entries must still be refused, and
    // the message has to mention that only part of the file was looked at.
    fs::resize_file(list, kHuge);
    auto r = ContentTest::Run({"inspect", list.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("malformed file list"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("only the first 64 MiB of 3221225472 bytes are read"), std::string::npos) << r.err;

    const fs::path text = dir.Write("text.bytes", "hello");
    fs::resize_file(text, kHuge);
    r = ContentTest::Run({"inspect", text.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown first bytes"), std::string::npos) << r.err;
}

TEST(ContentConfig, WritesARecordTheReaderAccepts) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        ApkConfigInfo expected;
    };
    // Supplies all four values, so the cases below can use it alone or replace some of them.
    dir.Write("source.json",
              R"({"host": "10.0.0.8", "port": 9000, "channel": 5, "name": "quillmereqqgame"})");
    // Covers the top port, a negative channel and a non-ASCII name. The last case shows
    // precedence: `--port 1` and `--host` win over the source file, while channel 5 and the name
    // still come from it.
    const std::vector<Case> cases = {
        {{"--host", "127.0.0.1", "--port", "8200", "--channel", "6", "--name", "quillmere"},
         {"127.0.0.1", 8200, 6, "quillmere"}},
        {{"--host", "game.local", "--port", "65535", "--channel", "-1", "--name", "渠道"},
         {"game.local", 65535, -1, "渠道"}},
        {{"--from", (dir / "source.json").string()}, {"10.0.0.8", 9000, 5, "quillmereqqgame"}},
        {{"--from", (dir / "source.json").string(), "--port", "1", "--host", "127.0.0.1"},
         {"127.0.0.1", 1, 5, "quillmereqqgame"}},
    };
    for (const auto& c : cases) {
        // The test does not create the numbered folder below configs, so the command has to make
        // the missing parents. The extra dots in the name must survive as well.
        const fs::path out =
            dir / ("configs/" + std::to_string(&c - cases.data()) + "/quillmere.a.b.c.bytes");
        std::vector<std::string> args = {"config", out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = ContentTest::Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.expected.DebugAll()), std::string::npos) << r.out;
        const std::string bytes = ReadFileBytes(out);
        ApkConfigInfo read;
        ASSERT_TRUE(BinaryFileTools::TryGetApkConfigInfo(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), read));
        EXPECT_EQ(read, c.expected);
        // Goes further than reading the record back: the file must be byte for byte what the
        // in-process encoder produces, so leftover bytes would fail here.
        EXPECT_EQ(bytes, Encode(c.expected));
    }
}

TEST(ContentConfig, RefusesValuesTheClientWouldNotApply) {
    TempDir dir;
    dir.Write("bad-source.json", R"({"host": "h", "prot": 1})");
    // Complete except for the port, so it serves as the missing-port case by itself, and the port
    // cases differ from it in one value only.
    const std::vector<std::string> base = {"--host", "127.0.0.1", "--channel", "6", "--name", "q"};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The cases expect 2 when an option is unknown or its number cannot be parsed, and 1 when
        // the arguments parse but a value, or the source file, is refused.
        int status;
        const char* message;
    };
    auto with = [&](std::vector<std::string> more) {
        auto all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The limits are probed just outside the range: 0 and 65536 for the port. The channel
    // 4294967296 is 2^32, which would silently become 0 if it were cut to 32 bits.
    const std::vector<Case> cases = {
        {"port zero", with({"--port", "0"}), 1, "outside 1 to 65535"},
        {"port too large", with({"--port", "65536"}), 1, "outside 1 to 65535"},
        {"negative port", with({"--port", "-80"}), 1, "outside 1 to 65535"},
        {"port not a number", with({"--port", "80x"}), 2, "needs an integer"},
        {"missing port", base, 1, "missing --port"},
        {"host with a space", {"--host", "a b", "--port", "1", "--channel", "6", "--name", "q"}, 1, "spaces"},
        {"empty name", {"--host", "h", "--port", "1", "--channel", "6", "--name", ""}, 1, "name is empty"},
        {"channel beyond 32 bits",
         {"--host", "h", "--port", "1", "--channel", "4294967296", "--name", "q"},
         1,
         "32-bit"},
        {"misspelt key in the source",
         {"--from", (dir / "bad-source.json").string()},
         1,
         "unknown key \"prot\""},
        {"unknown option", with({"--port", "1", "--hots", "x"}), 2, "unknown option --hots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One path serves all cases because none may create it; a file left behind by one case
        // would make the later ones fail too.
        const fs::path out = dir / "never.bytes";
        std::vector<std::string> args = {"config", out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = ContentTest::Run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}
