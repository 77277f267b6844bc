#pragma once
// The schema compiler: schema text to the schema binary that Schema::Load
// (and peers) read.
//
//   # a comment
//   .Person {
//       name 0 : string
//       id 1 : integer
//       .Phone { number 0 : string  type 1 : integer }
//       phones 2 : *Phone(type)      # keyed by the field `type`
//       money 3 : integer(2)         # two decimal places
//   }
//   login 1 { request Person  response { ok 0 : boolean } }
//   logout 2 { response nil }
#include <stdexcept>
#include <string>
#include <string_view>

namespace Engine::Sproto {

// A schema text that does not compile; the message names the line ("line 3: duplicate tag 1 in Person").
class CompileError : public std::runtime_error {
public:
    CompileError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), _line(line) {}
    int Line() const { return _line; }

private:
    int _line;
};

std::string CompileSchema(std::string_view text);

}  // namespace Engine::Sproto
