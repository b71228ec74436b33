#include "Preprocessor/TestHelpers.h"

#include <gtest/gtest.h>

namespace {

using namespace Preprocessor;
using Preprocessor::Testing::expandText;
using Preprocessor::Testing::squeezed;
using Preprocessor::Testing::tableOf;

struct Row {
    const char* input;
    const char* expected; // compared without whitespace outside literals
};

// Both sides are squeezed, so a row may space its tokens freely, while blanks inside string and
// character literals still count. A failing row does not stop the later ones.
void check(const MacroTable& table, std::initializer_list<Row> rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(squeezed(expandText(table, row.input)), squeezed(row.expected));
    }
}

TEST(Expansion, ObjectAndFunctionLikeMacros)
{
    const MacroTable table = tableOf({"A 1", "EMPTY", "f(x) [x]", "g(a, b) a - b", "none() N", "sp (x)"});
    // "f()" passes one empty argument, which is enough for f(x), whereas "g(1)" has one argument
    // for two parameters and stays as written.
    check(table, {
                     {"A + A", "1 + 1"},
                     {"a EMPTY b", "a b"},
                     {"f + 1", "f + 1"},          // no '(' after the name: not an invocation
                     {"f\n\n(2)", "[2]"},         // '(' on a later line
                     {"f((a, b))", "[(a, b)]"},   // commas inside parentheses belong to the argument
                     {"f()", "[]"},
                     {"g(1, f(2))", "1 - [2]"},
                     {"g(1)", "g(1)"},            // wrong number of arguments: left as written
                     {"g(1, 2, 3)", "g(1, 2, 3)"},
                     {"f(1", "f(1"},              // unterminated
                     {"none()", "N"},
                     {"sp", "(x)"},               // a space before '(': object-like
                 });
}

TEST(Expansion, StringizingAndPasting)
{
    const MacroTable table = tableOf({"s(x) #x", "xs(x) s(x)", "cat(a, b) a ## b", "xcat(a, b) cat(a, b)", "X 1",
                                      "xy 42", "hash_hash # ## #", "mkstr(a) # a", "in_between(a) mkstr(a)",
                                      "join(c, d) in_between(c hash_hash d)", "both(x) x #x x", "pasted(x) x x ## _"});
    check(table, {
                     {"s(  a   +\n  b )", "\"a + b\""},
                     {"s(\"q\\\"\" '\\\\')", "\"\\\"q\\\\\\\"\\\" '\\\\\\\\'\""},
                     {"s()", "\"\""},
                     {"s(X)", "\"X\""},           // the operand of # is not expanded
                     {"xs(X)", "\"1\""},
                     {"cat(x, y)", "42"},         // the pasted name is rescanned
                     {"cat(X, 2)", "X2"},         // operands of ## are not expanded
                     {"xcat(X, 2)", "12"},
                     {"cat(1, 2)", "12"},
                     {"cat(+, +)", "++"},
                     {"cat(<, <=)", "<<="},
                     {"cat(+, -)", "+ -"},        // an invalid paste gives the two tokens
                     {"cat(., x)", ". x"},
                     {"cat(/, /) z", "/ / z"},
                     {"cat(, b)", "b"},
                     {"cat(a, )", "a"},
                     {"cat(,)", ""},
                     {"char p[] = join(x, y);", "char p[] = \"x ## y\";"},
                     // an operand used both expanded and as written keeps its tokens for both
                     {"both(X)", "1 \"X\" 1"},
                     {"both(2)", "2 \"2\" 2"},
                     {"pasted(X)", "1 X_"},
                 });
}

TEST(Expansion, VariadicMacros)
{
    // __VA_OPT__ goes by what the variable arguments expand to: in F(EMP) there is an argument,
    // but it expands to nothing, so the comma is dropped as in F(). G(a,) and G(a) must agree for
    // the same reason.
    const MacroTable table = tableOf({
        "debug(...) fprintf(stderr, __VA_ARGS__)",
        "showlist(...) puts(#__VA_ARGS__)",
        "report(test, ...) ((test)?puts(#test): printf(__VA_ARGS__))",
        "named(args...) g(args)",
        "F(...) f(0 __VA_OPT__(,) __VA_ARGS__)",
        "G(X, ...) f(0, X __VA_OPT__(,) __VA_ARGS__)",
        "SDEF(sname, ...) S sname __VA_OPT__(= { __VA_ARGS__ })",
        "EMP",
        "e(fmt, ...) p(fmt, ## __VA_ARGS__)",
    });
    check(table, {
                     {"debug(\"Flag\");", "fprintf(stderr, \"Flag\");"},
                     {"debug(\"X = %d\\n\", x);", "fprintf(stderr, \"X = %d\\n\", x);"},
                     {"showlist(The first, second, and third items.);",
                      "puts(\"The first, second, and third items.\");"},
                     {"report(x>y, \"x is %d but y is %d\", x, y);",
                      "((x>y)?puts(\"x>y\"): printf(\"x is %d but y is %d\", x, y));"},
                     {"named(1, 2)", "g(1, 2)"},
                     {"F(a,b,c)", "f(0, a, b, c)"},
                     {"F()", "f(0)"},
                     {"F(EMP)", "f(0)"},
                     {"G(a,b,c)", "f(0, a, b, c)"},
                     {"G(a,)", "f(0, a)"},
                     {"G(a)", "f(0, a)"},
                     {"SDEF(foo);", "S foo;"},
                     {"SDEF(bar, 1, 2);", "S bar = { 1, 2 };"},
                     {"e(x)", "p(x)"},            // the comma goes with empty variable arguments
                     {"e(x, 1, 2)", "p(x, 1, 2)"},
                 });
}

TEST(Expansion, RescanningAndSelfReference)
{
    // z contains its own name and must stop after one step, giving z[0]. h ends inside an open
    // call, so "h 5)" becomes g(~ 5) only together with the text behind it.
    const MacroTable table = tableOf({
        "x 2", "f(a) f(x * (a))", "g f", "z z[0]", "h g(~", "m(a) a(w)", "w 0,1", "t(a) a", "p() int", "q(x) x",
        "r(x,y) x ## y", "str(x) # x",
        "foo foo", "inc(x) inc(x)+1", "ping pong", "pong ping", "ff(a) a*gg", "gg(a) ff(a)",
        "AA BB", "BB(x) [x]",
    });
    // Arguments are split before they are expanded, so the comma that w brings in (0,1) does not
    // add an argument to f. ff(2)(9) gives 2*gg, gg takes the (9) behind it and gives ff(9), and
    // that gives 9*gg, where no parenthesis follows and expansion ends.
    check(table, {
                     {"f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);",
                      "f(2 * (y+1)) + f(2 * (f(2 * (z[0])))) % f(2 * (0)) + t(1);"},
                     {"g(x+(3,4)-w) | h 5) & m\n(f)^m(m);",
                      "f(2 * (2+(3,4)-0,1)) | f(2 * (~ 5)) & f(2 * (0,1))^m(0,1);"},
                     {"p() i[q()] = { q(1), r(2,3), r(4,), r(,5), r(,) };", "int i[] = { 1, 23, 4, 5, };"},
                     {"char c[2][6] = { str(hello), str() };", "char c[2][6] = { \"hello\", \"\" };"},
                     {"foo", "foo"},
                     {"inc(2)", "inc(2)+1"},
                     {"inc(inc(2))", "inc(inc(2)+1)+1"},
                     {"ping", "ping"},
                     {"pong", "pong"},
                     {"ff(2)(9)", "2*9*gg"},
                     {"AA(3)", "[3]"},            // a function-like name at the end takes what follows
                 });
}

TEST(Expansion, BuiltinAndUnknownMacros)
{
    MacroTable table = tableOf({"ONE 1"});
    // Defined only under a condition, MAYBE is in the Unknown state, so replacing it by 2 would be
    // a guess.
    table.defineUnder(parseDefine(lexTokens("MAYBE 2")), "defined(CONFIG)");
    MacroExpander expander(table);
    expander.setLocation("dir/a.cpp", 7);
    EXPECT_EQ(spellTokens(expander.expand(lexTokens("__COUNTER__ __COUNTER__ __FILE__", 0))),
              "0 1 \"dir/a.cpp\"");
    // The line comes from the token, 12, and not from the 7 given to setLocation.
    EXPECT_EQ(spellTokens(expander.expand(lexTokens("__LINE__", 12))), "12");
    EXPECT_EQ(spellTokens(expander.expand(lexTokens("MAYBE ONE"))), "MAYBE 1"); // unknown: stays a word
}

} // namespace

// A large table's storage goes to the next table of its size when it ends:
// that table must start with nothing of the first one, over its own base.
// Arguments are read from the token list when the invocation closes there,
// token by token otherwise: both ways must find the same arguments, also
// for invocations that a replacement list makes and for those that go on
// in what follows the list.
struct ListSource : TokenSource {
    std::vector<PPToken> tokens;
    std::size_t at = 0;
    const PPToken* peek() override { return at < tokens.size() ? &tokens[at] : nullptr; }
    void take() override { ++at; }
};

TEST(Expansion, ArgumentsInTheListAndAfterIt)
{
    const MacroTable table = tableOf({"g(a, b) a - b", "v(x, ...) x : __VA_ARGS__", "none() N", "call(m, args) m args",
                                      "G g", "open g(1,"});
    check(table, {
                     {"call(g, (1, 2))", "1 - 2"},          // an invocation the replacement list makes
                     {"call(g, (1))", "g(1)"},              // made with too few arguments: left as written
                     {"call(g, (1, 2, 3))", "g(1, 2, 3)"},  // too many
                     {"call(v, (1))", "1 :"},               // the variable arguments left out
                     {"call(v, (1, 2, (3, 4)))", "1 : 2, (3, 4)"},
                     {"call(none, ())", "N"},
                     {"call(none, (x))", "none(x)"},
                     {"open 2)", "1 - 2"},                  // opened by an expansion, closed after it
                 });

    struct Case {
        const char* list;
        const char* more;
        const char* expected;
    };
    for (const Case& c : {Case{"g(1,", "2) rest", "1 - 2"}, Case{"G", "(3, 4) rest", "3 - 4"},
                          Case{"open", "5) rest", "1 - 5"}, Case{"g(1", "", "g(1"}}) {
        SCOPED_TRACE(c.list);
        ListSource source;
        source.tokens = lexTokens(c.more);
        MacroExpander expander(table);
        std::string text = spellTokens(expander.expand(lexTokens(c.list), &source));
        EXPECT_EQ(squeezed(text), squeezed(c.expected));
        EXPECT_EQ(source.at, c.more[0] ? source.tokens.size() - 1 : 0u); // all but "rest" taken
    }
}

// A large table's storage goes to the next table of its size when it ends:
// that table must start with nothing of the first one, over its own base.
TEST(MacroTableStorage, ATableOnReusedStorageStartsEmpty)
{
    using namespace Preprocessor;
    const auto base = std::make_shared<const MacroTable>(Testing::tableOf({"BASE 1"}));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The table ends with each round, which is what hands its storage to the next. Rounds 1
        // and 2 are therefore the ones that can meet leftovers.
        MacroTable table = MacroTable::over(base);
        table.reserve(3000);
        EXPECT_EQ(table.state("M0"), MacroState::Undefined);
        EXPECT_EQ(table.state("M2999"), MacroState::Undefined);
        // The previous round undefined BASE in its own table; the shared base must not have
        // changed, nor may that undefinition carry over.
        EXPECT_EQ(table.state("BASE"), MacroState::Defined);
        for (int i = 0; i < 3000; ++i)
            table.define(parseDefine(lexTokens("M" + std::to_string(i) + " " + std::to_string(round))));
        table.undefine("BASE");
        ASSERT_NE(table.find("M2999"), nullptr);
        // The replacement is the round's number, so a definition left from an earlier round would
        // show as a smaller one.
        EXPECT_EQ(table.find("M2999")->replacement.at(0).text, std::to_string(round));
        // 3000 names M0 to M2999 and one for BASE, which still counts after being undefined.
        EXPECT_EQ(table.size(), 3001u);
    }
    // Called after the loop, when the last table has ended and its storage is no longer in use.
    MacroTable::releaseSpareStorage();
}
