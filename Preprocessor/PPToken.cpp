/*
 * Turns source text into preprocessing tokens and writes token lists back as text. Lexing copies
 * each lexer token out of the source, notes whether a gap came before it, then merges split
 * punctuators in place as a last pass. The way back adds a space where that gap was noted or where
 * two neighbouring spellings could lex differently when touching. Checking that a text is a single
 * token shares the punctuator table with the merging pass, so both agree on what is whole.
 */
#include "Preprocessor/PPToken.h"

#include "Tokenizer/Lexer.h"
#include "Tokenizer/Spelling.h"

#include <algorithm>
#include <functional>
#include <cctype>

namespace Preprocessor {

using Tokenizer::Lexer;
using Tokenizer::Token;
using Tokenizer::TokenKind;

namespace {

// The punctuators of more than one character. The Tokenizer's lexer splits
// some of them ("||", "!=", "++"): they are joined again here, longest first.
bool isPunctuator(std::string_view s)
{
    static const std::string_view all[] = {
        "<=>", "->*", "...", "<<=", ">>=", "##", "::", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=",
        "&&", "||", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ".*",
    };
    for (std::string_view p : all)
        if (p == s)
            return true;
    return false;
}

// Compacts in place: out counts the tokens kept so far, and each punctuator with no space before
// it is tried against the last one kept. Growth goes pair by pair, so "<" "<" "=" becomes "<<",
// then "<<=".
void joinPunctuators(std::vector<PPToken>& tokens)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        PPToken& t = tokens[i];
        if (out > 0 && t.kind == TokenKind::Punctuator && !t.spaceBefore) {
            PPToken& last = tokens[out - 1];
            if (last.kind == TokenKind::Punctuator && isPunctuator(last.text + t.text)) {
                last.text += t.text;
                last.code = std::uint8_t(last.text == "&&" ? Tokenizer::Punct::AmpAmp : Tokenizer::Punct::Other);
                continue;
            }
        }
        // Skipped while nothing has been merged yet, since a token would then be moved onto itself
        // and could lose its text.
        if (out != i)
            tokens[out] = std::move(t);
        ++out;
    }
    tokens.resize(out);
}

} // namespace

bool PPToken::hidden(const std::string* macroName) const
{
    if (!hideSet)
        return false;
    // Names match by address, not by spelling, so the hide set must be sorted by the same
    // std::less pointer order.
    return std::binary_search(hideSet->begin(), hideSet->end(), macroName, std::less<const std::string*>());
}

PPToken fromToken(std::string_view source, const Token& token, std::string& scratch, bool spaceBefore)
{
    PPToken p;
    p.text = std::string(Tokenizer::spelling(source, token, scratch));
    p.line = token.line;
    p.kind = token.kind;
    p.code = token.code;
    p.spaceBefore = spaceBefore;
    return p;
}

std::vector<PPToken> lexRange(std::string_view source, std::uint32_t begin, std::uint32_t end, std::uint32_t line)
{
    std::vector<PPToken> tokens;
    tokens.reserve(std::min<std::size_t>((end - begin) / 4 + 1, 256)); // a guess: a token and its space take 4 bytes or more
    Lexer lexer(source, begin, end, line);
    std::string scratch;
    std::uint32_t previousEnd = begin;
    for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next()) {
        // In "a  b" the first token ends at 1 and the second starts at 3, so the second has space
        // before it.
        tokens.push_back(fromToken(source, t, scratch, t.offset > previousEnd));
        previousEnd = t.offset + t.length;
    }
    joinPunctuators(tokens);
    return tokens;
}

std::vector<PPToken> lexTokens(std::string_view text, std::uint32_t line)
{
    // Offsets are 32 bits: longer text is cut at this bound instead of its size wrapping around in
    // the cast.
    return lexRange(text, 0, std::uint32_t(std::min<std::size_t>(text.size(), 0xFFFFFFFEu)), line);
}

// On false the token is left untouched; on true only text, kind and code change, so its line,
// spacing and hide set survive.
bool lexOneToken(std::string_view text, PPToken& token)
{
    if (text.empty())
        return false;
    // Must come before the lexer, which would split "||" and fail the length check below.
    if (isPunctuator(text)) {
        token.text = std::string(text);
        token.kind = TokenKind::Punctuator;
        token.code = std::uint8_t(text == "&&" ? Tokenizer::Punct::AmpAmp : Tokenizer::Punct::Other);
        return true;
    }
    Lexer lexer(text, 0, std::uint32_t(text.size()), token.line);
    const Token t = lexer.next();
    if (t.kind == TokenKind::End || t.offset != 0 || t.length != text.size() || (t.flags & Tokenizer::Unterminated))
        return false;
    if (lexer.next().kind != TokenKind::End)
        return false;
    token.text = std::string(text);
    token.kind = t.kind;
    token.code = t.code;
    return true;
}

namespace {

bool wordChar(char c)
{
    // The cast matters: isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

bool joiningPunct(char c)
{
    switch (c) {
    case '+': case '-': case '*': case '/': case '%': case '<': case '>': case '=': case '!':
    case '&': case '|': case '^': case ':': case '.': case '#': case '?': case '~':
        return true;
    default:
        return false;
    }
}

} // namespace

bool mayRunTogether(std::string_view left, std::string_view right)
{
    if (left.empty() || right.empty())
        return false;
    const char l = left.back();
    const char r = right.front();
    // Covers an encoding prefix before a quote, a digit separator as in 1'000, and "1" followed by
    // ".".
    if (wordChar(l) && (wordChar(r) || r == '\'' || r == '"' || r == '.'))
        return true;
    // A word straight after a closing quote would be read as a literal suffix.
    if ((l == '"' || l == '\'') && wordChar(r))
        return true;
    if (l == '.' && wordChar(r))
        return true;
    return joiningPunct(l) && joiningPunct(r);
}

std::string spellTokens(const std::vector<PPToken>& tokens)
{
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // The first token's own leading space is dropped.
        if (i > 0 && (tokens[i].spaceBefore || mayRunTogether(tokens[i - 1].text, tokens[i].text)))
            out += ' ';
        out += tokens[i].text;
    }
    return out;
}

} // namespace Preprocessor
