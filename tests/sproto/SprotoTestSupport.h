/*
 * Converts between spaced hex text and raw bytes, so expected messages can be written readably and
 * mismatches print the same way. The schema texts are plain constants that a test compiles and
 * loads itself. Everything is inline, so several test sources can include it.
 */
#pragma once
// Hex helpers and the schemas the sproto tests share.
#include <cctype>
#include <string>
#include <string_view>

namespace SprotoTest {

// Pairs hex digits high half first and skips every other character, so spacing is free: "1C 00"
// gives the bytes 28 and 0. An odd digit left at the end is dropped.
inline std::string Hex(std::string_view text) {
    std::string out;
    // -1 means no high digit is waiting; a real digit is 0 to 15.
    int high = -1;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::string ToHex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Reading as unsigned char keeps bytes from 0x80 up positive, so both table indexes stay
    // within 0 to 15.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The schema of the format's byte examples.
inline const char* kExampleSchema = R"(
.Person {
    name 0 : string
    age 1 : integer
    marital 2 : boolean
    children 3 : *Person
}
.Data {
    numbers 0 : *integer
    bools 1 : *boolean
    number 2 : integer
    bignumber 3 : integer
    double 4 : double
    doubles 5 : *double
    fpn 6 : integer(2)
}
)";

// Every kind of field.
inline const char* kAllSchema = R"(
# one field of every kind
.Inner { id 0 : integer  label 1 : string }
.Pair { key 0 : string  value 1 : integer }
.All {
    i 0 : integer
    b 1 : boolean
    s 2 : string
    bin 3 : binary
    d 4 : double
    inner 5 : Inner
    ints 6 : *integer
    bools 7 : *boolean
    strs 8 : *string
    dbls 9 : *double
    inners 10 : *Inner
    byid 11 : *Inner(id)
    pairs 12 : *Pair()
    fp 13 : integer(3)
    fps 14 : *integer(2)
    far 40000 : integer
}
login 1 { request All  response { ok 0 : boolean } }
ping 2 { request { at 0 : integer } response nil }
bye 3 {}
)";

// The schema binary's own layout.
inline const char* kMetaSchema = R"(
.type { name 0 : string  fields 1 : *field }
.field { name 0 : string  buildin 1 : integer  type 2 : integer  tag 3 : integer
         array 4 : boolean  key 5 : integer  map 6 : boolean }
.protocol { name 0 : string  tag 1 : integer  request 2 : integer  response 3 : integer  confirm 4 : boolean }
.group { type 0 : *type  protocol 1 : *protocol }
)";

}  // namespace SprotoTest
