#pragma once
// The channel configuration record fetched at start: which channel this install
// belongs to and where its game server is. Bytes: Framework::Asset::BinaryFileTools.
//
// Header-only so the binary reader can use it without linking the config library.
#include <cstdint>
#include <string>

namespace Framework::Core {

struct ApkConfigInfo {
    std::string Host;  // game server address
    std::int32_t Port = 0;
    std::int32_t Channel = 0;  // a channel id of AppConst::GameAgencyType
    std::string ChannelName;

    std::string DebugAll() const {
        return "host:" + Host + " port:" + std::to_string(Port) + " channel:" + std::to_string(Channel) +
               " name:" + ChannelName;
    }

    bool operator==(const ApkConfigInfo&) const = default;
};

}  // namespace Framework::Core
