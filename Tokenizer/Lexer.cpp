/*
 * Turns source text into tokens, one per next() call; a token carries its offset, length and
 * starting line. next() pulls tokens from lex(), which skips blanks and comments and then picks a
 * scanner by the first byte. A '#' at the start of a line makes lex() call itself until the line
 * ends, and the whole directive becomes one token. next() reads conditional directives through
 * readDirective and branchCondition, and drops ordinary tokens inside branches judged never
 * compiled. The scanners share pos and line, so each must leave pos just past what it consumed.
 */
#include "Tokenizer/Lexer.h"

#include "Tokenizer/CharClass.h"
#include "Tokenizer/Directive.h"
#include "Tokenizer/Keywords.h"
#include "Tokenizer/Spelling.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace Tokenizer {

namespace {

std::uint32_t clampedSize(std::string_view source)
{
    // Offsets are 32 bits wide, so text beyond 4 GiB - 1 bytes is cut off rather than given
    // wrapped offsets.
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(std::min(source.size(), limit));
}

} // namespace

// Every bounds check below is written as a distance from `end` (end - pos > 1,
// not pos + 1 < end): positions go up to 4 GiB - 1, where a sum would wrap
// in 32 bits.

Lexer::Lexer(std::string_view source)
    : text(source.data()), pos(0), end(clampedSize(source))
{
}

// Lexes a slice, such as a directive's body, while offsets stay relative to the whole source. With
// directives off, a '#' in the slice is an ordinary punctuator, as in "#define S(x) #x".
Lexer::Lexer(std::string_view source, std::uint32_t begin, std::uint32_t end_, std::uint32_t line_)
    : text(source.data()), pos(begin), end(std::min(end_, clampedSize(source))), line(line_),
      atLineStart(false), directives(false)
{
    // Keeps end - pos from wrapping below zero, which the distance checks in the scanners rely on.
    if (pos > end)
        pos = end;
}

Token Lexer::next()
{
    for (;;) {
        Token token = lex();
        if (token.kind == TokenKind::End)
            return token;
        if (token.kind != TokenKind::Directive) {
            // Ordinary tokens of a skipped branch are still lexed, so that a '#' inside a comment
            // or a string there is not mistaken for a directive.
            if (skipping)
                continue;
            return token;
        }
        if (!mayBeConditional(token))
            return token;
        const std::string_view source(text, end);
        const Directive d = readDirective(source, token);
        // skipDepth counts conditionals opened inside the skipped branch. In "#if 0, #if A,
        // #endif, #endif" it goes 0, 1, 0, and only the second #endif ends the skipping.
        if (skipping) {
            if (d.kind == DirectiveKind::If) {
                ++skipDepth;
            } else if (d.kind == DirectiveKind::Endif) {
                if (skipDepth == 0) {
                    skipping = false;
                    leaveConditional();
                    return token;
                }
                --skipDepth;
            } else if ((d.kind == DirectiveKind::Elif || d.kind == DirectiveKind::Else) && skipDepth == 0) {
                // If an earlier branch is always compiled, `skipping` stays set and this branch is
                // passed over too. Otherwise an #else, which has no condition and so counts as
                // Unknown, is walked: that is how the #else of "#if 0" is reached.
                if (!earlierBranchAlways()) {
                    const Branch b = d.kind == DirectiveKind::Elif ? branchCondition(source, d) : Branch::Unknown;
                    skipping = b == Branch::Never;
                    if (b == Branch::Always)
                        markBranchAlways();
                }
                if (skipping)
                    token.flags |= SkipsBranch;
                return token;
            }
            continue;
        }
        if (d.kind == DirectiveKind::If) {
            // Must come before markBranchAlways, which sets the bit of the innermost open
            // conditional. It is also needed when the branch is skipped, because the matching
            // #endif calls leaveConditional either way.
            enterConditional();
            const Branch b = branchCondition(source, d);
            if (b == Branch::Always)
                markBranchAlways();
            skipping = b == Branch::Never;
        } else if (d.kind == DirectiveKind::Elif || d.kind == DirectiveKind::Else) {
            // The branch before this one was walked: this one is skipped
            // when that one is always compiled, or when its own condition
            // never holds.
            const Branch b = d.kind == DirectiveKind::Elif ? branchCondition(source, d) : Branch::Unknown;
            skipping = earlierBranchAlways() || b == Branch::Never;
            if (b == Branch::Always)
                markBranchAlways();
        } else if (d.kind == DirectiveKind::Endif) {
            leaveConditional();
        }
        if (skipping) {
            skipDepth = 0;
            token.flags |= SkipsBranch;
        }
        return token;
    }
}

// Whether a directive may be #if, #ifdef, #ifndef, #elif, #else or #endif,
// from its first letter: most directives (#define above all) are not, and
// need not be read further here.
bool Lexer::mayBeConditional(const Token& token) const
{
    // Starts after the '#' and steps over blanks and line splices before the name. "#include" and
    // "#error" pass this test as well; kindOf sorts them out later.
    std::uint32_t i = token.offset + 1;
    const std::uint32_t stop = token.offset + token.length;
    while (i < stop && (is(text[i], Blank) || text[i] == '\\' || text[i] == '\n' || text[i] == '/'))
        ++i;
    return i >= stop || text[i] == 'i' || text[i] == 'e';
}

void Lexer::enterConditional()
{
    // A previous conditional at this depth may have left its bit set, so it is cleared here. Past
    // 64 levels only the depth is counted, which keeps each #endif paired with its #if.
    if (conditionalDepth < 64)
        alwaysBranches &= ~(std::uint64_t(1) << conditionalDepth);
    ++conditionalDepth;
}

void Lexer::leaveConditional()
{
    // An #endif without an #if leaves the depth at 0.
    if (conditionalDepth > 0)
        --conditionalDepth;
}

void Lexer::markBranchAlways()
{
    // Bit conditionalDepth - 1 belongs to the innermost open conditional, so the outermost one
    // uses bit 0. Deeper than 64 there is no bit to set, and shifting that far would be undefined;
    // such a branch is judged by its own condition alone.
    if (conditionalDepth > 0 && conditionalDepth <= 64)
        alwaysBranches |= std::uint64_t(1) << (conditionalDepth - 1);
}

bool Lexer::earlierBranchAlways() const
{
    return conditionalDepth > 0 && conditionalDepth <= 64 &&
           (alwaysBranches & (std::uint64_t(1) << (conditionalDepth - 1))) != 0;
}

// Expects pos at a backslash. Consumes it with the LF or CRLF that follows and counts the line; on
// false, neither pos nor line has changed.
bool Lexer::skipSplice()
{
    if (end - pos > 1 && text[pos + 1] == '\n') {
        pos += 2;
        ++line;
        return true;
    }
    if (end - pos > 2 && text[pos + 1] == '\r' && text[pos + 2] == '\n') {
        pos += 3;
        ++line;
        return true;
    }
    return false;
}

std::uint32_t Lexer::continueIdentifier(std::uint32_t from) const
{
    const char* p = text + from;
    const char* const stop = text + end;
    // Four bytes per round keeps the loop test rare; the loop after it finishes the last few
    // bytes.
    while (stop - p >= 4 && is(p[0], IdentContinue) && is(p[1], IdentContinue) && is(p[2], IdentContinue) &&
           is(p[3], IdentContinue))
        p += 4;
    while (p < stop && is(*p, IdentContinue))
        ++p;
    return std::uint32_t(p - text);
}

void Lexer::skipSpace()
{
    // A local position: the member would be stored and reloaded at each byte.
    std::uint32_t p = pos;
    for (;;) {
        // Indentation comes in runs of spaces: eight at a time.
        constexpr std::uint64_t spaces = 0x2020202020202020u;
        std::uint64_t word;
        // memcpy allows the read at any alignment, and byte order does not matter because all
        // eight bytes are equal.
        while (end - p >= 8 && (std::memcpy(&word, text + p, 8), word == spaces))
            p += 8;
        while (p < end && is(text[p], Blank))
            ++p;
        if (p >= end)
            break;
        const char c = text[p];
        if (c == '\n') {
            // Within a directive the newline is left in place: it ends the directive, and the next
            // skipSpace call uses it to set atLineStart again.
            if (stopAtNewline)
                break;
            ++p;
            ++line;
            atLineStart = true;
            continue;
        }
        if (c == '/' && end - p > 1 && (text[p + 1] == '/' || text[p + 1] == '*')) {
            // The comment scanners work on the member, so the local position is written back
            // before the call and reloaded after it. atLineStart is not touched, so a '#' behind a
            // leading comment still starts a directive.
            pos = p;
            if (text[p + 1] == '/')
                lineComment();
            else
                blockComment();
            p = pos;
            continue;
        }
        if (c == '\\') {
            // A backslash that starts no splice ends the blanks and becomes a punctuator token.
            pos = p;
            if (skipSplice()) {
                p = pos;
                continue;
            }
        }
        break;
    }
    pos = p;
}

void Lexer::lineComment()
{
    for (;;) {
        const void* found = std::memchr(text + pos, '\n', end - pos);
        if (!found) {
            pos = end;
            return;
        }
        const auto newline = std::uint32_t(static_cast<const char*>(found) - text);
        std::uint32_t last = newline;
        if (last > pos && text[last - 1] == '\r')
            --last;
        // A backslash right before the newline, or before its CR, continues the comment on the
        // next line. Otherwise pos stops at the newline itself, so that skipSpace can count it or
        // end the directive there.
        if (last > pos && text[last - 1] == '\\') {
            pos = newline + 1;
            ++line;
            continue;
        }
        pos = newline;
        return;
    }
}

void Lexer::blockComment()
{
    const std::uint32_t begin = pos;
    std::uint32_t scan = pos + 2;
    for (;;) {
        const void* found = scan < end ? std::memchr(text + scan, '/', end - scan) : nullptr;
        if (!found) {
            pos = end;
            break;
        }
        const auto slash = std::uint32_t(static_cast<const char*>(found) - text);
        if (slash - begin >= 3 && text[slash - 1] == '*') {
            pos = slash + 1;
            break;
        }
        scan = slash + 1;
    }
    line += std::uint32_t(std::count(text + begin, text + pos, '\n'));
}

Token Lexer::lex()
{
    skipSpace();
    const std::uint32_t offset = pos;
    const std::uint32_t startLine = line;
    // End stands for the end of the range or, while a directive is being read, for the end of its
    // logical line.
    if (pos >= end || (stopAtNewline && text[pos] == '\n'))
        return Token{offset, 0, startLine, TokenKind::End, 0, 0};
    const char c = text[pos];
    if (c == '#' && atLineStart && directives)
        return directive(offset, startLine);
    atLineStart = false;
    // Built from locals and assembled once at the end: writing the token's
    // small fields one by one into memory and reading it back whole is slow.
    TokenKind kind;
    std::uint8_t code = 0;
    std::uint8_t flags = 0;
    if (is(c, IdentStart)) {
        kind = identifierOrLiteral(offset, code, flags);
    } else if (is(c, Digit) || (c == '.' && end - pos > 1 && is(text[pos + 1], Digit))) {
        kind = TokenKind::Number;
        number();
    } else if (c == '"') {
        kind = TokenKind::String;
        quoted('"', flags);
    } else if (c == '\'') {
        kind = TokenKind::Character;
        quoted('\'', flags);
    } else {
        kind = TokenKind::Punctuator;
        code = punctuator();
    }
    return Token{offset, pos - offset, startLine, kind, code, flags};
}

Token Lexer::directive(std::uint32_t offset, std::uint32_t startLine)
{
    ++pos;
    atLineStart = false;
    stopAtNewline = true;
    // Lexing the line instead of searching for a newline lets block comments, raw strings and
    // splices carry the directive over several lines. Clearing atLineStart first keeps a later '#'
    // from starting another directive inside this one.
    while (lex().kind != TokenKind::End) {
    }
    stopAtNewline = false;
    return Token{offset, pos - offset, startLine, TokenKind::Directive, 0, 0};
}

TokenKind Lexer::identifierOrLiteral(std::uint32_t offset, std::uint8_t& code, std::uint8_t& flags)
{
    bool spliced = false;
    ++pos;
    for (;;) {
        pos = continueIdentifier(pos);
        if (pos < end && text[pos] == '\\') {
            const std::uint32_t before = pos;
            const std::uint32_t lineBefore = line;
            // A splice belongs to the identifier only if another identifier byte follows.
            // Otherwise pos and line are put back, and skipSpace consumes the splice later and
            // counts its line once.
            if (skipSplice() && pos < end && is(text[pos], IdentContinue)) {
                spliced = true;
                continue;
            }
            pos = before;
            line = lineBefore;
        }
        break;
    }
    const std::uint32_t length = pos - offset;
    if (spliced)
        flags |= Spliced;
    // The longest literal prefix, "u8R", has three bytes. A prefix counts only when the quote
    // follows it directly; any other word before a quote is an identifier of its own.
    if (pos < end && (text[pos] == '"' || text[pos] == '\'') && !spliced && length <= 3) {
        const std::string_view prefix(text + offset, length);
        const bool plain = prefix == "L" || prefix == "u" || prefix == "U" || prefix == "u8";
        const bool raw = text[pos] == '"' && (prefix == "R" || prefix == "LR" || prefix == "uR" || prefix == "UR" || prefix == "u8R");
        if (plain) {
            const TokenKind kind = text[pos] == '"' ? TokenKind::String : TokenKind::Character;
            quoted(text[pos], flags);
            return kind;
        }
        if (raw) {
            // On failure rawString leaves pos at the quote, so the text can be read again as an
            // ordinary string.
            if (!rawString(flags))
                quoted('"', flags);
            return TokenKind::String;
        }
    }
    Keyword keyword = Keyword::None;
    if (!spliced) {
        // Without a splice the source bytes are the spelling and can be looked up directly.
        keyword = keywordOf(std::string_view(text + offset, length));
    } else if (length < 64) {
        std::string scratch;
        keyword = keywordOf(spelling(std::string_view(text, end), Token{offset, length, 0, TokenKind::Identifier, 0, Spliced}, scratch));
    }
    code = std::uint8_t(keyword);
    return keyword == Keyword::None ? TokenKind::Identifier : TokenKind::Keyword;
}

void Lexer::number()
{
    ++pos;
    while (pos < end) {
        const char c = text[pos];
        // A sign belongs to the number only right after an exponent letter: "1e+5" is one token,
        // while "1+5" is three. A quote is a digit separator only if an identifier byte follows,
        // as in "1'000".
        if ((c == 'e' || c == 'E' || c == 'p' || c == 'P') && end - pos > 1 && (text[pos + 1] == '+' || text[pos + 1] == '-'))
            pos += 2;
        else if (is(c, IdentContinue) || c == '.')
            ++pos;
        else if (c == '\'' && end - pos > 1 && is(text[pos + 1], IdentContinue))
            pos += 2;
        else
            break;
    }
}

void Lexer::quoted(char quote, std::uint8_t& flags)
{
    ++pos;
    for (;;) {
        if (pos >= end) {
            flags |= Unterminated;
            return;
        }
        const char c = text[pos];
        if (c == quote) {
            ++pos;
            break;
        }
        // The newline is not consumed, so an unclosed quote spoils only its own line and a
        // directive containing it still ends there.
        if (c == '\n') {
            flags |= Unterminated;
            return;
        }
        if (c == '\\') {
            if (skipSplice())
                continue;
            // Taking the escaped byte along keeps \" from closing the string; the minimum covers a
            // backslash as the last byte.
            pos += std::min<std::uint32_t>(2, end - pos);
            continue;
        }
        ++pos;
    }
    suffix();
}

bool Lexer::rawString(std::uint8_t& flags)
{
    constexpr std::uint32_t maxDelimiter = 16;
    const std::uint32_t delimiterBegin = pos + 1;
    std::uint32_t d = delimiterBegin;
    // Up to 16 delimiter bytes may precede the '('. pos does not move until the opening is known
    // to be valid, which the caller's fallback needs.
    while (d < end && d - delimiterBegin <= maxDelimiter && text[d] != '(') {
        const char c = text[d];
        if (c == ' ' || c == ')' || c == '\\' || c == '\t' || c == '\v' || c == '\f' || c == '\n' || c == '"')
            return false;
        ++d;
    }
    if (d >= end || text[d] != '(' || d - delimiterBegin > maxDelimiter)
        return false;
    const std::string_view delimiter(text + delimiterBegin, d - delimiterBegin);
    const std::uint32_t begin = pos;
    std::uint32_t scan = d + 1;
    for (;;) {
        // Each ')' is a candidate, but only one followed by the delimiter and a quote closes. In
        // R"ab(x)y)ab" the first fails, and pos ends 2 + 2 bytes after the start of the second.
        const void* found = scan < end ? std::memchr(text + scan, ')', end - scan) : nullptr;
        if (!found) {
            pos = end;
            flags |= Unterminated;
            break;
        }
        const auto close = std::uint32_t(static_cast<const char*>(found) - text);
        // The delimiter and the closing quote fit before the end.
        if (end - close > 1 + delimiter.size() && std::string_view(text + close + 1, delimiter.size()) == delimiter &&
            text[close + 1 + delimiter.size()] == '"') {
            pos = close + 2 + std::uint32_t(delimiter.size());
            break;
        }
        scan = close + 1;
    }
    line += std::uint32_t(std::count(text + begin, text + pos, '\n'));
    // An unterminated literal has already used up the whole range, so there is no suffix to read.
    if (!(flags & Unterminated))
        suffix();
    return true;
}

void Lexer::suffix()
{
    // Joins a literal suffix to the token, as in "x"_s. It must begin like an identifier, so a
    // digit right after the quote starts a new token.
    if (pos < end && is(text[pos], IdentStart))
        while (pos < end && is(text[pos], IdentContinue))
            ++pos;
}

// Takes the longest operator it knows at pos and returns its Punct as the token's code. Operators
// without a value of their own, such as "<<" or "+=", keep Other but still get their full length.
std::uint8_t Lexer::punctuator()
{
    const char c = text[pos];
    const char n = end - pos > 1 ? text[pos + 1] : '\0';
    Punct p = Punct::Other;
    std::uint32_t length = 1;
    switch (c) {
    case '{': p = Punct::LBrace; break;
    case '}': p = Punct::RBrace; break;
    case '(': p = Punct::LParen; break;
    case ')': p = Punct::RParen; break;
    // "]]" is not joined, since it also ends nested subscripts such as a[b[0]]; the close of an
    // attribute therefore arrives as two RBracket tokens.
    case ']': p = Punct::RBracket; break;
    case ';': p = Punct::Semicolon; break;
    case ',': p = Punct::Comma; break;
    case '^':
        if (n == '=')
            length = 2;
        else
            p = Punct::Caret;
        break;
    case '[':
        if (n == '[') {
            p = Punct::AttributeOpen;
            length = 2;
        } else {
            p = Punct::LBracket;
        }
        break;
    case ':':
        if (n == ':') {
            p = Punct::ColonColon;
            length = 2;
        } else {
            p = Punct::Colon;
        }
        break;
    case '<':
        if (n == '<')
            length = pos + 2 < end && text[pos + 2] == '=' ? 3 : 2; // "<<", "<<="
        else if (n == '=')
            length = pos + 2 < end && text[pos + 2] == '>' ? 3 : 2; // "<=", "<=>"
        else
            p = Punct::Less;
        break;
    case '>':
        if (n == '>') {
            if (end - pos > 2 && text[pos + 2] == '=') {
                length = 3;
            } else {
                // ">>" arrives as one token even where it closes two template argument lists, so
                // code that matches angle brackets has to count it twice.
                p = Punct::ShiftRight;
                length = 2;
            }
        } else if (n == '=') {
            length = 2;
        } else {
            p = Punct::Greater;
        }
        break;
    case '=':
        if (n == '=')
            length = 2;
        else
            p = Punct::Assign;
        break;
    case '*':
        if (n == '=')
            length = 2;
        else
            p = Punct::Star;
        break;
    case '&':
        if (n == '&') {
            p = Punct::AmpAmp;
            length = 2;
        } else if (n == '=') {
            length = 2;
        } else {
            p = Punct::Amp;
        }
        break;
    case '-':
        if (n == '>' && pos + 2 < end && text[pos + 2] == '*') {
            length = 3; // "->*"
        } else if (n == '>') {
            p = Punct::Arrow;
            length = 2;
        } else if (n == '-' || n == '=') {
            length = 2;
        }
        break;
    case '.':
        if (n == '.' && end - pos > 2 && text[pos + 2] == '.') {
            p = Punct::Ellipsis;
            length = 3;
        } else if (n == '*') {
            length = 2; // ".*"
        } else {
            p = Punct::Dot;
        }
        break;
    // The other compound operators are one token each, so that the "=" of
    // "!=" or "+=" is never taken for an assignment.
    case '!':
    case '/':
    case '%':
        if (n == '=')
            length = 2;
        break;
    case '+':
        if (n == '+' || n == '=')
            length = 2;
        break;
    case '|':
        if (n == '|' || n == '=')
            length = 2;
        break;
    case '#':
        if (n == '#')
            length = 2;
        break;
    // An unlisted byte becomes a one-byte token with code Other, so pos always moves on and lexing
    // cannot stall.
    default:
        break;
    }
    pos += length;
    return std::uint8_t(p);
}

} // namespace Tokenizer
