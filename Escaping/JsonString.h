#pragma once
// appendJsonString: a byte string as a JSON string literal, quotes included.
//
// Well-formed UTF-8 passes unchanged. The quote and the backslash are escaped;
// control bytes become \b \f \n \r \t or \u00XX, and DEL \u007f. Every byte
// that is not part of a well-formed UTF-8 sequence (a stray continuation byte,
// a truncated or overlong sequence, an encoded surrogate, a code point above
// U+10FFFF) becomes \udcXX, XX its value in hexadecimal: the lone low
// surrogates U+DC80 to U+DCFF never stand for a character, so a reader can
// always tell such a byte from real text and recover the exact bytes (a
// decoder that maps U+DC80..U+DCFF back to the bytes 0x80..0xFF, such as the
// "surrogateescape" error handler, gives the original path).

//
// appendJsonStrings and appendJsonNumbers write a JSON array of such strings,
// or of numbers, with ", " between the items.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Escaping {

void appendJsonString(std::string& out, std::string_view bytes);
void appendJsonStrings(std::string& out, const std::vector<std::string>& items);
void appendJsonNumbers(std::string& out, const std::vector<std::uint32_t>& items);

} // namespace Escaping
