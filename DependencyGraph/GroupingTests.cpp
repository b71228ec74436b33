/*
 * Checks the grouping option's parser and the naming of nodes with tables of inputs and expected
 * results. Each row is run under a trace that shows its input, so a failure points to the row. The
 * naming table covers files inside and outside the root; rows that need Windows separators sit in
 * a table of their own, which runs only there.
 */
#include "DependencyGraph/Grouping.h"

#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

using DependencyGraph::Grouping;
using DependencyGraph::nodeName;
using DependencyGraph::parseGrouping;

TEST(Grouping, ParsesEachFormAndRejectsTheRest)
{
    struct Row {
        std::string value;
        bool valid;
        Grouping::Kind kind;
        std::size_t depth;
    };
    // The rejected rows leave `kind` and `depth` as fillers, since the loop reads them only for
    // valid ones. They try a depth of zero, a missing, signed, mixed or overlong number, a wrong
    // case, and a depth on a form that takes none.
    const Row rows[] = {
        {"file", true, Grouping::Kind::File, 0},
        {"folder", true, Grouping::Kind::Folder, 0},
        {"folder:1", true, Grouping::Kind::Folder, 1},
        {"folder:12", true, Grouping::Kind::Folder, 12},
        {"component", true, Grouping::Kind::Component, 0},
        {"folder:0", false, {}, 0},
        {"folder:", false, {}, 0},
        {"folder:-1", false, {}, 0},
        {"folder:2x", false, {}, 0},
        {"folder:99999999999999999999", false, {}, 0},
        {"Folder", false, {}, 0},
        {"file:1", false, {}, 0},
        {"", false, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        std::string error;
        const auto parsed = parseGrouping(row.value, error);
        // An ASSERT, because the lines below dereference the result; a mismatch ends the whole
        // test, not just this row.
        ASSERT_EQ(parsed.has_value(), row.valid);
        if (row.valid) {
            EXPECT_EQ(parsed->kind, row.kind);
            EXPECT_EQ(parsed->depth, row.depth);
            // A successful parse must leave the error text untouched.
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("\"" + row.value + "\""), std::string::npos) << error;
            // Both error messages mention this form, so the check holds for a bad depth and for an
            // unknown word alike.
            EXPECT_NE(error.find("folder:N"), std::string::npos) << error;
        }
    }
}

TEST(Grouping, NamesTheNodeOfAFile)
{
    const Grouping file{Grouping::Kind::File, 0};
    const Grouping folder{Grouping::Kind::Folder, 0};
    const Grouping folder1{Grouping::Kind::Folder, 1};
    const Grouping folder2{Grouping::Kind::Folder, 2};
    const Grouping component{Grouping::Kind::Component, 0};
    struct Row {
        std::string file;
        std::string root;
        Grouping grouping;
        std::string expected;
    };
    // Most rows reuse one path and vary the root's spelling or the grouping, so neighbouring rows
    // show the effect of a single change. "/rx/a.h" shares its first characters with the root "/r"
    // without being below it, and must keep its full path.
    const Row rows[] = {
        {"/r/src/ui/widget.h", "/r", file, "src/ui/widget.h"},
        {"/r/src/ui/widget.h", "/r/", file, "src/ui/widget.h"},
        {"/r/src/ui/widget.h", "/r", folder, "src/ui"},
        {"/r/src/ui/widget.h", "/r", folder1, "src"},
        {"/r/src/ui/widget.h", "/r", folder2, "src/ui"},
        {"/r/src/widget.h", "/r", folder2, "src"}, // fewer folders than the depth
        {"/r/main.cpp", "/r", folder, "."},
        {"/r/main.cpp", "/r", folder1, "."},
        {"/r/main.cpp", "/r", component, "main"},
        {"/r/src/ui/widget.h", "/r", component, "src/ui/widget"},
        {"/r/src/ui/widget.cpp", "/r", component, "src/ui/widget"},
        {"/r/src/ui/widget.inl", "/r", component, "src/ui/widget"},
        {"/r/gen/a.pb.h", "/r", component, "gen/a.pb"},
        {"/r/v1.2/Makefile", "/r", component, "v1.2/Makefile"}, // a dot in a folder is no extension
        {"/r/.clang-format", "/r", component, ".clang-format"},
        // Not below the root: the full path, with the same rules.
        {"/rx/a.h", "/r", file, "/rx/a.h"},
        {"/usr/include/sys/types.h", "/r", file, "/usr/include/sys/types.h"},
        {"/usr/include/sys/types.h", "/r", folder, "/usr/include/sys"},
        {"/usr/include/sys/types.h", "/r", folder1, "/usr"},
        {"/usr/include/sys/types.h", "/r", component, "/usr/include/sys/types"},
        {"/stdio.h", "/r", folder, "/"},
        // On POSIX a backslash is part of a name.
        {"/r/back\\slash.h", "/r", file, onWindows ? "back/slash.h" : "back\\slash.h"},
        {"/r/back\\slash.h", "/r", folder, onWindows ? "back" : "."},
    };
    // Windows separators and drives (a backslash separates only there).
    const Row windowsRows[] = {
        {"C:\\work\\src\\ui\\widget.h", "C:\\work", file, "src/ui/widget.h"},
        {"C:\\work\\src\\ui\\widget.h", "C:/work/", folder1, "src"},
        {"C:\\work\\main.cpp", "C:\\work", folder, "."},
        {"D:\\sdk\\inc\\w.h", "C:\\work", folder1, "D:/sdk"},
        {"D:\\sdk\\inc\\w.h", "C:\\work", component, "D:/sdk/inc/w"},
        {"C:/a.h", "C:/", file, "a.h"},
    };
    // Shared by both tables. EXPECT lets the remaining rows run after a failure.
    const auto check = [](const Row& row) {
        SCOPED_TRACE(row.file + " in " + row.root);
        EXPECT_EQ(nodeName(row.file, row.root, row.grouping), row.expected);
    };
    for (const Row& row : rows)
        check(row);
    // Elsewhere a backslash is not turned into "/", so "C:\work\main.cpp" would not count as below
    // "C:\work" and these expectations would not hold.
    if (onWindows)
        for (const Row& row : windowsRows)
            check(row);
}
