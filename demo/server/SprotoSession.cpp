/*
 * Answers one sproto request of a logged-in session: the mark is skipped, the rest is unpacked,
 * the package header is decoded, and the protocol it names decides how the body is read. The reply
 * is built in the same layout and goes back through the same schema. LoadSchema supplies that
 * schema, and IsMessage must have accepted a message before Answer gets it.
 */
#include "demo/server/SprotoSession.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/sproto/Compiler.h"
#include "engine/sproto/Value.h"
#include "engine/sproto/Wire.h"

namespace DemoServer {

namespace S = Engine::Sproto;

SprotoSession::SprotoSession(std::shared_ptr<const S::Schema> schema) : _schema(std::move(schema)) {
    // Looked up once here, because Answer uses this index for both the request header and the
    // reply header.
    _package = _schema->FindType("package");
    if (_package < 0) throw std::runtime_error("the schema has no package type");
}

std::shared_ptr<const S::Schema> SprotoSession::LoadSchema(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        auto schema = S::Schema::Load(S::CompileSchema(text));
        if (!schema) throw std::runtime_error("the compiled schema does not load");
        return schema;
    } catch (const S::CompileError& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

bool SprotoSession::IsMessage(const std::vector<std::uint8_t>& message) {
    std::size_t n = std::strlen(MARK);
    return message.size() >= n && std::memcmp(message.data(), MARK, n) == 0;
}

std::vector<std::uint8_t> SprotoSession::Answer(const std::vector<std::uint8_t>& message,
                                                std::vector<std::string>& log) const {
    // The subtraction below relies on the message being at least as long as the mark, which
    // IsMessage checks.
    std::size_t mark = std::strlen(MARK);
    std::string plain;
    if (!S::Unpack(S::Bytes(message.data() + mark, message.size() - mark), plain)) throw S::DecodeError();
    // Receives the length of the header, so the body can be decoded from the byte right after it
    // in the same unpacked buffer.
    std::size_t used = 0;
    S::Struct header = S::Decode(*_schema, _package, S::AsBytes(plain), &used);
    auto type = header.find("type");
    if (type == header.end() || !std::holds_alternative<std::int64_t>(type->second.v))
        throw std::runtime_error("a sproto message without a protocol");
    const S::Protocol* p = _schema->FindProtocol(std::get<std::int64_t>(type->second.v));
    if (!p)
        throw std::runtime_error("unknown protocol " +
                                 std::to_string(std::get<std::int64_t>(type->second.v)));
    S::Struct request;
    if (p->request >= 0) request = S::Decode(*_schema, p->request, S::AsBytes(plain).subspan(used));
    log.push_back("sproto " + p->name + " request: " + S::ToText(request));

    // The client's session number is sent back unchanged; a header without one is answered with 0.
    S::Struct reply{{"session", header.count("session") ? header["session"] : S::Value(0)}};
    std::string out = S::Encode(*_schema, _package, reply);
    if (p->response >= 0) {
        S::Struct response;
        if (p->name == "greet") {
            // Each hero comes back one level up.
            S::Array heroes;
            if (auto h = request.find("heroes"); h != request.end())
                for (const S::Value& hero : std::get<S::Array>(h->second.v)) {
                    // Works on a copy, so the decoded request stays as it came: a hero sent with
                    // level 4 returns with level 5, and one without an integer level returns
                    // unchanged.
                    S::Struct up = std::get<S::Struct>(hero.v);
                    if (auto l = up.find("level");
                        l != up.end() && std::holds_alternative<std::int64_t>(l->second.v))
                        l->second = std::get<std::int64_t>(l->second.v) + 1;
                    heroes.push_back(up);
                }
            std::string player;
            if (auto pl = request.find("player"); pl != request.end())
                player = std::get<std::string>(pl->second.v);
            response = S::Struct{{"text", "welcome, " + player},
                                 {"served", static_cast<std::int64_t>(heroes.size())},
                                 {"heroes", heroes}};
        }
        log.push_back("sproto " + p->name + " response: " + S::ToText(response));
        out += S::Encode(*_schema, p->response, response);
    }
    // The mark itself stays unpacked in front, while header and body are packed together as one
    // block.
    std::vector<std::uint8_t> answer(MARK, MARK + mark);
    std::string packed = S::Pack(S::AsBytes(out));
    answer.insert(answer.end(), packed.begin(), packed.end());
    return answer;
}

}  // namespace DemoServer
