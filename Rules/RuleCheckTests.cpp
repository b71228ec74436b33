#include "Rules/RuleCheck.h"

#include "Rules/TestAnswers.h"

#include <gtest/gtest.h>

namespace {

using Rules::Violation;

Rules::RulesFile rulesOf(const std::string& text)
{
    Rules::RulesParse parse = Rules::parseRules(text, "rules.txt");
    EXPECT_EQ(parse.error, "");
    return parse.rules;
}

// The lines of the rules that the violations are of, in order.
std::vector<std::size_t> ruleLines(const Rules::RulesFile& rules, const std::vector<Violation>& violations)
{
    std::vector<std::size_t> lines;
    for (const Violation& v : violations)
        lines.push_back(v.rule ? rules.rules[*v.rule].line : 0);
    return lines;
}

TEST(RuleCheck, TheMostSpecificRuleDecidesAnEdge)
{
    struct Row {
        const char* rules;
        const char* from;
        const char* to;
        std::size_t decidingLine; // 0: allowed
    };
    const Row rows[] = {
        {"forbid: core/** -> ui/**", "core/a.h", "ui/b.h", 1},
        {"forbid: core/** -> ui/**", "ui/b.h", "core/a.h", 0},
        {"forbid: core/** -> ui/**", "app/a.h", "ui/b.h", 0},
        // More literal characters win, whichever line comes first.
        {"allow: core/a.h -> ui/**\nforbid: core/** -> ui/**", "core/a.h", "ui/b.h", 0},
        {"forbid: core/a.h -> ui/b.h\nallow: core/** -> ui/**", "core/a.h", "ui/b.h", 1},
        // A tie goes to allow, whatever the order.
        {"forbid: core/** -> ui/**\nallow: core/** -> ui/**", "core/a.h", "ui/b.h", 0},
        {"allow: core/** -> ui/**\nforbid: core/** -> ui/**", "core/a.h", "ui/b.h", 0},
        // Between two forbids of one specificity the later line decides.
        {"forbid: core/** -> ui/**\nforbid: core/* -> ui/**", "core/a.h", "ui/b.h", 2},
        // A broad allow loses to a specific forbid.
        {"allow: tests/** -> **\nforbid: tests/** -> app/**", "tests/t.cpp", "app/main.cpp", 2},
        {"allow: tests/** -> **\nforbid: tests/** -> app/**", "tests/t.cpp", "core/a.h", 0},
        // Layers: only downwards, own layer allowed unless strict, unlayered nodes free.
        {"layers: app > ui > core > platform", "core/a.h", "ui/b.h", 1},
        {"layers: app > ui > core > platform", "app/m.cpp", "platform/p.h", 0},
        {"layers: app > ui > core > platform", "core/a.h", "core/b.h", 0},
        {"layers strict: app > ui > core > platform", "core/a.h", "core/b.h", 1},
        {"layers: app > ui > core > platform", "tests/t.cpp", "app/m.cpp", 0},
        {"layers: app > ui > core > platform", "platform/p.h", "tests/t.cpp", 0},
        // Layers count as forbids: a more specific allow overrides them, a broad one does not.
        {"layers: app > ui > core\nallow: core/a.h -> ui/**", "core/a.h", "ui/b.h", 0},
        {"allow: ** -> **\nlayers: app > ui > core", "core/a.h", "ui/b.h", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.rules) + " | " + row.from + " -> " + row.to);
        const Rules::RulesFile rules = rulesOf(row.rules);
        const auto answers = TestAnswers().edge(row.from, row.to).build();
        const std::vector<Violation> violations = Rules::checkRules(rules, answers);
        EXPECT_EQ(ruleLines(rules, violations),
                  row.decidingLine ? std::vector<std::size_t>{row.decidingLine} : std::vector<std::size_t>{});
    }
}

TEST(RuleCheck, EachFileEdgeUnderAForbiddenNodeEdgeIsOneViolationInFileEdgeOrder)
{
    using Kind = DependencyGraph::Grouping::Kind;
    const auto answers = TestAnswers(Kind::Folder)
                             .edge("core/b.h", "ui/w.h", "ui::W", {7})
                             .edge("core/a.h", "ui/w.h", "ui::W", {3, 9})
                             .edge("core/a.h", "platform/p.h")
                             .edge("app/m.cpp", "ui/w.h")
                             .build();
    // Two rules forbid core -> ui; only the one that decides is named. The
    // layers allow app -> ui, but they are no allow: the forbid still holds.
    const Rules::RulesFile rules = rulesOf("forbid: ** -> ui\nlayers: app > ui > core > platform");
    std::vector<Violation> violations = Rules::checkRules(rules, answers);
    ASSERT_EQ(violations.size(), 3u);
    EXPECT_EQ(answers.fileEdges[violations[0].fileEdge].from, "/work/src/app/m.cpp");
    EXPECT_EQ(*violations[0].rule, 0u);
    violations.erase(violations.begin());
    for (const Violation& v : violations) {
        EXPECT_EQ(v.kind, Violation::Kind::Edge);
        EXPECT_EQ(*v.rule, 1u); // layers: "ui" + "core" outweigh "" + "ui"
        EXPECT_EQ(answers.nodes[answers.edges[v.nodeEdge].from].name, "core");
    }
    EXPECT_EQ(answers.fileEdges[violations[0].fileEdge].from, "/work/src/core/a.h");
    EXPECT_EQ(answers.fileEdges[violations[1].fileEdge].from, "/work/src/core/b.h");
    EXPECT_EQ(answers.fileEdges[violations[0].fileEdge].evidence.uses[0].lines, (std::vector<std::uint32_t>{3, 9}));
}

TEST(RuleCheck, NoCyclesCountsOnlyTheCyclesThatRemainAmongTheNodesItNames)
{
    // core/a -> core/b -> ui/c -> core/a is one cycle of the graph, but among
    // the core files alone it is no cycle; core/b <-> core/d is one.
    const auto answers = TestAnswers()
                             .edge("core/a.h", "core/b.h")
                             .edge("core/b.h", "ui/c.h")
                             .edge("ui/c.h", "core/a.h")
                             .edge("core/b.h", "core/d.h")
                             .edge("core/d.h", "core/b.h")
                             .edge("app/x.h", "app/y.h")
                             .edge("app/y.h", "app/x.h")
                             .cut("ui/c.h", "core/a.h")
                             .cut("core/d.h", "core/b.h")
                             .cut("app/y.h", "app/x.h")
                             .build();
    ASSERT_EQ(answers.cycles.size(), 2u);

    const Rules::RulesFile scoped = rulesOf("no-cycles: core/**");
    const std::vector<Violation> inCore = Rules::checkRules(scoped, answers);
    ASSERT_EQ(inCore.size(), 1u);
    const Violation& v = inCore[0];
    EXPECT_EQ(v.kind, Violation::Kind::Cycle);
    std::vector<std::string> names;
    for (const std::size_t n : v.nodes)
        names.push_back(answers.nodes[n].name);
    EXPECT_EQ(names, (std::vector<std::string>{"core/b.h", "core/d.h"}));
    // Only the cut that lies within the remaining cycle comes with it.
    ASSERT_EQ(v.cuts.size(), 1u);
    EXPECT_EQ(answers.nodes[answers.edges[v.cuts[0]].from].name, "core/d.h");
    EXPECT_EQ(v.files, (std::vector<std::string>{"/work/src/core/b.h", "/work/src/core/d.h"}));

    // Unscoped: both cycles of the graph, whole, in node order.
    const Rules::RulesFile all = rulesOf("no-cycles");
    const std::vector<Violation> everywhere = Rules::checkRules(all, answers);
    ASSERT_EQ(everywhere.size(), 2u);
    EXPECT_EQ(answers.nodes[everywhere[0].nodes.front()].name, "app/x.h");
    EXPECT_EQ(everywhere[1].nodes.size(), 4u);
    EXPECT_EQ(everywhere[1].cuts.size(), 2u);

    // Without rules, every cycle is reported without one.
    const std::vector<Violation> bare = Rules::cycleViolations(answers);
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_FALSE(bare[0].rule);
    EXPECT_EQ(Rules::newViolations(bare), 2u);
}

TEST(RuleCheck, EdgeViolationsComeBeforeCyclesAndInTheSameOrderEveryTime)
{
    const auto answers =
        TestAnswers().edge("ui/w.h", "core/a.h").edge("core/a.h", "ui/w.h").edge("core/z.h", "ui/w.h").build();
    const Rules::RulesFile rules = rulesOf("no-cycles\nforbid: core/** -> ui/**\nforbid: core/z.h -> ui/w.h");
    const std::vector<Violation> violations = Rules::checkRules(rules, answers);
    EXPECT_EQ(ruleLines(rules, violations), (std::vector<std::size_t>{2, 3, 1}));
    EXPECT_EQ(violations.back().kind, Violation::Kind::Cycle);
}

} // namespace
