#pragma once
// Character classes of the lexer: one table lookup per byte answers whether a
// byte may start or continue an identifier, is a digit or is blank. Bytes of
// 0x80 and above count as identifier bytes, so UTF-8 names stay whole.

#include <array>
#include <cstdint>

namespace Tokenizer {

enum : std::uint8_t {
    IdentStart = 1,
    IdentContinue = 2,
    Digit = 4,
    Blank = 8, // space, tab, vertical tab, form feed, carriage return, NUL
};

struct CharClasses {
    std::array<std::uint8_t, 256> bits{};

    constexpr CharClasses()
    {
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
            const bool digit = c >= '0' && c <= '9';
            std::uint8_t b = 0;
            if (letter)
                b |= IdentStart | IdentContinue;
            if (digit)
                b |= Digit | IdentContinue;
            if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == 0)
                b |= Blank;
            bits[std::size_t(c)] = b;
        }
    }
};

inline constexpr CharClasses charClasses{};

inline bool is(char c, std::uint8_t cls) { return (charClasses.bits[static_cast<unsigned char>(c)] & cls) != 0; }

} // namespace Tokenizer
