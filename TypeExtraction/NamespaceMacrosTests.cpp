#include "TypeExtraction/NamespaceMacros.h"

#include "TestSupport/ReversedTasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace TypeExtraction {
void PrintTo(const ExpansionCut& cut, std::ostream* out)
{
    *out << describeCut(cut);
}
} // namespace TypeExtraction

namespace {

using namespace TypeExtraction;
using Kind = MacroStep::Kind;

MacroStep use(const std::string& name) { return {Kind::Use, ScopeKind::Namespace, name}; }
MacroStep open(const std::string& name) { return {Kind::Open, ScopeKind::Namespace, name}; }
MacroStep close() { return {Kind::Close, ScopeKind::Namespace, {}}; }

// `count` macros P0 ... P<count-1> in `file`, each expanding to `copies`
// copies of the next; the last expands to `last`.
std::vector<MacroDefinition> chain(const std::string& prefix, int count, int copies, MacroStep last)
{
    std::vector<MacroDefinition> out;
    for (int i = 0; i + 1 < count; ++i)
        out.push_back({prefix + std::to_string(i), std::vector<MacroStep>(copies, use(prefix + std::to_string(i + 1)))});
    out.push_back({prefix + std::to_string(count - 1), {last}});
    return out;
}

std::size_t stepsOf(const NamespaceMacros& macros, const std::string& name)
{
    const auto* steps = macros.find(name);
    return steps == nullptr ? 0 : steps->size();
}

} // namespace

TEST(NamespaceMacros, ExpansionsAreCutAtTheTokenAndNestingLimits)
{
    struct Row {
        const char* what;
        std::vector<MacroDefinition> definitions;
        std::vector<std::pair<const char*, std::size_t>> steps; // macro, steps it resolves to
        std::vector<ExpansionCut> cuts;
    };
    auto tokens = [](const char* macro) {
        return ExpansionCut{"m.h", macro, ExpansionCut::Limit::Tokens, NamespaceMacros::maxExpansionTokens};
    };
    auto nesting = [](const char* macro) {
        return ExpansionCut{"m.h", macro, ExpansionCut::Limit::Nesting, std::size_t(NamespaceMacros::maxNesting)};
    };
    const Row rows[] = {
        {"nine macros of eight closing braces", chain("E", 9, 8, close()),
         {{"E8", 1}, {"E6", 64}, {"E5", 512}},
         {tokens("E0"), tokens("E1"), tokens("E2"),
          tokens("E3"), tokens("E4")}},
        {"twelve macros of eight words that open nothing", chain("E", 12, 8, use("x")),
         {{"E0", 0}, {"E8", 0}},
         {tokens("E0"), tokens("E1"), tokens("E2"),
          tokens("E3"), tokens("E4"), tokens("E5"),
          tokens("E6"), tokens("E7")}},
        {"a chain of 20 macros, one deep each", chain("C", 20, 1, open("x")),
         {{"C19", 1}, {"C3", 1}, {"C2", 0}, {"C0", 0}},
         {nesting("C0"), nesting("C1"), nesting("C2")}},
        {"a macro inside its own expansion is left alone",
         {{"A", {open("a"), use("B")}}, {"B", {open("b"), use("A"), close()}}},
         {{"A", 3}, {"B", 3}},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NamespaceMacros macros;
        for (const auto& definition : row.definitions)
            macros.add(definition, "m.h");
        macros.resolve();
        for (const auto& [name, count] : row.steps)
            EXPECT_EQ(stepsOf(macros, name), count) << name;
        for (const auto& [name, steps] : macros.all())
            EXPECT_LE(steps.size(), NamespaceMacros::maxExpansionTokens) << name;
        EXPECT_EQ(macros.cuts(), row.cuts);
    }
}

TEST(NamespaceMacros, ResultsAndCutsDoNotDependOnTheOrderOfDefinitions)
{
    // Two chains that share a cut macro, and a cycle, given in two orders.
    std::vector<MacroDefinition> definitions = chain("E", 7, 8, close());
    definitions.push_back({"BOTH", {use("E0"), use("E3"), open("n")}});
    definitions.push_back({"A", {open("a"), use("B")}});
    definitions.push_back({"B", {open("b"), use("A")}});
    NamespaceMacros forward, backward;
    for (const auto& definition : definitions)
        forward.add(definition, "z.h");
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it)
        backward.add(*it, it->name == "BOTH" ? "a.h" : "z.h");
    forward.resolve();
    backward.resolve();
    EXPECT_EQ(forward.all(), backward.all());
    EXPECT_EQ(forward.cuts().size(), backward.cuts().size());
    ASSERT_EQ(backward.cuts().size(), 4u); // BOTH, E0, E1, E2
    // Sorted by file, then macro: the files named are those added first.
    EXPECT_EQ(backward.cuts()[0].macro, "BOTH");
    EXPECT_EQ(backward.cuts()[0].file, "a.h");
    EXPECT_EQ(backward.cuts()[1].macro, "E0");
    EXPECT_EQ(describeCut(backward.cuts()[1]),
              "orrisgate-analyze: z.h: macro E0 expands past the limit of 4096 tokens; its expansion is cut there");
}

// Gathered and resolved in tasks (run in reverse order, on threads of their
// own), a tree's macros give what they give added and resolved one by one:
// the first of two namespaces a name opens wins, an empty alternative
// empties it, each cut is named with the file that defined the macro first.
TEST(NamespaceMacros, SplitIntoTasksGivesTheSameMacrosAndCuts)
{
    std::vector<std::pair<MacroDefinition, std::string>> added;
    for (const MacroDefinition& d : chain("E", 9, 8, close()))
        added.push_back({d, "e.h"});
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        added.push_back({{"FIRST" + n, {open("p" + n)}}, "a" + n + ".h"});
        added.push_back({{"EMPTIED" + n, {open("x")}}, "a" + n + ".h"});
        added.push_back({{"FIRST" + n, {open("q" + n)}}, "b" + n + ".h"});
        added.push_back({{"EMPTIED" + n, {}}, "b" + n + ".h"});
        if (i % 10 == 0)
            added.push_back({{"CUT" + n, {use("FIRST" + n), use("E2")}}, "c" + n + ".h"});
    }
    NamespaceMacros one;
    for (const auto& [definition, file] : added)
        one.add(definition, file);
    one.resolve();

    std::vector<NamespaceMacros::Added> inOrder;
    for (const auto& [definition, file] : added)
        inOrder.push_back({&definition, &file});
    const NamespaceMacros::RunTasks reversedOnThreads = TestSupport::runReversedOnThreads;
    NamespaceMacros split;
    split.addAll(inOrder, 7, reversedOnThreads);
    split.resolve(7, reversedOnThreads);

    EXPECT_EQ(split.all(), one.all());
    EXPECT_EQ(split.cuts(), one.cuts());
    ASSERT_NE(split.find("FIRST17"), nullptr);
    EXPECT_EQ(*split.find("FIRST17"), std::vector<MacroStep>{open("p17")});
    EXPECT_EQ(split.find("EMPTIED17"), nullptr);
    ASSERT_EQ(split.cuts().size(), 300u + 5); // E0 to E4 and every CUT
    EXPECT_EQ(split.cuts()[0].file, "c0.h");
}
