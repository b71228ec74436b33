#include "Preprocessor/ConditionalStack.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Preprocessor;

Truth truthOf(char c) { return c == 'T' ? Truth::True : c == 'F' ? Truth::False : Truth::Undecided; }

char roleLetter(DirectiveRole r)
{
    switch (r) {
    case DirectiveRole::Blank: return 'B';
    case DirectiveRole::WriteIf: return 'I';
    case DirectiveRole::WriteElif: return 'E';
    case DirectiveRole::WriteElse: return 'X';
    case DirectiveRole::WriteEndif: return 'N';
    }
    return '?';
}

char liveLetter(Liveness l) { return l == Liveness::Live ? 'L' : l == Liveness::Dead ? 'D' : 'U'; }

// Directives as "iT" (#if true), "eU" (#elif undecided), "x" (#else), "n"
// (#endif); for each, the role it gets and the liveness after it.
std::string run(const std::string& script)
{
    ConditionalStack stack;
    std::istringstream in(script);
    std::string op;
    std::string out;
    while (in >> op) {
        DirectiveRole role = DirectiveRole::Blank;
        if (op[0] == 'i')
            role = stack.pushIf(truthOf(op[1]), "c");
        else if (op[0] == 'e')
            role = stack.elif(truthOf(op[1]), "c");
        else if (op[0] == 'x')
            role = stack.elseBranch();
        else
            role = stack.endif();
        if (!out.empty())
            out += ' ';
        out += roleLetter(role);
        out += liveLetter(stack.current());
    }
    return out;
}

TEST(ConditionalStack, DecidesBranchesAndRewritesUndecidedChains)
{
    struct Row {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        {"iT x n", "BL BD BL"},
        {"iF x n", "BD BL BL"},
        {"iF eT eT x n", "BD BL BD BD BL"},       // once taken, the later branches are dead
        {"iT eU n", "BL BD BL"},
        {"iU x n", "IU XU NL"},
        {"iU eU x n", "IU EU XU NL"},
        {"iU eF eU n", "IU BD EU NL"},
        {"iF eU eT x n", "BD IU XU BD NL"},       // the first undecided #elif opens the written chain
        {"iU eT eU n", "IU XU BD NL"},            // a sure branch after an undecided one is the #else
        {"iF iT n x n", "BD BD BD BL BL"},        // everything inside a dead branch is dead
        {"iU iT x n n", "IU BU BD BU NL"},        // a decided chain inside an undecided branch
        {"iT iU n n", "BL IU NL BL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(run(row.script), row.expected);
    }
}

TEST(ConditionalStack, UnbalancedDirectivesNeverFail)
{
    struct Row {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        {"n n iT n", "BL BL BL BL"},   // stray #endif: ignored
        {"x n", "BL BL"},              // #else without #if: taken as an #if
        {"eF n", "BD BL"},             // #elif without #if: taken as an #if
        {"iT x x n", "BL BD BD BL"},   // a second #else is dead
        {"iF x eT n", "BD BL BD BL"},  // an #elif after #else is dead
        {"iF iF iF", "BD BD BD"},      // unclosed at the end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(run(row.script), row.expected);
    }
}

TEST(ConditionalStack, ConditionsAreEvaluatedOnlyWhereTheyMatter)
{
    ConditionalStack stack;
    stack.pushIf(Truth::True, "a");
    EXPECT_FALSE(stack.needsElifCondition());
    stack.pushIf(Truth::False, "b");
    EXPECT_FALSE(stack.needsIfCondition());
    EXPECT_TRUE(stack.needsElifCondition());
    stack.endif();
    EXPECT_TRUE(stack.needsIfCondition());
}

TEST(ConditionalStack, AccumulatesTheConditionsOfUndecidedBranches)
{
    ConditionalStack stack;
    EXPECT_EQ(stack.condition(), "");
    stack.pushIf(Truth::Undecided, "A");
    EXPECT_EQ(stack.condition(), "(A)");
    stack.pushIf(Truth::Undecided, "B");
    EXPECT_EQ(stack.condition(), "(A) && (B)");
    stack.elif(Truth::Undecided, "C");
    EXPECT_EQ(stack.condition(), "(A) && !(B) && (C)");
    stack.elseBranch();
    EXPECT_EQ(stack.condition(), "(A) && !(B) && !(C)");
    stack.endif();
    stack.pushIf(Truth::True, "D");
    EXPECT_EQ(stack.condition(), "(A)");
}

TEST(ConditionalStack, LongUndecidedChainsKeepConditionTextsBounded)
{
    ConditionalStack stack;
    stack.pushIf(Truth::Undecided, "FIRST");
    for (int i = 0; i < 20000; ++i)
        stack.elif(Truth::Undecided, "CONDITION_" + std::to_string(i));
    for (int i = 0; i < 20000; ++i)
        stack.pushIf(Truth::Undecided, "NESTED_" + std::to_string(i));
    const std::string text = stack.condition();
    EXPECT_EQ(text.rfind("!(FIRST) && !(CONDITION_0)", 0), 0u);
    EXPECT_LT(text.size(), 8192u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
}

} // namespace
