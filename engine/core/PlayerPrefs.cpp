/*
 * Keeps typed settings in one in-memory map behind a mutex and mirrors them to a JSON file. Public
 * calls take the lock and, except for Save, Unload and FilePath, first run EnsureLoaded, which
 * reads the file when nothing is loaded or the data folder has changed. Changes only set a dirty
 * flag; SaveLocked writes the whole map when that flag is set.
 */
#include "engine/core/PlayerPrefs.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <variant>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Console.h"

namespace Engine {
namespace {

using Value = std::variant<int, float, std::string>;

struct Prefs {
    // Guards the fields below. It is not recursive, so EnsureLoaded and SaveLocked expect the
    // caller to hold it and must not lock it themselves.
    std::mutex mutex;
    bool loaded = false;
    bool dirty = false;
    std::string folder;  // DataPath the values belong to
    // The transparent comparator lets find() take a string_view without building a std::string.
    std::map<std::string, Value, std::less<>> values;
};
Prefs& P() {
    static Prefs p;
    return p;
}

std::string FileIn(const std::string& folder) {
    return folder + "/" + PlayerPrefs::FileName;
}

// Stores the type name beside each value, because JSON alone could not tell the float 3 from the
// int 3 on reading back.
std::string Serialize(const Prefs& p) {
    rapidjson::StringBuffer buf;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("format");
    w.Int(1);
    w.Key("values");
    w.StartObject();
    for (const auto& [key, value] : p.values) {
        // The length is passed explicitly, so a key containing a NUL character is written whole;
        // string values below get the same treatment.
        w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        w.StartObject();
        w.Key("type");
        if (auto i = std::get_if<int>(&value)) {
            w.String("int");
            w.Key("value");
            w.Int(*i);
        } else if (auto f = std::get_if<float>(&value)) {
            w.String("float");
            w.Key("value");
            // Widening a float to double is exact, so the cast back in Parse restores the same
            // float.
            w.Double(static_cast<double>(*f));
        } else {
            const auto& s = std::get<std::string>(value);
            w.String("string");
            w.Key("value");
            w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
        }
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

// Parses the file text; false with a reason when it is not a settings file.
bool Parse(const std::string& text, std::map<std::string, Value, std::less<>>& out, std::string& why) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) {
        why = std::string("JSON error at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
              rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    if (!doc.IsObject() || !doc.HasMember("values") || !doc["values"].IsObject()) {
        why = "no \"values\" object";
        return false;
    }
    // Entries go into the output as they are read, so a failure halfway leaves it partly filled.
    // EnsureLoaded therefore passes a scratch map and discards it on failure.
    for (const auto& m : doc["values"].GetObject()) {
        std::string key(m.name.GetString(), m.name.GetStringLength());
        const auto& v = m.value;
        if (!v.IsObject() || !v.HasMember("type") || !v["type"].IsString() || !v.HasMember("value")) {
            why = "malformed entry \"" + key + "\"";
            return false;
        }
        std::string type = v["type"].GetString();
        const auto& val = v["value"];
        // The stored type must fit the JSON value: an "int" of 3000000000 is outside the int range
        // and rejects the whole file, while a "float" written as plain 3 is accepted.
        if (type == "int" && val.IsInt())
            out[key] = val.GetInt();
        else if (type == "float" && val.IsNumber())
            out[key] = static_cast<float>(val.GetDouble());
        else if (type == "string" && val.IsString())
            out[key] = std::string(val.GetString(), val.GetStringLength());
        else {
            why = "malformed entry \"" + key + "\"";
            return false;
        }
    }
    return true;
}

bool SaveLocked(Prefs& p) {
    if (!p.loaded || !p.dirty) return true;
    // Saved values survive a power cut: the file and the rename both reach the disk.
    auto written =
        WriteFileAtomically(FileIn(p.folder), Serialize(p), {.syncFile = true, .syncFolder = true});
    if (!written) {
        Console::LogError("PlayerPrefs: " + written.error);
        return false;
    }
    // Cleared only after a successful write, so a failed save is tried again by the next one.
    p.dirty = false;
    return true;
}

// Makes sure the values of the current DataPath are in memory.
void EnsureLoaded(Prefs& p) {
    // The folder is compared on each call, which is how a changed DataPath is noticed without any
    // notification.
    std::string folder = Application::DataPath();
    if (p.loaded && p.folder == folder) return;
    if (p.loaded) SaveLocked(p);  // do not lose changes made for the previous folder
    // The store is marked as loaded and empty before the file is opened, so the early returns
    // below leave a usable empty store and the file is not read again on each call.
    p.values.clear();
    p.dirty = false;
    p.loaded = true;
    p.folder = folder;
    std::string path = FileIn(folder);
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // nothing stored yet
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string why;
    std::map<std::string, Value, std::less<>> values;
    if (!Parse(ss.str(), values, why)) {
        Console::LogError("PlayerPrefs: " + path + " is corrupt (" + why + "); starting with empty settings");
        std::error_code ec;
        // The error_code overload keeps a failed rename from throwing; the settings start empty
        // either way.
        std::filesystem::rename(path, path + ".corrupt", ec);
        return;
    }
    p.values = std::move(values);
}

template <typename T>
void Set(std::string_view key, T value) {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    EnsureLoaded(p);
    // Writing an equal value of the same type leaves the store unchanged and spares a later file
    // write. A type change counts as a change: after SetInt("a", 1), SetFloat("a", 1.0f) replaces
    // the entry and marks it dirty.
    auto it = p.values.find(key);
    if (it != p.values.end() && std::holds_alternative<T>(it->second) && std::get<T>(it->second) == value)
        return;
    p.values[std::string(key)] = Value(std::move(value));
    p.dirty = true;
}

template <typename T>
T Get(std::string_view key, T def) {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    EnsureLoaded(p);
    auto it = p.values.find(key);
    if (it == p.values.end()) return def;
    // A value of another type gives the default, with no conversion: GetFloat on a stored int 5
    // returns def, not 5.0.
    if (auto v = std::get_if<T>(&it->second)) return *v;
    return def;
}

}  // namespace

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Set<int>(key, value);
}
int PlayerPrefs::GetInt(std::string_view key, int def) {
    return Get<int>(key, def);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Set<float>(key, value);
}
float PlayerPrefs::GetFloat(std::string_view key, float def) {
    return Get<float>(key, def);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Set<std::string>(key, std::string(value));
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view def) {
    return Get<std::string>(key, std::string(def));
}

bool PlayerPrefs::HasKey(std::string_view key) {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    EnsureLoaded(p);
    return p.values.find(key) != p.values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    EnsureLoaded(p);
    // Deleting a missing key does not mark the store dirty.
    if (auto it = p.values.find(key); it != p.values.end()) {
        p.values.erase(it);
        p.dirty = true;
    }
}

void PlayerPrefs::DeleteAll() {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    EnsureLoaded(p);
    // Must be tested before the clear, since afterwards the map would look empty in every case.
    if (!p.values.empty()) p.dirty = true;
    p.values.clear();
}

bool PlayerPrefs::Save() {
    auto& p = P();
    // Does not load first: without loaded values there is nothing to write. Changes go to the
    // folder they were loaded for, even if DataPath has moved on since.
    std::lock_guard lock(p.mutex);
    return SaveLocked(p);
}

std::vector<std::string> PlayerPrefs::Keys() {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    EnsureLoaded(p);
    std::vector<std::string> out;
    // The map is ordered, so the keys come out sorted.
    for (const auto& kv : p.values)
        out.push_back(kv.first);
    return out;
}

void PlayerPrefs::Unload() {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    p.values.clear();
    p.loaded = false;
    // Unsaved changes are dropped here; call Save() first to keep them.
    p.dirty = false;
}

std::string PlayerPrefs::FilePath() {
    return FileIn(Application::DataPath());
}

}  // namespace Engine
