#pragma once
// Directive: the parts of a preprocessor directive token. `name` is the word
// after '#' ("define", "include"; empty for a null directive); the body is
// the rest of the logical line, to be tokenized with
// Lexer(source, bodyBegin, bodyEnd, bodyLine). DirectiveKind classifies the
// names that the analyses act on.

#include "Tokenizer/Token.h"

#include <cstdint>
#include <string_view>

namespace Tokenizer {

enum class DirectiveKind : std::uint8_t { Other, If, Elif, Else, Endif, Define, Include };

struct Directive {
    std::string_view name;
    DirectiveKind kind = DirectiveKind::Other;
    std::uint32_t bodyBegin = 0;
    std::uint32_t bodyEnd = 0;
    std::uint32_t bodyLine = 0;
};

// `token` must be a Directive token of `source`.
Directive readDirective(std::string_view source, const Token& token);

// What is known of a conditional branch without the macros: Never for
// "#if 0" and for the branches of documentation generators ("#ifdef
// ..DOXYGEN.."), Always for "#if 1" and "#ifndef ..DOXYGEN.."; else Unknown.
enum class Branch : std::uint8_t { Unknown, Never, Always };
Branch branchCondition(std::string_view source, const Directive& directive);

} // namespace Tokenizer
