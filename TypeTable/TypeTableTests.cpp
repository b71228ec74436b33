#include "TypeTable/TypeTable.h"
#include "TypeTable/NameMacros.h"

#include "TestSupport/ReversedTasks.h"
#include "TypeExtraction/TypeExtractor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TypeExtraction::extractTypes;

std::string render(const std::vector<TypeTable::TypeEntry>& entries)
{
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty())
            out += ", ";
        out += e.definition.qualified + "@" + e.file + ":" + std::to_string(e.definition.line);
    }
    return out;
}

TEST(TypeTable, MacrosFromAnotherFileOpenNamespaces)
{
    // The file that uses the macros is added before the one that defines them, so names can only
    // be settled in finish(). LIB_BEGIN opens lib and the inline v9, which adds nothing to A's
    // name, and LIB_END closes both, which leaves B outside.
    TypeTable::TypeTable table;
    table.add("use.h", extractTypes("PRAGMA(\"x\")\nLIB_BEGIN\nstruct A {};\nLIB_END\nstruct B {};\n"
                                    "namespace lib { struct C {}; }\n"));
    table.add("config.h", extractTypes("#define LIB_BEGIN namespace lib { inline namespace v9 {\n#define LIB_END }}\n"));
    EXPECT_EQ(render(table.finish()), "B@use.h:5, lib::A@use.h:3, lib::C@use.h:6");
}

TEST(TypeTable, SortsByQualifiedNameThenFileThenLine)
{
    TypeTable::TypeTable table;
    table.add("b.h", extractTypes("struct X {};\nstruct A {};"));
    table.add("a.h", extractTypes("\n\nstruct X {};"));
    table.add("a.h", extractTypes("struct X {};"));
    EXPECT_EQ(render(table.finish()), "A@b.h:2, X@a.h:1, X@a.h:3, X@b.h:1");
}

TEST(TypeTable, ResolvesMacrosThroughOtherMacrosAndConflicts)
{
    // OUTER_BEGIN uses a macro defined after it. MAYBE opens a namespace in one branch and is
    // empty in the other, so it is dropped and B stays unqualified. C loses v1 because another
    // file declares v1 inline. "inline VERSION_BEGIN" affects that one use only: D loses v2, while
    // E keeps it.
    TypeTable::TypeTable table;
    table.add("config.h", extractTypes("#define OUTER_BEGIN namespace outer { INNER_BEGIN\n"
                                       "#define INNER_BEGIN namespace inner {\n"
                                       "#define BOTH_END } }\n"
                                       "#ifdef DEBUG\n#define MAYBE namespace dbg {\n#else\n#define MAYBE\n#endif\n"
                                       "#define MAYBE_END\n"
                                       "inline namespace v1 { }\n"
                                       "#define VERSION_BEGIN namespace v2 {\n"));
    table.add("use.h", extractTypes("OUTER_BEGIN struct A {}; BOTH_END\n"
                                    "MAYBE struct B {}; MAYBE_END\n"
                                    "namespace v1 { struct C {}; }\n"
                                    "inline VERSION_BEGIN struct D {}; }\n"
                                    "inline OUTER_BEGIN struct F {}; BOTH_END\n"
                                    "namespace x { VERSION_BEGIN struct E {}; } }\n"));
    // "inline OUTER_BEGIN": only the first namespace of the expansion is inline.
    EXPECT_EQ(render(table.finish()),
              "B@use.h:2, C@use.h:3, D@use.h:4, inner::F@use.h:5, outer::inner::A@use.h:1, x::v2::E@use.h:6");
    EXPECT_NE(table.namespaceMacros().find("OUTER_BEGIN"), nullptr);
    EXPECT_EQ(table.namespaceMacros().find("MAYBE"), nullptr);
}

TEST(TypeTable, ClassNamesMadeByMacrosAreReplaced)
{
    // Both the namespace and the class name are replaced, also inside the name of the nested
    // typedef. MAYBE_NAME has an identifier in one definition and nothing in the other, so it
    // stays as written.
    TypeTable::TypeTable table;
    table.add("tree.h", extractTypes("namespace NS { class TREE_NAME { typedef int type; }; }\n"
                                     "class MAYBE_NAME {};\n"));
    table.add("names.h", extractTypes("#define TREE_NAME rb_tree\n#define NS detail\n"
                                      "#define MAYBE_NAME a\n#ifdef X\n#define MAYBE_NAME\n#endif\n"));
    EXPECT_EQ(render(table.finish()), "MAYBE_NAME@tree.h:2, detail::rb_tree@tree.h:1, detail::rb_tree::type@tree.h:1");
}

TEST(TypeTable, DuplicatesFromBranchesAreKeptOnce)
{
    TypeTable::TypeTable table;
    table.add("x.h", extractTypes("struct S\n#ifdef A\n: B {\n#else\n{\n#endif\n};"));
    EXPECT_EQ(render(table.finish()), "S@x.h:1");
}

TEST(TypeTable, KeepsIncludesInArrivalOrder)
{
    // The includes can be read without finish(), and b.h stays first although finish() would sort
    // the files by path.
    TypeTable::TypeTable table;
    table.add("b.h", extractTypes("#include \"a.h\"\n"));
    table.add("a.h", extractTypes("#include <x>\n"));
    ASSERT_EQ(table.includes().size(), 2u);
    EXPECT_EQ(table.includes()[0].first, "b.h");
    EXPECT_EQ(table.includes()[1].second[0].name, "x");
}

// An #include puts the included text where the directive stands: a file
// included inside a namespace or class body defines its types there, and so
// do the files it includes at its own global scope.
TEST(TypeTable, AFileIncludedInsideAScopeTakesThatScope)
{
    TypeTable::TypeTable table;
    table.add("owner.h", extractTypes("#include \"top.h\"\nnamespace lib {\nnamespace detail {\n#include \"part.h\"\n}\n"
                                      "struct Outer {\n#include \"members.h\"\n};\n}\n"
                                      "void f() {\n#include \"body.h\"\n}\n"));
    table.addIncludedFiles("owner.h", {{"top.h", 1}, {"part.h", 4}, {"members.h", 7}, {"body.h", 11}});
    table.add("part.h", extractTypes("#include \"more.h\"\nstruct Piece {};\n"));
    table.addIncludedFiles("part.h", {{"more.h", 1}});
    table.add("more.h", extractTypes("struct More {};\n"));
    table.add("members.h", extractTypes("typedef int size_type;\n"));
    table.add("top.h", extractTypes("struct Top {};\n"));
    table.add("body.h", extractTypes("struct Local {};\n"));
    // Also included at the global scope of another file: read alone there.
    table.add("shared.h", extractTypes("struct Shared {};\n"));
    table.add("other.h", extractTypes("#include \"shared.h\"\n"));
    table.addIncludedFiles("other.h", {{"shared.h", 1}});
    table.add("inner.h", extractTypes("namespace lib {\n#include \"shared.h\"\n}\n"));
    table.addIncludedFiles("inner.h", {{"shared.h", 2}});
    // Included in two different namespaces: no one place either.
    table.add("twice.h", extractTypes("struct Twice {};\n"));
    table.add("x.h", extractTypes("namespace x {\n#include \"twice.h\"\n}\n"));
    table.addIncludedFiles("x.h", {{"twice.h", 2}});
    table.add("y.h", extractTypes("namespace y {\n#include \"twice.h\"\n}\n"));
    table.addIncludedFiles("y.h", {{"twice.h", 2}});
    EXPECT_EQ(render(table.finish()),
              "Local@body.h:1, Shared@shared.h:1, Top@top.h:1, Twice@twice.h:1, lib::Outer@owner.h:6, lib::Outer::size_type@members.h:1, "
              "lib::detail::More@more.h:1, lib::detail::Piece@part.h:2");
    const std::vector<std::pair<std::string, std::string>> scopes = {
        {"members.h", "lib::Outer"}, {"more.h", "lib::detail"}, {"part.h", "lib::detail"}};
    EXPECT_EQ(table.enclosingScopes(), scopes);
}

TEST(TypeTable, AnIncludeCycleThroughScopesEnds)
{
    TypeTable::TypeTable table;
    table.add("a.h", extractTypes("namespace a {\n#include \"b.h\"\n}\nstruct A {};\n"));
    table.addIncludedFiles("a.h", {{"b.h", 2}});
    table.add("b.h", extractTypes("namespace b {\n#include \"a.h\"\n}\nstruct B {};\n"));
    table.addIncludedFiles("b.h", {{"a.h", 2}});
    // The cycle is cut at the first file by path: b.h lies in a.h's
    // namespace, a.h in b.h's there.
    EXPECT_EQ(render(table.finish()), "a::B@b.h:4, a::b::A@a.h:4");
}

} // namespace

// The table finished in parts (tasks run in reverse order, on threads of
// their own) is the table finished whole: the same entries in the same
// order, a definition that two adds of one file give kept once even where
// the parts split the files between the two, and whether the parts' merges
// run one after another or at once.
TEST(TypeTable, FinishedInPartsIsFinishedWhole)
{
    // The lambda below captures this by reference, so each later assignment changes how many files
    // the next fill() adds.
    std::size_t files = 300;
    const auto fill = [&files](TypeTable::TypeTable& table) {
        // Counts down from 2 * files - 1 to 0, testing before the decrement so that the unsigned
        // index is not used after wrapping. The remainder gives every path twice, in an arrival
        // order unlike path order.
        for (std::size_t i = 2 * files; i-- > 0;) {
            const std::string file = "f" + std::to_string(i % files) + ".h";
            table.add(file, extractTypes("#ifdef A\nstruct S" + std::to_string(i % files) + " {};\n#else\nstruct S" +
                                         std::to_string(i % files) + " {};\n#endif\nBEGIN\nstruct T {};\nEND\n"
                                         "template <> struct H<int> {};\nstruct H {};\n"));
        }
        table.add("config.h", extractTypes("#define BEGIN namespace lib {\n#define END }\n"));
    };
    const TypeTable::TypeTable::RunTasks reversedOnThreads = TestSupport::runReversedOnThreads;
    // Parts large enough that the merges of one level overlap in time.
    files = 3000;
    {
        // 3000 files added twice with 5 entries each give 30000 entries, and 30000 / 4096 = 7
        // allows all 3 merge pieces. The 300 files below give 3000 entries, too few for more than
        // one piece.
        TypeTable::TypeTable whole;
        fill(whole);
        const std::string expected = render(whole.finish());
        TypeTable::TypeTable table;
        fill(table);
        EXPECT_EQ(render(table.finish(3, reversedOnThreads)), expected);
    }
    files = 300;
    TypeTable::TypeTable whole;
    fill(whole);
    const std::vector<TypeTable::TypeEntry> expected = whole.finish();
    for (std::size_t parts : {2u, 3u, 8u}) {
        SCOPED_TRACE(parts);
        TypeTable::TypeTable table;
        fill(table);
        const std::vector<TypeTable::TypeEntry> got = table.finish(parts, reversedOnThreads);
        EXPECT_EQ(render(got), render(expected));
    }
    // Each of the 300 files once: its S of each branch, lib::T, H and H's
    // specialisation.
    ASSERT_EQ(expected.size(), 300u * 5);
    EXPECT_EQ(expected.front().definition.qualified, "H");
    EXPECT_EQ(expected.back().definition.qualified, "lib::T");
}

// Name macros gathered in tasks replace what those added one by one
// replace: the first identifier wins, and a name also defined otherwise
// (empty, before or after) is left alone.
TEST(NameMacros, SplitIntoTasksReplacesTheSameNames)
{
    using TypeExtraction::MacroDefinition;
    using TypeExtraction::MacroStep;
    // A single Use step is the one shape that add() accepts as an identifier.
    const auto word = [](const std::string& w) {
        return std::vector<MacroStep>{{MacroStep::Kind::Use, TypeExtraction::ScopeKind::Namespace, w}};
    };
    std::vector<MacroDefinition> definitions;
    // Six definitions a round make 18000, and 18000 / 4096 + 1 = 5, so the 5 parts asked for below
    // are really used.
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        definitions.push_back({"FIRST" + n, word("a" + n)});
        definitions.push_back({"FIRST" + n, word("b" + n)});
        definitions.push_back({"LATER" + n, word("c" + n)});
        definitions.push_back({"LATER" + n, {}});
        definitions.push_back({"EARLIER" + n, {}});
        definitions.push_back({"EARLIER" + n, word("d" + n)});
    }
    // Holds pointers into definitions, which must not grow from here on.
    std::vector<const MacroDefinition*> inOrder;
    TypeTable::NameMacros one;
    for (const MacroDefinition& d : definitions) {
        one.add(d);
        inOrder.push_back(&d);
    }
    TypeTable::NameMacros split;
    split.addAll(inOrder, 5, TestSupport::runReversedOnThreads);
    for (int i = 0; i < 3000; i += 7) {
        const std::string n = std::to_string(i);
        const std::string name = "FIRST" + n + "::LATER" + n + "::EARLIER" + n;
        EXPECT_EQ(split.apply(name), one.apply(name));
        // Pins the actual text, since the comparison above would also pass if both tables replaced
        // nothing.
        EXPECT_EQ(split.apply(name), "a" + n + "::LATER" + n + "::EARLIER" + n);
    }
}
