/*
 * Sends one small case through the text, JSON-lines and SARIF writers and compares what comes out.
 * A shared helper parses two rules, builds a graph of two files that use each other and runs the
 * rule check, which yields one forbidden edge and one cycle; marking the first as known gives the
 * writers one violation of each state. Text and JSON lines are compared whole, while the SARIF log
 * is parsed again and looked up key by key. Separate tests cover a run without rules and the
 * encoding of URIs.
 */
#include "Rules/SarifLog.h"
#include "Rules/ViolationReport.h"

#include "IncludeSearch/JsonValue.h"
#include "Rules/TestAnswers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using IncludeSearch::JsonValue;
using Rules::Violation;

// The three are kept together because a violation refers to its rule and its edges by index, which
// means something only beside the rules and answers it was made from.
struct Checked {
    Rules::RulesFile rules;
    DependencyGraph::DependencyAnswers answers;
    std::vector<Violation> violations;
};

// core/a.h uses ui::W (lines 12 and 30) through its #include at line 2 of
// ui/all.h, which includes ui/w.h; ui/w.h uses core::A back; the first
// violation is known.
Checked checked(const std::string& root = "/work/src")
{
    Checked c;
    c.rules = Rules::parseRules("forbid: core/** -> ui/**\nno-cycles", "rules.txt").rules;
    TestAnswers tree(DependencyGraph::Grouping::Kind::File, root);
    tree.edge("core/a.h", "ui/w.h", "ui::W", {12, 30}, 2).edge("ui/w.h", "core/a.h", "core::A", {5});
    tree.cut("ui/w.h", "core/a.h");
    c.answers = tree.build();
    // The chain is filled in after build(), on the edge added first, and before the check runs. It
    // has three files, so it describes two #include steps.
    c.answers.fileEdges[0].evidence.via->chain = {tree.full("core/a.h"), tree.full("ui/all.h"), tree.full("ui/w.h")};
    c.violations = Rules::checkRules(c.rules, c.answers);
    // checkRules puts edge violations ahead of cycles, so index 0 is the forbidden edge. at()
    // throws if the check found nothing.
    c.violations.at(0).known = true;
    return c;
}

TEST(ViolationReport, TextGroupsByRuleWithUseLinesIncludesAndKnownMarks)
{
    const Checked c = checked();
    std::ostringstream out;
    Rules::writeViolationsText(out, c.rules, c.answers, c.violations, "/work/src");
    // The heading of each rule counts its own violations and mentions known ones only where there
    // are some; the last line sums up both rules, 2 in all with 1 new.
    EXPECT_EQ(out.str(), "forbid: core/** -> ui/** (line 1): 1 violation, 1 known\n"
                         "    core/a.h -> ui/w.h: ui::W (known)\n"
                         "        ui::W used at lines 12, 30\n"
                         "        seen through the #include at line 2 (core/a.h > ui/all.h > ui/w.h)\n"
                         "\n"
                         "no-cycles (line 2): 1 violation\n"
                         "    cycle of 2 nodes: core/a.h, ui/w.h\n"
                         "        cut ui/w.h -> core/a.h (weight 1)\n"
                         "\n"
                         "2 violations: 1 new, 1 known\n");
}

TEST(ViolationReport, JsonLinesHaveTheDocumentedShapeAndRelativePaths)
{
    const Checked c = checked();
    std::ostringstream out;
    Rules::writeViolationsJson(out, c.rules, c.answers, c.violations, "/work/src");
    // Each violation is a JSON object on a line of its own, with no array around them. An edge and
    // a cycle carry different members, but `known` is written for both, also when it is false.
    EXPECT_EQ(out.str(),
              "{\"violation\": {\"rule\": \"forbid: core/** -> ui/**\", \"rule_line\": 1, \"edge\": {\"from\": "
              "\"core/a.h\", \"to\": \"ui/w.h\", \"types\": [\"ui::W\"], \"uses\": [{\"type\": \"ui::W\", \"lines\": "
              "[12, 30]}], \"via\": {\"line\": 2, \"chain\": [\"core/a.h\", \"ui/all.h\", \"ui/w.h\"]}}, \"known\": "
              "true}}\n"
              "{\"violation\": {\"rule\": \"no-cycles\", \"rule_line\": 2, \"cycle\": [\"core/a.h\", \"ui/w.h\"], "
              "\"files\": [\"core/a.h\", \"ui/w.h\"], \"cuts\": [{\"from\": \"ui/w.h\", \"to\": \"core/a.h\", "
              "\"weight\": 1}], \"known\": false}}\n");
}

// Follows the keys down through nested objects, one level for each key. A missing member throws
// with its name, so the test fails with a useful message instead of dereferencing null.
const JsonValue& at(const JsonValue& value, std::initializer_list<const char*> keys)
{
    const JsonValue* v = &value;
    for (const char* key : keys) {
        v = v->member(key);
        if (!v)
            throw std::runtime_error(std::string("no member ") + key);
    }
    return *v;
}

TEST(SarifLog, MapsRulesAndViolationsToDescriptorsResultsAndLocations)
{
    // The space in the root is there to show up as %20 in the base URI below.
    const Checked c = checked("/work/my src");
    std::ostringstream out;
    Rules::writeSarifLog(out, {"orrisgate-analyze", "0.1.0"}, c.rules, c.answers, c.violations, "/work/my src");
    const IncludeSearch::JsonParse log = IncludeSearch::parseJson(out.str());
    // The look-ups that follow need a parsed log, so a parse error ends the test here and prints
    // the raw output.
    ASSERT_EQ(log.error, "") << out.str();
    EXPECT_EQ(at(log.value, {"version"}).string, "2.1.0");
    const JsonValue& run = at(log.value, {"runs"}).items.at(0);
    EXPECT_EQ(at(run, {"tool", "driver", "version"}).string, "0.1.0");
    const auto& descriptors = at(run, {"tool", "driver", "rules"}).items;
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_EQ(at(descriptors[0], {"id"}).string, "forbid-1");
    EXPECT_EQ(at(descriptors[1], {"id"}).string, "no-cycles-2");
    EXPECT_EQ(at(run, {"originalUriBaseIds", "SRCROOT", "uri"}).string, "file:///work/my%20src/");

    const auto& results = at(run, {"results"}).items;
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(at(results[0], {"ruleId"}).string, "forbid-1");
    // Being known lowers the violation to a note and makes its baseline state "unchanged"; the
    // cycle further down, which is new, is an error.
    EXPECT_EQ(at(results[0], {"level"}).string, "note");
    EXPECT_EQ(at(results[0], {"baselineState"}).string, "unchanged");
    const JsonValue& where = at(results[0], {"locations"}).items.at(0);
    EXPECT_EQ(at(where, {"physicalLocation", "artifactLocation", "uri"}).string, "core/a.h");
    EXPECT_EQ(at(where, {"physicalLocation", "artifactLocation", "uriBaseId"}).string, "SRCROOT");
    EXPECT_EQ(at(where, {"physicalLocation", "region", "startLine"}).number, 12);
    const auto& chain = at(results[0], {"relatedLocations"}).items;
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(at(chain[0], {"physicalLocation", "region", "startLine"}).number, 2);
    EXPECT_EQ(at(chain[1], {"physicalLocation", "artifactLocation", "uri"}).string, "ui/all.h");
    EXPECT_EQ(at(chain[1], {"message", "text"}).string, "includes ui/w.h");

    // The cycle is shown at the first use line of its cut edge.
    EXPECT_EQ(at(results[1], {"level"}).string, "error");
    EXPECT_EQ(at(results[1], {"baselineState"}).string, "new");
    const JsonValue& cycleAt = at(results[1], {"locations"}).items.at(0);
    EXPECT_EQ(at(cycleAt, {"physicalLocation", "artifactLocation", "uri"}).string, "ui/w.h");
    EXPECT_EQ(at(cycleAt, {"physicalLocation", "region", "startLine"}).number, 5);
}

TEST(SarifLog, ARunWithoutRulesReportsItsCyclesUnderTheCycleRule)
{
    const Checked c = checked();
    std::ostringstream out;
    // The rules are empty and cycleViolations sets no rule on what it returns, so the log has to
    // supply a descriptor of its own, "cycle", at index 0 for the results to point to.
    Rules::writeSarifLog(out, {"orrisgate-analyze", "0.1.0"}, {}, c.answers, Rules::cycleViolations(c.answers),
                         "/work/src");
    const IncludeSearch::JsonParse log = IncludeSearch::parseJson(out.str());
    ASSERT_EQ(log.error, "");
    const JsonValue& run = at(log.value, {"runs"}).items.at(0);
    const auto& descriptors = at(run, {"tool", "driver", "rules"}).items;
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(at(descriptors[0], {"id"}).string, "cycle");
    const auto& results = at(run, {"results"}).items;
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(at(results[0], {"ruleId"}).string, "cycle");
    EXPECT_EQ(at(results[0], {"ruleIndex"}).number, 0);
}

TEST(SarifLog, UrisArePercentEncodedWhereRequired)
{
    // Slashes stay because they separate folders, while a `#`, `?` or `%` in a name would change
    // how the URI is read. Encoding goes byte by byte, so the two bytes of the accented letter
    // become %C3%A9.
    const std::pair<const char*, const char*> paths[] = {
        {"core/a.h", "core/a.h"},
        {"my dir/a b.h", "my%20dir/a%20b.h"},
        {"c#/x%y?.h", "c%23/x%25y%3F.h"},
        {"a:b/c.h", "a%3Ab/c.h"}, // a colon could pass for a scheme
        {"caf\xc3\xa9.h", "caf%C3%A9.h"},
        {"~x_y-z.h", "~x_y-z.h"},
    };
    for (const auto& [path, uri] : paths)
        EXPECT_EQ(Rules::uriPath(path), uri) << path;
    // The result ends in one slash whether or not the path had it. Without it, resolving a
    // relative URI against this base would replace "src" instead of going below it.
    EXPECT_EQ(Rules::folderUri("/work/src"), "file:///work/src/");
    EXPECT_EQ(Rules::folderUri("/work/src/"), "file:///work/src/");
    EXPECT_EQ(Rules::folderUri("/tmp/a b#c"), "file:///tmp/a%20b%23c/");
}

} // namespace
