// The dependency gate through the program: a layered tree that breaks each
// kind of rule once, checked in text, JSON and SARIF; the precedence of
// rules; malformed rules files; and baselines adopted, outgrown, tightened
// and carried to another copy of the tree.
#include "Analyze/InProcessRun.h"
#include "Analyze/GateFixture.h"
#include "IncludeSearch/JsonValue.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sstream>
#include <string>
#include <vector>

namespace {

using IncludeSearch::JsonValue;

using Outcome = Analyze::InProcessRun;

// The fixture tree, and beside it (outside the analysed root) a folder for
// rules files and baselines.
class GateTree {
public:
    // Each object has its own two folders, so a test may rewrite sources and rules without
    // disturbing another.
    GateTree()
    {
        for (const auto& [name, text] : Analyze::gateTree())
            tree.write(name, text);
        config.write("rules.txt", Analyze::gateRules());
    }

    // --deps over the tree with `options` (the rules file unless told
    // otherwise), in `format`.
    Outcome deps(const std::string& format, std::vector<std::string> options = {}, bool withRules = true) const
    {
        // The words are put together as report, default rules, the test's options, then root and
        // patterns. Because options follow the default --rules, a test that passes its own --rules
        // replaces it.
        std::vector<std::string> words = {"--deps", "--format", format};
        if (withRules)
            words.insert(words.end(), {"--rules", config / "rules.txt"});
        words.insert(words.end(), options.begin(), options.end());
        words.insert(words.end(), {tree.path(), "*.h", "*.cpp"});
        return Analyze::runInProcess(words);
    }

    // Public so that the tests can change files between two runs; each call of deps() analyses the
    // folders as they are then.
    TestFolder tree, config;
};

// A null pointer or another kind gives "?", so a missing member shows up as a readable difference
// in a comparison instead of a crash.
std::string text(const JsonValue* value) { return value && value->kind == JsonValue::Kind::String ? value->string : "?"; }

std::string number(const JsonValue* value)
{
    // The cast drops the fraction that to_string would write for a floating value: a line reads
    // "3" and not "3.000000".
    return value && value->kind == JsonValue::Kind::Number ? std::to_string(static_cast<long>(value->number)) : "?";
}

// A missing array gives an empty string, while an item that is no string gives "?".
std::string strings(const JsonValue* value)
{
    std::string joined;
    if (value)
        for (const JsonValue& item : value->items)
            joined += (joined.empty() ? "" : " ") + text(&item);
    return joined;
}

// Each violation line of a JSON report in one line of text:
// "RULE (LINE): FROM -> TO TYPE@LINES via LINE[ known]" or
// "RULE (LINE): cycle NODES files FILES[ known]".
std::vector<std::string> jsonViolations(const std::string& report)
{
    // The report is read line by line, with each violation a JSON object on a line of its own.
    // Lines that start otherwise, such as those of cycles, are passed over. The baseline files
    // have lines of the same form, so a test reads them with this function too.
    std::vector<std::string> found;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("{\"violation\"", 0) != 0)
            continue;
        const IncludeSearch::JsonParse parse = IncludeSearch::parseJson(line);
        EXPECT_EQ(parse.error, "") << line;
        const JsonValue* v = parse.value.member("violation");
        if (!v)
            continue;
        std::string summary = text(v->member("rule")) + " (" + number(v->member("rule_line")) + "): ";
        if (const JsonValue* edge = v->member("edge")) {
            summary += text(edge->member("from")) + " -> " + text(edge->member("to"));
            if (const JsonValue* uses = edge->member("uses"))
                for (const JsonValue& use : uses->items) {
                    summary += " " + text(use.member("type")) + "@";
                    // A use without "lines" loops over an empty vector. The conditional yields a
                    // temporary, which the range-for keeps alive until the loop ends.
                    for (const JsonValue& n : use.member("lines") ? use.member("lines")->items : std::vector<JsonValue>{})
                        summary += number(&n) + ",";
                }
            const JsonValue* via = edge->member("via");
            // A "via" that is null and one that is absent both read " no via"; an object gives the
            // line of its include.
            summary += via && via->kind == JsonValue::Kind::Object ? " via " + number(via->member("line")) : " no via";
        } else {
            // A violation without an "edge" is taken for a cycle. Its nodes and its files are
            // listed separately, as they need not be the same when nodes are folders.
            summary += "cycle " + strings(v->member("cycle")) + " files " + strings(v->member("files"));
        }
        const JsonValue* known = v->member("known");
        // An absent or false "known" adds nothing, so such a violation counts as new in newOnes().
        if (known && known->boolean)
            summary += " known";
        found.push_back(summary);
    }
    return found;
}

// Each result of a SARIF log in one line: "RULEID LEVEL STATE URI:LINE
// [include LINE]".
std::vector<std::string> sarifResults(const std::string& log)
{
    // Unlike the JSON report, a SARIF log is one document and is parsed whole.
    const IncludeSearch::JsonParse parse = IncludeSearch::parseJson(log);
    EXPECT_EQ(parse.error, "");
    std::vector<std::string> found;
    const JsonValue* runs = parse.value.member("runs");
    // ADD_FAILURE with a return is used because the fatal ASSERT macros need a function that
    // returns void.
    if (!runs || runs->items.size() != 1) {
        ADD_FAILURE() << "not one run: " << log;
        return found;
    }
    const JsonValue* results = runs->items[0].member("results");
    for (const JsonValue& result : results ? results->items : std::vector<JsonValue>{}) {
        std::string summary = text(result.member("ruleId")) + " " + text(result.member("level")) + " " +
                              text(result.member("baselineState"));
        // The first location is where the type is used. Each step down may give null, which text()
        // and number() turn into "?".
        const JsonValue* locations = result.member("locations");
        if (locations && !locations->items.empty()) {
            const JsonValue* physical = locations->items[0].member("physicalLocation");
            const JsonValue* artifact = physical ? physical->member("artifactLocation") : nullptr;
            const JsonValue* region = physical ? physical->member("region") : nullptr;
            summary += " " + text(artifact ? artifact->member("uri") : nullptr) + ":" +
                       number(region ? region->member("startLine") : nullptr);
        }
        // The first related location is the include through which the target is seen; without one
        // the summary ends after the use line.
        const JsonValue* related = result.member("relatedLocations");
        if (related && !related->items.empty()) {
            const JsonValue* physical = related->items[0].member("physicalLocation");
            const JsonValue* region = physical ? physical->member("region") : nullptr;
            summary += " include " + number(region ? region->member("startLine") : nullptr);
        }
        found.push_back(summary);
    }
    return found;
}

// Whether the JSON report has a cycle line that names both files.
bool hasCycleLine(const std::string& report, const std::string& first, const std::string& second)
{
    std::istringstream lines(report);
    // Both names must be on the same line, in either order; finding them in two different cycles
    // does not count.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("{\"cycle\"", 0) == 0 && line.find(first) != std::string::npos &&
            line.find(second) != std::string::npos)
            return true;
    return false;
}

// The violations part of a text report: from the first rule's heading on.
std::string violationsText(const std::string& report)
{
    // The newline in the search text ties the match to the start of a line, and start + 1 then
    // drops it. A report without that heading gives an empty string, which fails the comparison.
    const std::size_t start = report.find("\nlayers: app");
    return start == std::string::npos ? "" : report.substr(start + 1);
}

TEST(Gate, EachPlantedViolationIsReportedOnceAgainstItsRule)
{
    const GateTree gate;
    const Outcome json = gate.deps("json");
    EXPECT_EQ(json.status, 3) << json.err;
    const std::vector<std::string> expected = {
        "forbid: core/** -> ui/** (3): core/config.h -> ui/theme.h Theme@5, via 2",
        "layers: app > ui > core > platform (2): platform/gfx/draw.h -> core/log.h Log@6, via 3",
        "layers strict: platform/gfx/** > platform/sys/** (5): platform/sys/os.h -> platform/sys/clock.h Clock@3, via 2",
        "forbid: tests/** -> app/** (7): tests/test_app.cpp -> app/main.h App@3, via 1",
        "no-cycles: core/** (8): cycle core/a.h core/b.h files core/a.h core/b.h",
    };
    EXPECT_EQ(jsonViolations(json.out), expected) << json.out;
    // The cycle among ui/ is in the dependency report, but breaks no rule.
    EXPECT_TRUE(hasCycleLine(json.out, "menu.h", "panel.h")) << json.out;

    const Outcome text = gate.deps("text");
    EXPECT_EQ(text.status, 3);
    EXPECT_EQ(violationsText(text.out), "layers: app > ui > core > platform (line 2): 1 violation\n"
                                        "    platform/gfx/draw.h -> core/log.h: Log\n"
                                        "        Log used at line 6\n"
                                        "        seen through the #include at line 3\n"
                                        "\n"
                                        "forbid: core/** -> ui/** (line 3): 1 violation\n"
                                        "    core/config.h -> ui/theme.h: Theme\n"
                                        "        Theme used at line 5\n"
                                        "        seen through the #include at line 2\n"
                                        "\n"
                                        "layers strict: platform/gfx/** > platform/sys/** (line 5): 1 violation\n"
                                        "    platform/sys/os.h -> platform/sys/clock.h: Clock\n"
                                        "        Clock used at line 3\n"
                                        "        seen through the #include at line 2\n"
                                        "\n"
                                        "forbid: tests/** -> app/** (line 7): 1 violation\n"
                                        "    tests/test_app.cpp -> app/main.h: App\n"
                                        "        App used at line 3\n"
                                        "        seen through the #include at line 1\n"
                                        "\n"
                                        "no-cycles: core/** (line 8): 1 violation\n"
                                        "    cycle of 2 nodes: core/a.h, core/b.h\n"
                                        "        cut core/a.h -> core/b.h (weight 1)\n"
                                        "\n"
                                        "5 violations: 5 new, 0 known\n")
        << text.out;

    const Outcome sarif = gate.deps("sarif");
    EXPECT_EQ(sarif.status, 3);
    const std::vector<std::string> results = {
        "forbid-3 error new core/config.h:5 include 2",
        "layers-2 error new platform/gfx/draw.h:6 include 3",
        "layers-5 error new platform/sys/os.h:3 include 2",
        "forbid-7 error new tests/test_app.cpp:3 include 1",
        "no-cycles-8 error new core/a.h:3 include 2",
    };
    EXPECT_EQ(sarifResults(sarif.out), results) << sarif.out;
}

// The violations of the JSON report that lie on one file edge ("FROM -> TO"),
// each as "RULE (LINE)".
std::vector<std::string> rulesOnEdge(const std::string& report, const std::string& edge)
{
    std::vector<std::string> rules;
    for (const std::string& v : jsonViolations(report)) {
        const std::size_t at = v.find("): " + edge + " ");
        if (at != std::string::npos)
            rules.push_back(v.substr(0, at + 1));
    }
    return rules;
}

TEST(Gate, TheMostSpecificCandidateDecidesAnEdge)
{
    const GateTree gate;
    const std::string config = "core/config.h -> ui/theme.h";
    struct Row {
        const char* name;
        const char* rules;
        std::string edge;
        std::vector<std::string> expected;
    };
    // Each row replaces the whole rules file, so the line in brackets counts from the row's own
    // first rule. An empty expected list means that the edge is permitted.
    const Row rows[] = {
        {"a more specific allow wins", "allow: core/config.h -> ui/**\nforbid: core/** -> ui/**", config, {}},
        {"a tie goes to the allow", "forbid: core/** -> ui/**\nallow: core/** -> ui/**", config, {}},
        {"a tie of forbids goes to the later line", "forbid: core/** -> ui/**\nforbid: core/* -> ui/**", config,
         {"forbid: core/* -> ui/** (2)"}},
        {"a more specific forbid beats an allow", "allow: tests/** -> **\nforbid: tests/** -> app/**",
         "tests/test_app.cpp -> app/main.h", {"forbid: tests/** -> app/** (2)"}},
        {"a layers rule beats a wildcard allow", "allow: ** -> **\nlayers: app > ui > core", config,
         {"layers: app > ui > core (2)"}},
        {"a specific allow beats a layers rule", "layers: ui > core\nallow: core/*.h -> ui/theme.h", config, {}},
        {"a forbid beats a less specific layers rule, and is the only one", "layers: ui > core\nforbid: core/** -> ui/**",
         config, {"forbid: core/** -> ui/** (2)"}},
        {"a layers rule that permits an edge cannot override a forbid", "forbid: ui/** -> core/**\nlayers: ui > core",
         "ui/widget.h -> core/engine.h", {"forbid: ui/** -> core/** (1)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gate.config.write("rules.txt", row.rules);
        const Outcome run = gate.deps("json");
        // One edge is looked at because the rest of the tree can break a row's rules as well. In
        // the first row core/config.h is allowed, but core/legacy.h -> ui/theme.h still breaks the
        // forbid.
        EXPECT_EQ(rulesOnEdge(run.out, row.edge), row.expected) << run.out;
        // For the same reason the status is checked against all violations of the run and not
        // against the row: the first row expects none on its edge, yet ends with 3.
        EXPECT_EQ(run.status, jsonViolations(run.out).empty() ? 0 : 3) << run.err;
    }
}

TEST(Gate, AMalformedRulesFileIsAUsageErrorNamingItsLine)
{
    const GateTree gate;
    struct Row {
        const char* text;
        int line;
        std::string message;
    };
    const Row rows[] = {
        {"forbid: core/** ui/**", 1, "expected \"->\" between two patterns in a forbid rule"},
        {"forbid: -> ui", 1, "empty pattern before \"->\" in a forbid rule"},
        {"layers: app > ui\n\nforbd: a -> b", 3,
         "unknown rule \"forbd\" (expected layers, layers strict, forbid, allow or no-cycles)"},
        {"forbid core -> ui", 1, "expected \":\" after \"forbid\""},
        {"# one layer\nlayers: core", 2, "a layers rule needs at least two layers, \">\" between them"},
        {"layers: ui > core > ui", 1, "layer \"ui\" given twice"},
        {"no-cycles\nforbid: a**b -> c", 2, "\"**\" must be a whole path component in \"a**b\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        gate.config.write("rules.txt", row.text);
        const Outcome run = gate.deps("text");
        EXPECT_EQ(run.status, 2);
        // The whole error text is compared, so a run reports one message and adds no usage text.
        EXPECT_EQ(run.err, "orrisgate-analyze: " + (gate.config / "rules.txt") + ":" + std::to_string(row.line) +
                               ": " + row.message + "\n");
        EXPECT_EQ(run.out, "") << "no report for a run that cannot check its rules";
    }
    // rules.txt still holds the malformed text of the last row here. That the message names
    // none.txt shows that the later --rules took its place.
    const Outcome missing = gate.deps("text", {"--rules", gate.config / "none.txt"});
    EXPECT_EQ(missing.status, 2);
    // The beginning alone is compared, since the reason that follows is not fixed by this test.
    EXPECT_EQ(missing.err.rfind("orrisgate-analyze: " + (gate.config / "none.txt") + ": cannot read: ", 0), 0u)
        << missing.err;
}

// The violations that the baseline does not know.
std::vector<std::string> newOnes(const std::string& report)
{
    std::vector<std::string> fresh;
    // " known" has six characters. The length is tested first because v.size() - 6 would wrap
    // around for a shorter text and compare() would throw.
    for (const std::string& v : jsonViolations(report))
        if (v.size() < 6 || v.compare(v.size() - 6, 6, " known") != 0)
            fresh.push_back(v);
    return fresh;
}

TEST(Gate, ABaselineAcceptsWhatItKnowsAndFailsOnWhatIsNew)
{
    const GateTree gate;
    const std::string base = gate.config / "base.jsonl";
    // Written on a tree that breaks the rules: the run still fails.
    EXPECT_EQ(gate.deps("json", {"--write-baseline", base}).status, 3);
    // All five planted violations are in the baseline, so the run succeeds, but they are still
    // listed and marked as known.
    const Outcome adopted = gate.deps("json", {"--baseline", base});
    EXPECT_EQ(adopted.status, 0) << adopted.err;
    EXPECT_EQ(jsonViolations(adopted.out).size(), 5u);
    EXPECT_EQ(newOnes(adopted.out), std::vector<std::string>{});

    // One new forbidden edge: it alone is new.
    gate.tree.write("core/skin.h", "#pragma once\n#include \"../ui/theme.h\"\nTheme skin;\n");
    const Outcome json = gate.deps("json", {"--baseline", base});
    EXPECT_EQ(json.status, 3);
    // The five known ones stay known beside the new edge; a baseline accepts single violations and
    // not a whole rule, since core/config.h breaks the same forbid.
    EXPECT_EQ(newOnes(json.out),
              std::vector<std::string>{"forbid: core/** -> ui/** (3): core/skin.h -> ui/theme.h Theme@3, via 2"});
    EXPECT_EQ(jsonViolations(json.out).size(), 6u);
    const Outcome text = gate.deps("text", {"--baseline", base});
    // The heading counts both edges under this forbid, the known one of core/config.h and the new
    // one of core/skin.h, and marks the known one on its own line.
    EXPECT_NE(text.out.find("forbid: core/** -> ui/** (line 3): 2 violations, 1 known\n"
                            "    core/config.h -> ui/theme.h: Theme (known)\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\n6 violations: 1 new, 5 known\n"), std::string::npos) << text.out;
    // Without this the edge of core/skin.h would still be new, and the next check could not show
    // that the cycle alone fails the run.
    std::filesystem::remove(std::filesystem::u8path(gate.tree / "core/skin.h"));

    // The known cycle of a.h and b.h grows into c.h: new.
    gate.tree.write("core/c.h", "#pragma once\n#include \"a.h\"\nstruct C { A* a; };\n");
    gate.tree.write("core/b.h", "#pragma once\n#include \"a.h\"\n#include \"c.h\"\nstruct A;\nstruct B { A* a; C* c; };\n");
    // core/b.h now includes and uses core/c.h, which uses core/a.h, so all three depend on each
    // other. The baseline knows the cycle of two files, and one with another member is a different
    // violation.
    const Outcome grown = gate.deps("json", {"--baseline", base});
    EXPECT_EQ(grown.status, 3);
    EXPECT_EQ(newOnes(grown.out), std::vector<std::string>{"no-cycles: core/** (8): cycle core/a.h core/b.h core/c.h "
                                                           "files core/a.h core/b.h core/c.h"})
        << grown.out;
}

TEST(Gate, WritingTheBaselineAgainForgetsWhatWasFixed)
{
    const GateTree gate;
    const std::string base = gate.config / "base.jsonl", tighter = gate.config / "tighter.jsonl";
    EXPECT_EQ(gate.deps("json", {"--write-baseline", base}).status, 3);
    // Counts the baseline's entries that mention the test file, whichever rule they belong to.
    const auto onTestApp = [](const std::string& baseline) {
        const std::vector<std::string> all = jsonViolations(baseline);
        return std::count_if(all.begin(), all.end(),
                             [](const std::string& v) { return v.find("tests/test_app.cpp") != std::string::npos; });
    };
    EXPECT_EQ(onTestApp(gate.config.read("base.jsonl")), 1);

    const std::string original = gate.tree.read("tests/test_app.cpp");
    gate.tree.write("tests/test_app.cpp", "#include \"../ui/widget.h\"\n\nWidget again;\n");
    // One run may read a baseline and write another. The status is 0 because the four violations
    // left are known, and the new file holds what this run found, not a merge with the old
    // entries: 5 - 1 = 4.
    EXPECT_EQ(gate.deps("json", {"--baseline", base, "--write-baseline", tighter}).status, 0);
    EXPECT_EQ(onTestApp(gate.config.read("tighter.jsonl")), 0) << gate.config.read("tighter.jsonl");
    EXPECT_EQ(jsonViolations(gate.config.read("tighter.jsonl")).size(), 4u);

    // The fixed violation comes back: the tighter baseline no longer knows it.
    gate.tree.write("tests/test_app.cpp", original);
    const Outcome back = gate.deps("json", {"--baseline", tighter});
    EXPECT_EQ(back.status, 3);
    EXPECT_EQ(newOnes(back.out),
              std::vector<std::string>{"forbid: tests/** -> app/** (7): tests/test_app.cpp -> app/main.h App@3, via 1"});
    // Reading a baseline leaves it unchanged, so the first one still has the entry that the second
    // has lost.
    EXPECT_EQ(gate.deps("json", {"--baseline", base}).status, 0) << "the old baseline still knows it";
}

TEST(Gate, ABaselineWorksInACopyOfTheTreeAtAnotherPath)
{
    const GateTree first, second;
    // With equal paths the rest would prove nothing, so the test stops here.
    ASSERT_NE(first.tree.path(), second.tree.path());
    const std::string base = first.config / "base.jsonl";
    EXPECT_EQ(first.deps("json", {"--write-baseline", base}).status, 3);
    // An absolute path in the file would tie its entries to the first folder, and the second tree
    // would find none of them known.
    EXPECT_EQ(first.config.read("base.jsonl").find(first.tree.path()), std::string::npos)
        << "the baseline holds paths relative to the root";
    const Outcome elsewhere = second.deps("json", {"--baseline", base});
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.out;
    // All five are still found in the second tree, so the status of 0 comes from known violations
    // and not from an empty report.
    EXPECT_EQ(jsonViolations(elsewhere.out).size(), 5u);
    EXPECT_EQ(newOnes(elsewhere.out), std::vector<std::string>{});
}

} // namespace
