/*
 * Checks that macro expansion ends with bounded work when it would otherwise explode, through the
 * number of tokens, the nesting depth or calls whose arguments never close. Each test builds a
 * table, expands a text with chosen or default ExpansionLimits, then reads limitHit and, where it
 * matters, the warnings and the returned tokens. limitHit speaks of the latest expand call, so it
 * is read before the expander is used again.
 */
#include "Preprocessor/TestHelpers.h"

#include <gtest/gtest.h>

namespace {

using namespace Preprocessor;
using Preprocessor::Testing::tableOf;

// E0 expands to eight E1, ... E10 to eight E11, E11 to `last`: 8^11 tokens.
MacroTable exponentialChain(const std::string& last)
{
    std::vector<std::string> defines;
    for (int i = 0; i < 11; ++i) {
        std::string d = "E" + std::to_string(i);
        for (int k = 0; k < 8; ++k)
            d += " E" + std::to_string(i + 1);
        defines.push_back(d);
    }
    defines.push_back("E11 " + last);
    return tableOf(defines);
}

TEST(ExpansionLimits, ExponentialExpansionStopsAtTheTokenBound)
{
    for (const char* last : {"x", "}"}) {
        SCOPED_TRACE(last);
        const MacroTable table = exponentialChain(last);
        MacroExpander expander(table, ExpansionLimits{4096, 200});
        expander.setLocation("u.cpp", 0);
        // The line given to lexTokens, 3, is the one the warning must carry, not the 0 passed to
        // setLocation.
        const std::vector<PPToken> out = expander.expand(lexTokens("E0", 3));
        EXPECT_TRUE(expander.limitHit());
        ASSERT_EQ(expander.warnings().size(), 1u);
        EXPECT_EQ(expander.warnings()[0].subject, "E0");
        EXPECT_EQ(expander.warnings()[0].line, 3u);
        EXPECT_EQ(expander.warnings()[0].file, "u.cpp");
        // What was produced is given back, the rest left unexpanded: the
        // output is bounded by the limit, not by 8^11.
        ASSERT_FALSE(out.empty());
        // The leftmost chain is followed down to its end before the bound is met, so finished text
        // comes first.
        EXPECT_EQ(out.front().text, last);
        EXPECT_LT(out.size(), 2 * 4096u);
        for (const PPToken& t : out)
            EXPECT_TRUE(t.text == last || t.text.rfind('E', 0) == 0);
    }
}

TEST(ExpansionLimits, TheDefaultBoundHoldsForTheFullChain)
{
    const MacroTable table = exponentialChain("x");
    MacroExpander expander(table);
    const std::vector<PPToken> out = expander.expand(lexTokens("E0 after"));
    EXPECT_TRUE(expander.limitHit());
    EXPECT_LE(out.size(), 2 * ExpansionLimits().maxTokens);
    // The text behind the stopped macro must survive as well.
    EXPECT_EQ(out.back().text, "after");
    // A later call starts with a fresh budget.
    EXPECT_EQ(spellTokens(expander.expand(lexTokens("E11"))), "x");
    EXPECT_FALSE(expander.limitHit());
}

TEST(ExpansionLimits, DeepNestingStopsAtTheDepthBound)
{
    std::vector<std::string> chain;
    for (int i = 0; i < 300; ++i)
        chain.push_back("D" + std::to_string(i) + " D" + std::to_string(i + 1));
    chain.push_back("D300 end");
    const MacroTable table = tableOf(chain);
    // The chain needs at most 301 replacements of one token each, far below 65536, so it is the
    // depth of 50 that stops it.
    MacroExpander expander(table, ExpansionLimits{65536, 50});
    const std::vector<PPToken> out = expander.expand(lexTokens("D0"));
    EXPECT_TRUE(expander.limitHit());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].text, "end");

    // Arguments within arguments.
    const MacroTable id = tableOf({"f(x) x"});
    std::string nested = "1";
    for (int i = 0; i < 100; ++i)
        nested = "f(" + nested + ")";
    // A hundred nested calls exceed a depth of 50 but fit in 200, so the same text must hit the
    // limit here and expand fully below.
    MacroExpander shallow(id, ExpansionLimits{65536, 50});
    shallow.expand(lexTokens(nested));
    EXPECT_TRUE(shallow.limitHit());
    MacroExpander deep(id, ExpansionLimits{65536, 200});
    EXPECT_EQ(spellTokens(deep.expand(lexTokens(nested))), "1");
    EXPECT_FALSE(deep.limitHit());
}

} // namespace

namespace {

TEST(ExpansionLimits, UnterminatedInvocationsAreNotReadAgainWithoutEnd)
{
    const Preprocessor::MacroTable table = Preprocessor::Testing::tableOf({"f(x) x"});
    // This makes 6000 tokens with no closing parenthesis. If each f read on to the end, that would
    // be 6000 + 5998 + ... + 2, about nine million token reads.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "f( ";
    Preprocessor::MacroExpander expander(table, Preprocessor::ExpansionLimits{1024, 200});
    const std::vector<Preprocessor::PPToken> out = expander.expand(Preprocessor::lexTokens(text));
    EXPECT_TRUE(expander.limitHit());
    ASSERT_EQ(expander.warnings().size(), 1u);
    EXPECT_EQ(expander.warnings()[0].subject, "f");
    EXPECT_EQ(out.size(), 6000u); // every token given back, as written
}

} // namespace
