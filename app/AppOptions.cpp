#include "app/AppOptions.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Emberstride {

namespace {

long ParseCount(const std::string& name, const std::string& v) {
    long n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || n < 0)
        throw std::invalid_argument(name + " needs a whole number of 0 or more, not \"" + v + "\"");
    return n;
}

double ParseSeconds(const std::string& name, const std::string& v) {
    double d = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec != std::errc() || p != v.data() + v.size() || !(d >= 0))
        throw std::invalid_argument(name + " needs a number of seconds of 0 or more, not \"" + v + "\"");
    return d;
}

}  // namespace

std::string Usage() {
    return "usage: emberstride run [--data DIR] [--builtin DIR] [--scene FILE] [--content-root URL]\n"
           "                       [--config-url URL] [--report-url URL] [--app-version V] [--agree] [--press TEXT]...\n"
           "                       [--frames N] [--seconds S] [--until SETAKPDATA|INIT|UPDATE|GAME]\n"
           "                       [--log-level debug|info|warn|error] [--load-prefab NAME]\n"
           "                       [--channel 0|6|7|8] [--sdk-script FILE] [--pc-sdk PATH]\n"
           "                       [--analytics-log FILE]\n"

           "                       [--snapshot FILE.png [--snapshot-at PHASE|SECONDS]]...\n";
}

RunOptions ParseRunOptions(const std::vector<std::string>& args) {
    RunOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--data") {
            o.dataDir = value();
        } else if (a == "--builtin") {
            o.builtinDir = value();
        } else if (a == "--scene") {
            o.scenePath = value();
        } else if (a == "--content-root") {
            o.contentRoot = value();
        } else if (a == "--config-url") {
            o.configUrl = value();
        } else if (a == "--report-url") {
            o.reportUrl = value();
        } else if (a == "--app-version") {
            o.appVersion = value();
        } else if (a == "--agree") {
            o.agree = true;
        } else if (a == "--press") {
            o.press.push_back(value());
        } else if (a == "--frames") {
            o.frames = ParseCount(a, value());
        } else if (a == "--seconds") {
            o.seconds = ParseSeconds(a, value());
        } else if (a == "--until") {
            std::string p = value();
            static const std::set<std::string> phases = {"SETAKPDATA", "INIT", "UPDATE", "GAME"};
            if (!phases.count(p))
                throw std::invalid_argument("--until needs one of SETAKPDATA, INIT, UPDATE, GAME, not \"" +
                                            p + "\"");
            o.until = p;
        } else if (a == "--log-level") {
            std::string l = value();
            if (l != "debug" && l != "info" && l != "warn" && l != "error")
                throw std::invalid_argument("--log-level needs debug, info, warn or error, not \"" + l +
                                            "\"");
            o.logLevel = l;
        } else if (a == "--load-prefab") {
            o.loadPrefab = value();
        } else if (a == "--channel") {
            std::string c = value();
            if (c != "0" && c != "6" && c != "7" && c != "8")
                throw std::invalid_argument("--channel needs 0, 6, 7 or 8, not \"" + c + "\"");
            o.channel = std::stoi(c);
        } else if (a == "--sdk-script") {
            o.sdkScript = value();
        } else if (a == "--pc-sdk") {
            o.pcSdk = value();
        } else if (a == "--analytics-log") {
            o.analyticsLog = value();
        } else if (a == "--snapshot") {
            o.snapshots.push_back({value(), std::nullopt, std::nullopt});
        } else if (a == "--snapshot-at") {
            std::string at = value();
            if (o.snapshots.empty())
                throw std::invalid_argument("--snapshot-at needs a --snapshot before it");
            auto& snap = o.snapshots.back();
            if (snap.phase || snap.seconds)
                throw std::invalid_argument("--snapshot-at given twice for one --snapshot");
            static const std::set<std::string> phases = {"SETAKPDATA", "INIT", "UPDATE", "GAME"};
            if (phases.count(at))
                snap.phase = at;
            else if (!at.empty() && (std::isdigit(static_cast<unsigned char>(at[0])) || at[0] == '.'))
                snap.seconds = ParseSeconds(a, at);
            else
                throw std::invalid_argument(
                    "--snapshot-at needs SETAKPDATA, INIT, UPDATE, GAME or a number of seconds, not \"" + at +
                    "\"");
        } else {
            throw std::invalid_argument("unknown option \"" + a + "\"");
        }
    }
    return o;
}

SceneFields LoadScene(const std::string& path, SceneFields fields) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read scene file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError())
        throw std::runtime_error("scene file " + path + " is not valid JSON (offset " +
                                 std::to_string(doc.GetErrorOffset()) + ": " +
                                 rapidjson::GetParseError_En(doc.GetParseError()) + ")");
    if (!doc.IsObject()) throw std::runtime_error("scene file " + path + " must hold one JSON object");
    for (auto& m : doc.GetObject()) {
        std::string key(m.name.GetString(), m.name.GetStringLength());
        auto text = [&](std::string& out) {
            if (!m.value.IsString())
                throw std::runtime_error("scene file " + path + ": \"" + key + "\" must be a string");
            out.assign(m.value.GetString(), m.value.GetStringLength());
        };
        if (key == "_startScriptName")
            text(fields.startScriptName);
        else if (key == "_channelName")
            text(fields.channelName);
        else if (key == "_target")
            text(fields.target);
        else if (key == "_mode")
            text(fields.mode);
        else if (key == "_area")
            text(fields.area);
        else if (key == "_isNewWelfare") {
            if (!m.value.IsBool())
                throw std::runtime_error("scene file " + path + ": \"_isNewWelfare\" must be true or false");
            fields.isNewWelfare = m.value.GetBool();
        } else {
            throw std::runtime_error("scene file " + path + ": unknown field \"" + key + "\"");
        }
    }
    return fields;
}

}  // namespace Emberstride
