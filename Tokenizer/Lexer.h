#pragma once
// Lexer: splits a C++ text into Tokens, one call to next() at a time, without
// copying the text or allocating anything.
//
// Comments and whitespace (NUL bytes included) are dropped; a backslash-newline
// joins lines everywhere (inside identifiers and comments too). String and
// character literals take their prefixes (u8, u, U, L, R and raw delimiters)
// and user-defined suffixes; numbers take digit separators. A preprocessor
// directive is one Directive token; the lexer itself skips the branches that
// are never compiled: those of "#if 0" and "#elif 0", those of documentation
// generators ("#ifdef ..DOXYGEN..", the #else of "#ifndef ..DOXYGEN.."), and
// those after a branch that always is ("#if 1"), up to the matching #elif,
// #else or #endif (nested conditionals counted). The directive that begins a
// skipped branch is flagged SkipsBranch. Every other branch is tokenized. Any byte sequence is accepted: an unterminated comment or
// literal ends at the end of its line (comments and raw strings: of the
// text), and every call advances, so the lexer always reaches End. Texts
// longer than 4 GiB - 1 bytes are tokenized up to that length.

#include "Tokenizer/Token.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Tokenizer {

class Lexer {
public:
    explicit Lexer(std::string_view source);
    // The tokens of source[begin, end) without directive recognition: the
    // body of a directive, say. `line` is the line of `begin`.
    Lexer(std::string_view source, std::uint32_t begin, std::uint32_t end, std::uint32_t line);

    Token next();

private:
    Token lex();
    void skipSpace();
    std::uint32_t continueIdentifier(std::uint32_t from) const;
    bool skipSplice(); // a backslash-newline at pos: skipped, true
    void lineComment();
    void blockComment();
    TokenKind identifierOrLiteral(std::uint32_t offset, std::uint8_t& code, std::uint8_t& flags);
    void number();
    void quoted(char quote, std::uint8_t& flags);
    bool rawString(std::uint8_t& flags);
    void suffix();
    Token directive(std::uint32_t offset, std::uint32_t startLine);
    std::uint8_t punctuator();

    const char* text;
    std::uint32_t pos;
    std::uint32_t end;
    std::uint32_t line = 1;
    bool atLineStart = true;
    bool directives = true;
    bool stopAtNewline = false; // while finding the end of a directive
    bool mayBeConditional(const Token& token) const;
    void enterConditional();
    void leaveConditional();
    void markBranchAlways();
    bool earlierBranchAlways() const;

    bool skipping = false;
    std::uint32_t skipDepth = 0;
    // Conditionals the lexer is in, and for the innermost 64 whether a branch
    // walked so far is always compiled (then the later ones never are).
    std::uint32_t conditionalDepth = 0;
    std::uint64_t alwaysBranches = 0;
};

} // namespace Tokenizer
