/*
 * Turns tokens back into one line of text with render() and compares it with the line a table row
 * expects. Tests that need more than kind and spelling call next() themselves, to look at line
 * numbers, at offsets that only go forward, and at texts that end near the 32-bit limit. The last
 * test passes a directive to readDirective() and lexes its body with a second Lexer over the same
 * text.
 */
#include "Tokenizer/Directive.h"
#include "Tokenizer/Lexer.h"
#include "Tokenizer/Spelling.h"
#include "TestSupport/TailBackedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Tokenizer;

char kindLetter(TokenKind kind)
{
    switch (kind) {
    case TokenKind::Identifier: return 'i';
    case TokenKind::Keyword: return 'k';
    case TokenKind::Number: return 'n';
    case TokenKind::String: return 's';
    case TokenKind::Character: return 'c';
    case TokenKind::Punctuator: return 'p';
    case TokenKind::Directive: return 'd';
    case TokenKind::End: return 'e';
    }
    return '?';
}

// "k:class i:X p:{" ...: each token's kind letter and spelling, joined by spaces.
std::string render(std::string_view source)
{
    Lexer lexer(source);
    std::string out;
    // spelling() may return a view of scratch, which its next call overwrites; appending to out
    // copies the bytes before that happens.
    std::string scratch;
    for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next()) {
        if (!out.empty())
            out += ' ';
        out += kindLetter(t.kind);
        out += ':';
        out += spelling(source, t, scratch);
    }
    return out;
}

struct Row {
    const char* source;
    const char* tokens;
};

TEST(Lexer, SplitsTextIntoTokens)
{
    // Spellings lose their splices only in tokens flagged Spliced: ab, backslash-newline, cd is
    // expected as i:abcd, while the directive row keeps its backslash-newline and so expects that
    // flag to be off. [[ is one token but ]] is two, since ]] also ends nested subscripts such as
    // a[b[0]].
    const Row rows[] = {
        {"", ""},
        {"class X {};", "k:class i:X p:{ p:} p:;"},
        {"a // comment\nb", "i:a i:b"},
        {"a /* multi\nline */ b", "i:a i:b"},
        {"a // continued \\\nstill comment\nb", "i:a i:b"},
        {"ab\\\ncd", "i:abcd"},
        {"cl\\\nass", "k:class"},
        {"\"str\\\"ing\" 'c' '\\''", "s:\"str\\\"ing\" c:'c' c:'\\''"},
        {"u8\"x\" L'y' U\"z\"_suffix", "s:u8\"x\" c:L'y' s:U\"z\"_suffix"},
        {"R\"d(a)\" )d\" b", "s:R\"d(a)\" )d\" i:b"},
        {"LR\"(x\ny)\" z", "s:LR\"(x\ny)\" i:z"},
        {"1'000'000 0x1p+3 .5e-2 1.0f", "n:1'000'000 n:0x1p+3 n:.5e-2 n:1.0f"},
        {"a::b->c >> >= >>= [[x]]", "i:a p::: i:b p:-> i:c p:>> p:>= p:>>= p:[[ i:x p:] p:]"},
        {"#define X 1\nX", "d:#define X 1 i:X"},
        {"  #  include <a.h> // c\nint", "d:#  include <a.h> // c k:int"},
        {"#define X \\\n  continued\ny", "d:#define X \\\n  continued i:y"},
        {"#define X /* a\n b */ c\ny", "d:#define X /* a\n b */ c i:y"},
        {"x # y", "i:x p:# i:y"},
        // Compound operators are one token each (the "=" of "!=" is no assignment).
        {"a!=b+=c|=d^=e/=f%=g", "i:a p:!= i:b p:+= i:c p:|= i:d p:^= i:e p:/= i:f p:%= i:g"},
        {"a<=>b<<=c->*d.*e++||f", "i:a p:<=> i:b p:<<= i:c p:->* i:d p:.* i:e p:++ p:|| i:f"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(render(row.source), row.tokens);
    }
}

TEST(Lexer, NulBytesAreBlanks)
{
    // The explicit length keeps all four bytes; built from the literal alone, the string would end
    // at the first NUL.
    const std::string source("a\0\0b", 4);
    EXPECT_EQ(render(source), "i:a i:b");
}

TEST(Lexer, SkipsBranchesThatAreNeverCompiled)
{
    // In the row with #ifdef X inside #if 0, the inner #else and #endif belong to #ifdef X, so
    // skipping runs on past C and D and stops at #elif Y. The row with #if 0 inside #if 1 checks
    // that leaving the inner conditional keeps the outer one's mark: C is still skipped.
    const Row rows[] = {
        {"#if 0\nA\n#endif\nB", "d:#if 0 d:#endif i:B"},
        {"#if 0\nA\n#else\nB\n#endif", "d:#if 0 d:#else i:B d:#endif"},
        {"#if 0\n#ifdef X\nA\n#else\nC\n#endif\nD\n#elif Y\nB\n#endif", "d:#if 0 d:#elif Y i:B d:#endif"},
        {"#if 0\nA\n#elif 0\nB\n#else\nC\n#endif", "d:#if 0 d:#elif 0 d:#else i:C d:#endif"},
        {"#if 1\nA\n#else\nB\n#endif", "d:#if 1 i:A d:#else d:#endif"},
        {"#if X\nA\n#elif 1\nB\n#else\nC\n#endif", "d:#if X i:A d:#elif 1 i:B d:#else d:#endif"},
        {"#ifdef BUILD_DOXYGEN\nA\n#else\nB\n#endif", "d:#ifdef BUILD_DOXYGEN d:#else i:B d:#endif"},
        {"#if !defined(DOXYGEN)\nA\n#if X\n#else\n#endif\nB\n#else\nC\n#endif\nD",
         "d:#if !defined(DOXYGEN) i:A d:#if X d:#else d:#endif i:B d:#else d:#endif i:D"},
        {"#if 1\n#if 0\nA\n#endif\nB\n#else\nC\n#endif", "d:#if 1 d:#if 0 d:#endif i:B d:#else d:#endif"},
        {"#ifdef X\nA\n#endif", "d:#ifdef X i:A d:#endif"},
        {"#if 0\n/* \n#endif\n*/ A\n#endif\nB", "d:#if 0 d:#endif i:B"},
        {"#if 0\nit's\n#endif\nB", "d:#if 0 d:#endif i:B"},
        {"#if 0\nA", "d:#if 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(render(row.source), row.tokens);
    }
}

TEST(Lexer, CountsLinesThroughCommentsLiteralsAndSplices)
{
    const std::string source = "a\n/* x\n y */ b\nR\"(\n)\" c\nd\\\ne f\n\"s\\\nt\" g";
    Lexer lexer(source);
    std::vector<std::pair<std::string, std::uint32_t>> seen;
    std::string scratch;
    for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next())
        if (t.kind == TokenKind::Identifier)
            seen.emplace_back(std::string(spelling(source, t, scratch)), t.line);
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"a", 1}, {"b", 3}, {"c", 5}, {"de", 6}, {"f", 7}, {"g", 9}};
    EXPECT_EQ(seen, expected);
}

TEST(Lexer, BadInputEndsWithoutOverrun)
{
    const Row rows[] = {
        {"a /* never closed", "i:a"},
        {"\"never closed\nb", "s:\"never closed i:b"},
        {"'x\nb", "c:'x i:b"},
        {"R\"abc(never closed", "s:R\"abc(never closed"},
        {"R\"bad delimiter with spaces(x)\"", "s:R\"bad delimiter with spaces(x)\""},
        {"\"ends in backslash\\", "s:\"ends in backslash\\"},
        {"a\\", "i:a p:\\"},
        {"#", "d:#"},
        {"#define X \\", "d:#define X \\"},
        {"}}}{{(", "p:} p:} p:} p:{ p:{ p:("},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(render(row.source), row.tokens);
    }
}

TEST(Lexer, EveryByteValueTerminates)
{
    // 37 is odd, so c * 37 modulo 256 takes each byte value once per round: 0, 37, 74 and so on in
    // round 0. Adding round * 11 makes round 1 start at 11; 64 rounds give 16384 bytes.
    std::string binary;
    for (int round = 0; round < 64; ++round)
        for (int c = 0; c < 256; ++c)
            binary += char((c * 37 + round * 11) & 0xff);
    Lexer lexer(binary);
    // Holds the end of the previous token, not its start, so the check in the loop rejects
    // overlapping tokens too. Gaps are fine: blanks and comments give no token.
    std::uint32_t lastOffset = 0;
    std::size_t count = 0;
    for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next()) {
        ASSERT_LE(t.offset + t.length, binary.size());
        ASSERT_GE(t.offset, lastOffset);
        lastOffset = t.offset + t.length;
        ++count;
    }
    // A lexer that returned End at once would never run the checks in the loop and would pass
    // without this one.
    EXPECT_GT(count, 0u);
}

// Texts that end just below the 4 GiB mark, where a bounds check written as
// a sum (pos + 8 <= end) wraps in 32 bits and sends the lexer back to the
// start of the text. Only the text's last page exists, so a lexer that goes
// back crashes the test at once.
TEST(Lexer, EndsOfTextsJustBelowFourGiB)
{
    // The largest 32-bit value. The row 1e starts at 4294967293, where adding 8 in 32 bits gives
    // 5.
    constexpr std::size_t size = 0xFFFFFFFFu;
    TailBackedMemory memory(size, 4096);
    if (memory.data() == nullptr)
        GTEST_SKIP() << "the system refuses to reserve 4 GiB of address space";
    const std::string_view source(memory.data(), size);
    const Row rows[] = {
        {"x                                       ", "i:x"},
        {"x       ", "i:x"},
        {"x      ", "i:x"},
        {"x \\", "i:x p:\\"},
        {"'\\", "c:'\\"},
        {"\"abc\\", "s:\"abc\\"},
        {"R\"delimiter(x)", "s:R\"delimiter(x)"},
        {"a /* *", "i:a"},
        {"a // \\", "i:a"},
        {"1e", "n:1e"},
        {"a..", "i:a p:. p:."},
        {"a>>", "i:a p:>>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        const std::string_view tail(row.source);
        const auto begin = std::uint32_t(size - tail.size());
        // Bytes of a longer earlier row may remain in front of begin; they do not matter, because
        // the lexer starts at begin.
        std::memcpy(memory.data() + begin, tail.data(), tail.size());
        Lexer lexer(source, begin, std::uint32_t(size), 1);
        std::string out;
        std::string scratch;
        Token t = lexer.next();
        for (; t.kind != TokenKind::End; t = lexer.next()) {
            ASSERT_GE(t.offset, begin);
            // Widened before adding: in 32 bits, an offset of 4294967293 plus a length of 4 would
            // wrap to 1 and pass.
            ASSERT_LE(std::uint64_t(t.offset) + t.length, size);
            out += (out.empty() ? "" : " ") + std::string(1, kindLetter(t.kind)) + ":" +
                   std::string(spelling(source, t, scratch));
        }
        EXPECT_EQ(t.offset, size);
        EXPECT_EQ(out, row.tokens);
    }
}

TEST(Directive, NameKindAndBody)
{
    const std::string source = "#  define LIB_BEGIN namespace lib {\n";
    Lexer lexer(source);
    const Token t = lexer.next();
    ASSERT_EQ(t.kind, TokenKind::Directive);
    const Directive d = readDirective(source, t);
    EXPECT_EQ(d.name, "define");
    EXPECT_EQ(d.kind, DirectiveKind::Define);
    // The body's bounds are offsets into source, so the second lexer gets the whole text and its
    // tokens are read back from source too. The body starts at the macro's name, not after it.
    Lexer body(source, d.bodyBegin, d.bodyEnd, d.bodyLine);
    EXPECT_EQ(body.next().text(source), "LIB_BEGIN");
    EXPECT_TRUE(body.next().is(Keyword::Namespace));
    EXPECT_EQ(body.next().text(source), "lib");
    EXPECT_TRUE(body.next().is(Punct::LBrace));
    EXPECT_EQ(body.next().kind, TokenKind::End);
}

} // namespace
