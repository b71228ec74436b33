#pragma once
// Token: one lexical unit of a C++ text, as a position in that text.
//
// A token is a kind, an offset and a length into the text it came from, and
// the 1-based line it starts on; it owns nothing and stays meaningful only
// with that text. Keywords and the punctuators the analyses care about are
// classified once, by the lexer, so that users compare small codes instead of
// spellings. A whole preprocessor directive (from '#' to the end of its
// logical line) is one token of kind Directive.

#include <cstdint>
#include <string_view>

namespace Tokenizer {

enum class TokenKind : std::uint8_t {
    End,        // past the last token; offset is the end of the text
    Identifier,
    Keyword,
    Number,
    String,     // string literal, prefixes, raw strings and suffix included
    Character,  // character literal
    Punctuator,
    Directive,  // '#' at the start of a line, up to the end of its logical line
};

// Punctuators that the analyses tell apart; every other one is Other.
enum class Punct : std::uint8_t {
    None,
    LBrace, RBrace, LParen, RParen, LBracket, RBracket,
    AttributeOpen, // "[["
    Semicolon, Comma, Colon, ColonColon,
    Less, Greater, ShiftRight, // "<", ">", ">>" (two closing angles in a template)
    Assign, Star, Amp, AmpAmp, Caret, Arrow, Ellipsis, Dot,
    Other,
};

// Keywords (and a few compiler extensions) that the analyses tell apart.
enum class Keyword : std::uint8_t {
    None,
    Class, Struct, Union, Enum, Typedef, Using, Namespace, Template, Typename,
    Friend, Extern, Inline, Operator, Decltype, Typeof, Alignas, Attribute, Declspec,
    Extension, StaticAssert, Access, CvQualifier, BuiltinType, DeclSpecifier,
    Requires, Concept, Export, Sizeof, Noexcept, Asm,
    Other, // any other keyword of the language
};

// Token flags.
enum : std::uint8_t {
    Spliced = 1,      // the token's text holds a backslash-newline
    Unterminated = 2, // a comment, string or character literal ran to the end of the line or text
    SkipsBranch = 4,  // a Directive that starts a conditional branch the lexer skipped (#if 0)
};

struct Token {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t line = 0;
    TokenKind kind = TokenKind::End;
    std::uint8_t code = 0; // a Punct for punctuators, a Keyword for keywords
    std::uint8_t flags = 0;

    Punct punct() const { return kind == TokenKind::Punctuator ? Punct(code) : Punct::None; }
    Keyword keyword() const { return kind == TokenKind::Keyword ? Keyword(code) : Keyword::None; }
    bool is(Punct p) const { return kind == TokenKind::Punctuator && code == std::uint8_t(p); }
    bool is(Keyword k) const { return kind == TokenKind::Keyword && code == std::uint8_t(k); }
    // The token's text as written (backslash-newlines included).
    std::string_view text(std::string_view source) const { return source.substr(offset, length); }
};

} // namespace Tokenizer
