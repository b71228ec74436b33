// The dependency gate through the program: a layered tree that breaks each
// kind of rule once, checked in text, JSON and SARIF; the precedence of
// rules; malformed rules files; and baselines adopted, outgrown, tightened
// and carried to another copy of the tree.
#include "Analyze/AnalyzeProgram.h"
#include "Analyze/GateFixture.h"
#include "IncludeSearch/JsonValue.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using IncludeSearch::JsonValue;

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome analyze(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    Outcome run;
    run.status = Analyze::runAnalyze(arguments, out, err, false);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The fixture tree, and beside it (outside the analysed root) a folder for
// rules files and baselines.
class GateTree {
public:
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
        std::vector<std::string> words = {"--deps", "--format", format};
        if (withRules)
            words.insert(words.end(), {"--rules", config / "rules.txt"});
        words.insert(words.end(), options.begin(), options.end());
        words.insert(words.end(), {tree.path(), "*.h", "*.cpp"});
        return analyze(words);
    }

    TestFolder tree, config;
};

std::string text(const JsonValue* value) { return value && value->kind == JsonValue::Kind::String ? value->string : "?"; }

std::string number(const JsonValue* value)
{
    return value && value->kind == JsonValue::Kind::Number ? std::to_string(static_cast<long>(value->number)) : "?";
}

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
                    for (const JsonValue& n : use.member("lines") ? use.member("lines")->items : std::vector<JsonValue>{})
                        summary += number(&n) + ",";
                }
            const JsonValue* via = edge->member("via");
            summary += via && via->kind == JsonValue::Kind::Object ? " via " + number(via->member("line")) : " no via";
        } else {
            summary += "cycle " + strings(v->member("cycle")) + " files " + strings(v->member("files"));
        }
        const JsonValue* known = v->member("known");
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
    const IncludeSearch::JsonParse parse = IncludeSearch::parseJson(log);
    EXPECT_EQ(parse.error, "");
    std::vector<std::string> found;
    const JsonValue* runs = parse.value.member("runs");
    if (!runs || runs->items.size() != 1) {
        ADD_FAILURE() << "not one run: " << log;
        return found;
    }
    const JsonValue* results = runs->items[0].member("results");
    for (const JsonValue& result : results ? results->items : std::vector<JsonValue>{}) {
        std::string summary = text(result.member("ruleId")) + " " + text(result.member("level")) + " " +
                              text(result.member("baselineState"));
        const JsonValue* locations = result.member("locations");
        if (locations && !locations->items.empty()) {
            const JsonValue* physical = locations->items[0].member("physicalLocation");
            const JsonValue* artifact = physical ? physical->member("artifactLocation") : nullptr;
            const JsonValue* region = physical ? physical->member("region") : nullptr;
            summary += " " + text(artifact ? artifact->member("uri") : nullptr) + ":" +
                       number(region ? region->member("startLine") : nullptr);
        }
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
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("{\"cycle\"", 0) == 0 && line.find(first) != std::string::npos &&
            line.find(second) != std::string::npos)
            return true;
    return false;
}

// The violations part of a text report: from the first rule's heading on.
std::string violationsText(const std::string& report)
{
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

} // namespace
