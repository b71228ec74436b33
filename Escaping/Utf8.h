#pragma once
// utf8SequenceLength: the length of the well-formed UTF-8 sequence that
// begins at `bytes[i]` (1 for an ASCII byte), or 0 when the byte there does
// not begin one: a stray continuation byte, a truncated or overlong
// sequence, an encoded surrogate, or a code point above U+10FFFF.
// `i` must be < bytes.size().

#include <cstddef>
#include <string_view>

namespace Escaping {

std::size_t utf8SequenceLength(std::string_view bytes, std::size_t i);

} // namespace Escaping
