/*
 * Checks the rules parser from three sides: well-formed text, malformed lines and reading from
 * disk. The first two call parseRules() on literals with a made-up file name, and compare whole
 * spellings and messages, so a change of wording in the parser shows up here. The last goes
 * through readRulesFile() with a temporary folder.
 */
#include "Rules/RulesFile.h"

#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using Rules::RuleKind;

TEST(RulesFile, ReadsEachKindOfRuleInItsCanonicalSpelling)
{
    const char* text = "# the gate of the engine\n"
                       "\n"
                       "layers:  app>ui >  core > platform   # top first\n"
                       "forbid: core/**   ->   ui/**\n"
                       "  allow: tests/** -> **\n"
                       "no-cycles\n"
                       "no-cycles: core/**\r\n"
                       "layers strict: a > b/*.h\n"
                       "forbid: a#b -> c\n";
    const Rules::RulesParse parse = Rules::parseRules(text, "rules.txt");
    ASSERT_EQ(parse.error, "");
    const auto& rules = parse.rules.rules;
    // An ASSERT, because the loop below indexes `expected` by the number of rules parsed.
    ASSERT_EQ(rules.size(), 7u);
    const std::tuple<RuleKind, std::size_t, const char*, const char*> expected[] = {
        {RuleKind::Layers, 3, "layers: app > ui > core > platform", "layers-3"},
        {RuleKind::Forbid, 4, "forbid: core/** -> ui/**", "forbid-4"},
        {RuleKind::Allow, 5, "allow: tests/** -> **", "allow-5"},
        {RuleKind::NoCycles, 6, "no-cycles", "no-cycles-6"},
        {RuleKind::NoCycles, 7, "no-cycles: core/**", "no-cycles-7"},
        {RuleKind::Layers, 8, "layers strict: a > b/*.h", "layers-8"},
        {RuleKind::Forbid, 9, "forbid: a#b -> c", "forbid-9"}, // "#" inside a word is no comment
    };
    for (std::size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rules[i].kind, std::get<0>(expected[i]));
        EXPECT_EQ(rules[i].line, std::get<1>(expected[i]));
        EXPECT_EQ(rules[i].text, std::get<2>(expected[i]));
        EXPECT_EQ(Rules::ruleId(rules[i]), std::get<3>(expected[i]));
    }
    EXPECT_FALSE(rules[0].strict);
    EXPECT_TRUE(rules[5].strict);
    // rules[3] is the "no-cycles" without a colon.
    EXPECT_FALSE(rules[3].scope);
    // A bare layer name stands for the folder and all below it; a pattern for itself.
    ASSERT_EQ(rules[0].layers[1].patterns.size(), 2u);
    EXPECT_TRUE(rules[0].layers[1].patterns[1].matches("ui/w/Window.h"));
    EXPECT_EQ(rules[5].layers[1].patterns.size(), 1u);
}

TEST(RulesFile, NamesTheFileLineAndProblemOfAMalformedRule)
{
    const std::pair<const char*, const char*> rows[] = {
        {"forbid: core/** ui/**", "rules.txt:1: expected \"->\" between two patterns in a forbid rule"},
        {"allow: a", "rules.txt:1: expected \"->\" between two patterns in an allow rule"},
        {"forbid: a -> b -> c", "rules.txt:1: more than one \"->\" in a forbid rule"},
        {"forbid: -> ui", "rules.txt:1: empty pattern before \"->\" in a forbid rule"},
        {"forbid: core ->  ", "rules.txt:1: empty pattern after \"->\" in a forbid rule"},
        {"# fine\n\nforbd: a -> b",
         "rules.txt:3: unknown rule \"forbd\" (expected layers, layers strict, forbid, allow or no-cycles)"},
        {"forbid core -> ui", "rules.txt:1: expected \":\" after \"forbid\""},
        {"layers: core", "rules.txt:1: a layers rule needs at least two layers, \">\" between them"},
        {"layers: ui > core > ui", "rules.txt:1: layer \"ui\" given twice"},
        {"layers: ui > > core", "rules.txt:1: empty pattern for a layer"},
        {"layers: a**b > c", "rules.txt:1: \"**\" must be a whole path component in \"a**b\""},
        {"forbid: a**b -> c", "rules.txt:1: \"**\" must be a whole path component in \"a**b\""},
        {"no-cycles:", "rules.txt:1: empty pattern after \"no-cycles:\""},
        {"no-cycles: a//b", "rules.txt:1: empty path component in \"a//b\""},
    };
    for (const auto& [text, message] : rows) {
        SCOPED_TRACE(text);
        const Rules::RulesParse parse = Rules::parseRules(text, "rules.txt");
        EXPECT_EQ(parse.error, message);
        // An error must come with no rules at all.
        EXPECT_TRUE(parse.rules.rules.empty());
    }
}

TEST(RulesFile, ReadsAFileAndNamesOneThatCannotBeRead)
{
    TestFolder folder;
    {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before it is read.
        std::ofstream(folder / "rules.txt") << "forbid: core/** -> ui/**\n";
    }
    const Rules::RulesParse read = Rules::readRulesFile(folder / "rules.txt");
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.rules.rules.size(), 1u);

    // rfind(prefix, 0) can only match at position 0, so a result of 0 means "starts with".
    const std::string missing = folder / "missing.txt";
    // The reason is the system's own text, which differs between systems.
    EXPECT_EQ(Rules::readRulesFile(missing).error.rfind(missing + ": cannot read: ", 0), 0u);
    // A folder is no readable rules file either; only the path in front of the reason is fixed
    // here.
    EXPECT_EQ(Rules::readRulesFile(folder.path()).error.rfind(folder.path() + ": ", 0), 0u);
}

} // namespace
