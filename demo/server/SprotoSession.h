#pragma once
// The demo server's side of the session's sproto messages: a message that
// starts with "sproto" carries a 0-packed package header and request body; the
// answer carries the header (same session) and the response body.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sproto/Schema.h"

namespace DemoServer {

class SprotoSession {
public:
    static constexpr const char* MARK = "sproto";

    explicit SprotoSession(std::shared_ptr<const Engine::Sproto::Schema> schema);
    // Compiles the schema text; throws with the file and line on an error.
    static std::shared_ptr<const Engine::Sproto::Schema> LoadSchema(const std::filesystem::path& text);

    static bool IsMessage(const std::vector<std::uint8_t>& message);
    // The answer to one request; `log` receives the decoded request and the
    // response. Throws on a message that does not decode.
    std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& message,
                                     std::vector<std::string>& log) const;

private:
    std::shared_ptr<const Engine::Sproto::Schema> _schema;
    int _package;
};

}  // namespace DemoServer
