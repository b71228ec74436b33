/*
 * Checks reading, writing and matching of baselines by running rules over small hand-built
 * dependency answers and comparing the `known` flags in the order that checkRules gives the
 * violations. One test goes through writeBaseline and back under another root, one reads a report
 * without violations, and one feeds damaged lines and a missing file. Together they cover both
 * ways an edge can be known: by rule text and edge, or by the edge alone.
 */
#include "Rules/Baseline.h"

#include "Rules/TestAnswers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Rules::Violation;

// Drops any parse error, so a mistyped rule would show up only as a wrong number of flags.
Rules::RulesFile rulesOf(const std::string& text)
{
    return Rules::parseRules(text, "rules.txt").rules;
}

// Copies the flags out so that one comparison checks their values, their order and the number of
// violations.
std::vector<bool> knownFlags(const std::vector<Violation>& violations)
{
    std::vector<bool> flags;
    for (const Violation& v : violations)
        flags.push_back(v.known);
    return flags;
}

// The earlier state: core/a.h and ui/w.h depend on each other, which breaks both the forbid rule
// and no-cycles. The root is a parameter because the round trip must not depend on where the tree
// lies.
DependencyGraph::DependencyAnswers before(const std::string& root)
{
    return TestAnswers(DependencyGraph::Grouping::Kind::File, root)
        .edge("core/a.h", "ui/w.h", "ui::W", {4}, 2)
        .edge("ui/w.h", "core/a.h")
        .cut("ui/w.h", "core/a.h")
        .build();
}

TEST(Baseline, AWrittenBaselineKnowsItsOwnViolationsInAnotherCheckoutButNotNewOnes)
{
    const Rules::RulesFile rules = rulesOf("forbid: core/** -> ui/**\nno-cycles");
    const auto old = before("/old/checkout");
    std::ostringstream written;
    Rules::writeBaseline(written, rules, old, Rules::checkRules(rules, old), "/old/checkout");
    // No trace of the old root may remain, or the names could not match in another checkout.
    EXPECT_EQ(written.str().find("/old/checkout"), std::string::npos) << written.str();

    // The same tree elsewhere, with one new forbidden edge.
    const auto now = TestAnswers(DependencyGraph::Grouping::Kind::File, "/new/place")
                         .edge("core/a.h", "ui/w.h", "ui::W", {4}, 2)
                         .edge("core/b.h", "ui/w.h")
                         .edge("ui/w.h", "core/a.h")
                         .cut("ui/w.h", "core/a.h")
                         .build();
    const Rules::BaselineRead read = Rules::parseBaseline(written.str(), "base.jsonl", "/new/place");
    ASSERT_EQ(read.error, "");
    // The written text holds violation lines, so the edges below are judged by rule text and not
    // by the plain edge lines that were written too.
    EXPECT_TRUE(read.baseline.holdsViolations());
    std::vector<Violation> violations = Rules::checkRules(rules, now);
    read.baseline.markKnown(violations, rules, now, "/new/place");
    EXPECT_EQ(knownFlags(violations), (std::vector<bool>{true, false, true})); // a->w, b->w, the cycle
    EXPECT_EQ(Rules::newViolations(violations), 1u);

    // The same edge against a rule of another text is new.
    const Rules::RulesFile changed = rulesOf("forbid: core/** -> ui/w.h");
    std::vector<Violation> again = Rules::checkRules(changed, now);
    read.baseline.markKnown(again, changed, now, "/new/place");
    EXPECT_EQ(knownFlags(again), (std::vector<bool>{false, false}));
}

TEST(Baseline, AReportWithoutRulesKnowsItsEdgesForEveryRuleAndItsCycles)
{
    // An earlier --deps --format json run: absolute paths under ROOT.
    const std::string report = "{\"from\": \"/src/core/a.h\", \"to\": \"/src/ui/w.h\", \"types\": [\"ui::W\"]}\n"
                               "{\"from\": \"/src/ui/w.h\", \"to\": \"/src/core/a.h\", \"types\": [\"A\"]}\n"
                               "{\"from\": \"/elsewhere/core/b.h\", \"to\": \"/src/ui/w.h\", \"types\": [\"ui::W\"]}\n"
                               "{\"cycle\": [\"/src/core/a.h\", \"/src/ui/w.h\", \"/src/ui/v.h\"]}\n";
    const Rules::BaselineRead read = Rules::parseBaseline(report, "deps.jsonl", "/src");
    ASSERT_EQ(read.error, "");
    // Without this the edges would be looked up by rule, and none of them could be known.
    EXPECT_FALSE(read.baseline.holdsViolations());

    const auto now = TestAnswers(DependencyGraph::Grouping::Kind::File, "/src")
                         .edge("core/a.h", "ui/w.h")
                         .edge("core/b.h", "ui/w.h") // its baseline path lay outside ROOT
                         .edge("ui/w.h", "core/a.h")
                         .build();
    const Rules::RulesFile rules = rulesOf("forbid: core/** -> ui/**\nforbid: ui/** -> core/**\nno-cycles");
    std::vector<Violation> violations = Rules::checkRules(rules, now);
    read.baseline.markKnown(violations, rules, now, "/src");
    // In rule order: a->w is known by its edge; b->w is not, as its baseline path stayed
    // /elsewhere/core/b.h; w->a is known under the second rule; the cycle of a.h and w.h lies
    // within the baseline's larger one with v.h.
    EXPECT_EQ(knownFlags(violations), (std::vector<bool>{true, false, true, true}));
}

TEST(Baseline, ADamagedLineIsAnErrorNamingFileAndLine)
{
    const std::pair<const char*, const char*> rows[] = {
        {"{\"from\": \"a\", \"to\": \"b\"}\n{\"from\": \"a\"", "base.jsonl:2: not JSON"},
        {"[1, 2]", "base.jsonl:1: expected an object"},
        {"\n\n{\"name\": \"x\"}", "base.jsonl:3: not an edge, a cycle or a violation"},
        {"{\"from\": \"a\", \"to\": 3}", "base.jsonl:1: expected a string \"to\""},
        {"{\"cycle\": \"a\"}", "base.jsonl:1: expected a list \"cycle\""},
        {"{\"cycle\": [\"a\", 1]}", "base.jsonl:1: expected paths in \"cycle\""},
        {"{\"violation\": {\"rule_line\": 1}}", "base.jsonl:1: expected a string \"rule\""},
        {"{\"violation\": {\"rule\": \"no-cycles\"}}",
         "base.jsonl:1: expected an \"edge\" or a \"cycle\" with its \"files\""},
        {"{\"violation\": {\"rule\": \"x\", \"edge\": {\"from\": \"a\"}}}", "base.jsonl:1: expected a string \"to\""},
    };
    for (const auto& [text, message] : rows) {
        SCOPED_TRACE(text);
        const Rules::BaselineRead read = Rules::parseBaseline(text, "base.jsonl", "/src");
        // rfind with position 0 can match only at the start, so this is a prefix test; the JSON
        // parser's own wording after "not JSON" is left open.
        EXPECT_EQ(read.error.rfind(message, 0), 0u) << read.error;
    }
    // A file that cannot be read has no line to name, so the path is followed by the reason
    // directly.
    const Rules::BaselineRead missing = Rules::readBaseline("/nonexistent/base.jsonl", "/src");
    EXPECT_EQ(missing.error.rfind("/nonexistent/base.jsonl: cannot read: ", 0), 0u) << missing.error;
}

} // namespace
