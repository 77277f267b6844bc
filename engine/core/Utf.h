#pragma once
// Text conversions to UTF-8 shared by the engine and the framework. Malformed
// input never fails: what cannot be read becomes U+FFFD.
#include <string>
#include <string_view>

namespace Engine::Utf {

// Appends one code point; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// Valid UTF-8 is kept; each byte of a malformed sequence (overlong forms and
// surrogates included) becomes U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

// UTF-16 / UTF-32 without a byte-order mark; lone surrogates and a trailing
// partial unit become U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian);
std::string FromUtf32(std::string_view bytes, bool bigEndian);

// Letters lowered with Unicode's lower-case mapping, as the platform's
// lower-casing does ("É" -> "é", "Ä" -> "ä", "A" -> "a"); bytes that are not
// well-formed UTF-8 are kept as they are. The form in which asset paths and
// bundle names are stored and looked up.
std::string ToLower(std::string_view text);

}  // namespace Engine::Utf
