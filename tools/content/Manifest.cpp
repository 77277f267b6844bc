/*
 * Reads the JSON manifest that describes bundles into a Manifest, and holds the extension and
 * pattern rules that go with it. LoadManifest reads the file and passes its text to ParseManifest,
 * which checks the top level and calls ParseBundle for each bundle; small helpers check one kind
 * of value each. The first problem throws ContentError through Fail, so a caller gets either a
 * complete Manifest or none. `where` names the source and `context` the place in it, and both are
 * passed down only for the messages. Extension keys and looked-up extensions are lowered by the
 * same function, so they can be compared directly.
 */
#include "tools/content/Manifest.h"

#include <fstream>
#include <set>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "framework/records/BundleNames.h"
#include "framework/records/Version.h"

namespace Tools::Content {

namespace {

using Framework::Asset::ABLocationType;
using Framework::Asset::BundleNames;
using Json = rapidjson::Value;

// Being noreturn, it lets callers use a value right after the check and lets a function end in
// Fail without a return.
[[noreturn]] void Fail(std::string_view where, const std::string& what) {
    throw ContentError(std::string(where) + ": " + what);
}

// Turns a misspelled key into an error instead of a setting that is silently ignored. A key added
// to the format has to be added to the list at the call as well. The object must already be known
// to be a JSON object.
void CheckKeys(const Json& object, std::initializer_list<std::string_view> allowed, std::string_view where,
               const std::string& context) {
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        std::string_view key(it->name.GetString(), it->name.GetStringLength());
        bool known = false;
        for (auto a : allowed)
            known = known || a == key;
        if (!known) Fail(where, "unknown key \"" + std::string(key) + "\" in " + context);
    }
}

// The key must exist: RapidJSON's operator[] asserts on a missing member, so callers test
// HasMember first. The length is passed along so that a NUL inside the string does not cut it
// short.
std::string GetString(const Json& object, const char* key, std::string_view where,
                      const std::string& context) {
    const Json& v = object[key];
    if (!v.IsString()) Fail(where, "\"" + std::string(key) + "\" in " + context + " must be a string");
    return std::string(v.GetString(), v.GetStringLength());
}

// A folder named by the manifest, relative to the source or output folder.
std::string GetFolder(const Json& object, const char* key, std::string_view where) {
    std::string folder = GetString(object, key, where, "the manifest");
    // "art/" and "art//" both become "art" before the check. A lone "/" is kept as it is, so it
    // reaches the check as a slash and not as an empty string.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (auto why = BundleNames::WhyUnsafe(folder); !why.empty())
        Fail(where, "\"" + std::string(key) + "\" must be a relative folder inside the tree (" +
                        std::string(why) + "): \"" + BundleNames::Printable(folder) + "\"");
    return folder;
}

// Takes the type by name. The names in the message are written out by hand, so a new asset type
// has to be added there too.
Engine::BundleAssetType ParseType(const Json& v, std::string_view where, const std::string& context) {
    if (!v.IsString()) Fail(where, "asset type in " + context + " must be a string");
    auto type = Engine::BundleAssetTypeFromName(std::string_view(v.GetString(), v.GetStringLength()));
    if (!type)
        Fail(where, "unknown asset type \"" + std::string(v.GetString()) + "\" in " + context +
                        " (TextAsset, Prefab, Texture2D, Sprite, SpriteAtlas, AudioClip, Material, Record)");
    return *type;
}

// Refuses ".", "png", ".tar.gz" and keys with a slash. The result is lowered just as
// LowerExtension lowers a file's extension; otherwise a lookup with a file's extension would miss
// the key.
std::string ParseExtensionKey(std::string_view key, std::string_view where, const std::string& context) {
    // Files are matched by their last extension only, so a key has one dot.
    if (key.size() < 2 || key.front() != '.' || key.find_first_of("/.", 1) != std::string_view::npos)
        Fail(where, "extension \"" + std::string(key) + "\" in " + context + " must look like \".png\"");
    return Engine::ToLowerBundlePath(key);
}

std::map<std::string, Engine::BundleAssetType> ParseTypes(const Json& v, std::string_view where,
                                                          const std::string& context) {
    if (!v.IsObject()) Fail(where, "\"types\" in " + context + " must be an object");
    std::map<std::string, Engine::BundleAssetType> out;
    // Two keys that become equal once lowered share one entry, and the later one wins.
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
        out[ParseExtensionKey(it->name.GetString(), where, context)] = ParseType(it->value, where, context);
    return out;
}

// Maps a file's extension to the text to be added. Only the key is lowered and limited to one dot;
// the added part keeps its case and may hold several dots, so ".lua.bytes" is accepted.
std::map<std::string, std::string> ParseAddExtension(const Json& v, std::string_view where,
                                                     const std::string& context) {
    if (!v.IsObject()) Fail(where, "\"addExtension\" in " + context + " must be an object");
    std::map<std::string, std::string> out;
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
        std::string key = ParseExtensionKey(it->name.GetString(), where, context);
        if (!it->value.IsString()) Fail(where, "\"addExtension\" values in " + context + " must be strings");
        std::string add(it->value.GetString(), it->value.GetStringLength());
        if (add.size() < 2 || add.front() != '.' || add.find('/') != std::string::npos)
            Fail(where, "added extension \"" + add + "\" in " + context + " must look like \".bytes\"");
        out[key] = add;
    }
    return out;
}

// The names are case-sensitive. A value of another JSON type and an unknown name both drop through
// to the same message.
ABLocationType ParseLocation(const Json& v, std::string_view where, const std::string& context) {
    if (v.IsString()) {
        std::string_view s(v.GetString(), v.GetStringLength());
        if (s == "Default") return ABLocationType::Default;
        if (s == "Must") return ABLocationType::Must;
        if (s == "BuiltIn") return ABLocationType::BuiltIn;
    }
    Fail(where, "\"location\" of " + context + " must be \"Default\", \"Must\" or \"BuiltIn\"");
}

// An empty array is accepted and gives an empty list; a single item that is not a string fails the
// whole array.
std::vector<std::string> ParseStringArray(const Json& v, const char* key, std::string_view where,
                                          const std::string& context) {
    if (!v.IsArray())
        Fail(where, "\"" + std::string(key) + "\" of " + context + " must be an array of strings");
    std::vector<std::string> out;
    for (const auto& item : v.GetArray()) {
        if (!item.IsString())
            Fail(where, "\"" + std::string(key) + "\" of " + context + " must be an array of strings");
        out.emplace_back(item.GetString(), item.GetStringLength());
    }
    return out;
}

// One trailing slash is dropped for the check only. The pattern is returned as written, because
// MatchAssetPattern reads that slash as "everything below this folder".
std::string CheckPattern(std::string pattern, std::string_view where, const std::string& context) {
    std::string bare = pattern;
    if (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    if (auto why = BundleNames::WhyUnsafe(bare); !why.empty())
        Fail(where, "asset pattern \"" + BundleNames::Printable(pattern) + "\" of " + context +
                        " must be relative and inside the assets folder (" + std::string(why) + ")");
    return pattern;
}

// Keys are checked before any value is read. Name and assets are required; the other fields keep
// the defaults of BundleSpec when absent.
BundleSpec ParseBundle(const Json& v, std::size_t index, std::string_view where) {
    // Until the name is known, messages can only give the bundle's position, counted from 0.
    std::string context = "bundle " + std::to_string(index);
    if (!v.IsObject()) Fail(where, context + " must be an object");
    CheckKeys(v,
              {"name", "location", "priority", "variant", "userData", "assets", "references", "types",
               "addExtension"},
              where, context);
    BundleSpec b;
    if (!v.HasMember("name")) Fail(where, context + " has no \"name\"");
    b.name = GetString(v, "name", where, context);
    // From here on messages use the name. It has not been checked yet, which is why it goes
    // through Printable.
    context = "bundle \"" + BundleNames::Printable(b.name) + "\"";
    if (auto why = BundleNames::WhyUnsafe(b.name); !why.empty())
        Fail(where, context + ": unsafe bundle name (" + std::string(why) + ")");
    // Compared and refused, not lowered silently, so the name in the manifest is the exact one in
    // use.
    if (Engine::ToLowerBundlePath(b.name) != b.name)
        Fail(where, context + ": bundle names are lower case (the bundle service keys them that way)");
    if (v.HasMember("location")) b.location = ParseLocation(v["location"], where, context);
    if (v.HasMember("priority")) {
        // IsInt refuses fractions and numbers beyond 32 bits, such as 1.5 or 3000000000, before
        // GetInt reads the value.
        if (!v["priority"].IsInt()) Fail(where, "\"priority\" of " + context + " must be a 32-bit integer");
        b.priority = v["priority"].GetInt();
    }
    if (v.HasMember("variant")) b.variant = GetString(v, "variant", where, context);
    if (v.HasMember("userData")) {
        std::string text = GetString(v, "userData", where, context);
        // The string's bytes are taken as they are, with no terminator added.
        b.userData.assign(text.begin(), text.end());
    }
    // The type is tested before Empty, which may only be called on an array.
    if (!v.HasMember("assets") || !v["assets"].IsArray() || v["assets"].Empty())
        Fail(where, context + " needs a non-empty \"assets\" array");
    for (const auto& a : v["assets"].GetArray()) {
        AssetSpec spec;
        // An asset is either a plain pattern or an object that can also set its type. Both forms
        // go through CheckPattern, so neither gets around the path rules.
        if (a.IsString()) {
            spec.pattern = CheckPattern(std::string(a.GetString(), a.GetStringLength()), where, context);
        } else if (a.IsObject()) {
            CheckKeys(a, {"path", "type"}, where, "an asset of " + context);
            if (!a.HasMember("path")) Fail(where, "an asset of " + context + " has no \"path\"");
            spec.pattern = CheckPattern(GetString(a, "path", where, context), where, context);
            if (a.HasMember("type")) spec.type = ParseType(a["type"], where, context);
        } else {
            Fail(where, "assets of " + context + " are strings or {\"path\", \"type\"} objects");
        }
        b.assets.push_back(std::move(spec));
    }
    if (v.HasMember("references"))
        b.references = ParseStringArray(v["references"], "references", where, context);
    if (v.HasMember("types")) b.types = ParseTypes(v["types"], where, context);
    if (v.HasMember("addExtension")) b.addExtension = ParseAddExtension(v["addExtension"], where, context);
    return b;
}

bool HasWildcard(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// Keeps empty segments: "a//b" gives "a", "" and "b", and an empty string gives one empty segment.
// The views point into the argument, whose text must outlive them.
std::vector<std::string_view> Split(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        auto slash = s.find('/', start);
        out.push_back(
            s.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

// Matches one segment, where '?' stands for one character and '*' for any run of them, even an
// empty one. Returning to the last '*' alone is enough, since a later star can absorb whatever an
// earlier one might have taken.
bool MatchSegment(std::string_view p, std::string_view s) {
    // Iterative wildcard match with one backtrack point for the last '*'.
    std::size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
            // Lets the star take one more character and tries again. For "*ab" on "aab", the star
            // first takes nothing, 'a' matches and 'b' fails on the second 'a'; then the star
            // takes the first 'a' and "ab" matches the rest.
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up; stars left over match nothing, anything else left in the pattern is a
    // mismatch.
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// Matches the pattern from segment i against the path from segment j. An ordinary segment uses up
// exactly one path segment, so '*' never crosses a slash; only a segment that is exactly "**" can
// span several.
bool MatchSegments(const std::vector<std::string_view>& p, std::size_t i,
                   const std::vector<std::string_view>& s, std::size_t j) {
    if (i == p.size()) return j == s.size();
    if (p[i] == "**") {
        for (std::size_t k = j; k <= s.size(); ++k)
            if (MatchSegments(p, i + 1, s, k)) return true;
        return false;
    }
    if (j == s.size()) return false;
    return MatchSegment(p[i], s[j]) && MatchSegments(p, i + 1, s, j + 1);
}

bool Glob(std::string_view pattern, std::string_view path) {
    return MatchSegments(Split(pattern), 0, Split(path), 0);
}

}  // namespace

// Gives the last extension with its dot: ".gz" for "a.tar.gz". The folder part is cut off first,
// so "dir.d/file" has none, and a name whose only dot comes first, such as ".gitignore", has none
// either.
std::string LowerExtension(std::string_view fileName) {
    auto slash = fileName.rfind('/');
    std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return Engine::ToLowerBundlePath(name.substr(dot));
}

// Anything not in the table is a TextAsset, files without an extension included. The table is
// built once, on the first call, and its keys must be lower case to match what LowerExtension
// returns.
Engine::BundleAssetType DefaultAssetType(std::string_view fileName) {
    using T = Engine::BundleAssetType;
    static const std::map<std::string, T, std::less<>> kByExtension = {
        {".prefab", T::Prefab},  {".png", T::Texture2D}, {".jpg", T::Texture2D},
        {".jpeg", T::Texture2D}, {".tga", T::Texture2D}, {".spriteatlas", T::SpriteAtlas},
        {".mp3", T::AudioClip},  {".wav", T::AudioClip}, {".ogg", T::AudioClip},
        {".mat", T::Material},   {".asset", T::Record},
    };
    auto it = kByExtension.find(LowerExtension(fileName));
    return it == kByExtension.end() ? T::TextAsset : it->second;
}

bool MatchAssetPattern(std::string_view pattern, std::string_view path) {
    if (pattern.size() > 1 && pattern.back() == '/') {
        pattern.remove_suffix(1);
        return Glob(std::string(pattern) + "/**", path);
    }
    // "ui" takes "ui" and "ui/a.png" but not "ui2/a.png", because the character after the prefix
    // has to be a slash.
    if (!HasWildcard(pattern)) {
        return path == pattern || (path.size() > pattern.size() &&
                                   path.substr(0, pattern.size()) == pattern && path[pattern.size()] == '/');
    }
    return Glob(pattern, path);
}

// Checks the whole text before returning. Sections are optional apart from "bundles", which must
// be an array but may be empty; what is absent keeps the default of Manifest.
Manifest ParseManifest(std::string_view json, std::string_view where) {
    rapidjson::Document doc;
    // Comments and trailing commas are allowed on top of standard JSON, since people write these
    // files by hand.
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(json.data(), json.size());
    if (doc.HasParseError())
        Fail(where, std::string("not valid JSON at byte ") + std::to_string(doc.GetErrorOffset()) + ": " +
                        rapidjson::GetParseError_En(doc.GetParseError()));
    if (!doc.IsObject()) Fail(where, "the manifest must be a JSON object");
    CheckKeys(doc,
              {"version", "line", "assetRoot", "assets", "documents", "streamingAssets", "types",
               "addExtension", "compileSproto", "bundles"},
              where, "the manifest");

    Manifest m;
    if (doc.HasMember("version")) {
        m.version = GetString(doc, "version", where, "the manifest");
        // Only tests that the text parses as a version; the manifest keeps the text as written.
        if (!Framework::Core::Version::TryParse(*m.version))
            Fail(where, "\"version\" \"" + *m.version + "\" is not two to four dot-separated numbers");
    }
    if (doc.HasMember("line")) {
        const Json& line = doc["line"];
        if (!line.IsObject()) Fail(where, "\"line\" must be an object");
        CheckKeys(line, {"game", "area", "channel", "platform", "mode"}, where, "\"line\"");
        // Sets a field only when its key is present, so an absent key stays distinct from an empty
        // string.
        auto take = [&](const char* key, std::optional<std::string>& out) {
            if (line.HasMember(key)) out = GetString(line, key, where, "\"line\"");
        };
        take("game", m.line.game);
        take("area", m.line.area);
        take("channel", m.line.channel);
        take("platform", m.line.platform);
        take("mode", m.line.mode);
    }
    // The folder settings share GetFolder, so none of them can be stored without its path check.
    if (doc.HasMember("assetRoot")) m.assetRoot = GetFolder(doc, "assetRoot", where);
    if (doc.HasMember("assets")) m.assetsFolder = GetFolder(doc, "assets", where);
    if (doc.HasMember("documents")) m.documentsFolder = GetFolder(doc, "documents", where);
    if (doc.HasMember("streamingAssets")) m.streamingAssets = GetFolder(doc, "streamingAssets", where);
    if (doc.HasMember("types")) m.types = ParseTypes(doc["types"], where, "the manifest");
    if (doc.HasMember("addExtension"))
        m.addExtension = ParseAddExtension(doc["addExtension"], where, "the manifest");
    if (doc.HasMember("compileSproto")) {
        if (!doc["compileSproto"].IsBool()) Fail(where, "\"compileSproto\" must be true or false");
        m.compileSproto = doc["compileSproto"].GetBool();
    }

    if (!doc.HasMember("bundles") || !doc["bundles"].IsArray())
        Fail(where, "the manifest needs a \"bundles\" array");
    // Lives only for this loop, to catch a second bundle of the same name. ParseBundle has already
    // insisted on lower case, so names differing only in case cannot slip past the comparison.
    std::set<std::string> names;
    std::size_t index = 0;
    for (const auto& b : doc["bundles"].GetArray()) {
        // index goes up for each entry, so a message about a bundle without a name points at its
        // place in the array.
        BundleSpec spec = ParseBundle(b, index++, where);
        if (!names.insert(spec.name).second) Fail(where, "bundle \"" + spec.name + "\" is listed twice");
        m.bundles.push_back(std::move(spec));
    }
    return m;
}

Manifest LoadManifest(const std::filesystem::path& file) {
    // Binary mode keeps line endings untouched, so the byte offset in a parse error is the offset
    // in the file.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(file.string() + ": cannot read the manifest");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseManifest(text.str(), file.string());
}

}  // namespace Tools::Content
