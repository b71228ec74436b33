#pragma once
// PPToken: a preprocessing token that owns its spelling, so that it can hold
// text that is not in any source (a pasted or stringized token, the value of
// __LINE__).
//
// The kind and code are the lexer's (Tokenizer::TokenKind, Punct, Keyword);
// `spaceBefore` says whether whitespace (or a line break) came before the
// token, which matters to stringizing and to writing tokens back as text.
// `hideSet` holds the macros whose expansion produced the token
// (a name in its own hide set is never expanded again); `noExpand` marks a
// name that was met inside its own expansion and stays unexpanded for good.
// Tokens are values: copying one copies its spelling and shares its hide set
// (which stays on the expanding thread: see HideSet.h).

#include "Preprocessor/HideSet.h"
#include "Tokenizer/Token.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Preprocessor {

struct PPToken {
    std::string text; // the spelling, backslash-newlines removed
    std::uint32_t line = 0;
    Tokenizer::TokenKind kind = Tokenizer::TokenKind::End;
    std::uint8_t code = 0; // a Punct for punctuators, a Keyword for keywords
    bool spaceBefore = false;
    bool noExpand = false;
    HideSetRef hideSet; // null: empty

    bool is(Tokenizer::Punct p) const
    {
        return kind == Tokenizer::TokenKind::Punctuator && code == std::uint8_t(p);
    }
    // An identifier or a keyword: a word that a macro may be named after.
    bool isWord() const
    {
        return kind == Tokenizer::TokenKind::Identifier || kind == Tokenizer::TokenKind::Keyword;
    }
    // Whether the macro whose definition's name is `macroName` is in the hide set.
    bool hidden(const std::string* macroName) const;
    // Whether the spelling is `s`: the lengths first, which tell most
    // tokens apart without comparing text.
    bool spelled(std::string_view s) const
    {
        return text.size() == s.size() && (s.empty() || std::memcmp(text.data(), s.data(), s.size()) == 0);
    }
};

// `token` of `source` as a preprocessing token: its spelling (splices
// removed, through `scratch`), line, kind and code; no hide set.
PPToken fromToken(std::string_view source, const Tokenizer::Token& token, std::string& scratch, bool spaceBefore);

// The tokens of `text` (directives are not recognised: a '#' is a
// punctuator), the first one on line `line`, with every punctuator whole
// ("||", "!=", "<<=", "##" are one token each). Never fails: any byte
// sequence gives tokens.
std::vector<PPToken> lexTokens(std::string_view text, std::uint32_t line = 1);

// The tokens of source[begin, end), with their lines and spacing as in the
// source: the body of a directive, say.
std::vector<PPToken> lexRange(std::string_view source, std::uint32_t begin, std::uint32_t end, std::uint32_t line);

// `text` re-lexed as exactly one token, or false when it is not one token
// (the result of an invalid paste).
bool lexOneToken(std::string_view text, PPToken& token);

// Tokens written as text: one space where a token had space before it, or
// where two tokens would otherwise run together into one, none elsewhere.
std::string spellTokens(const std::vector<PPToken>& tokens);

// Whether `right` written straight after `left` could lex as something else
// than those two tokens (two words, a number and a word, "+" "+", ...). It
// errs on the safe side: true when unsure.
bool mayRunTogether(std::string_view left, std::string_view right);

} // namespace Preprocessor
