/*
 * Tests the JSON reader, the splitting and reading of compile commands, and the search for
 * included files on disk. The first three tests work on text alone, while the last two build a
 * small folder tree and compare the full paths found. Tables of rows hold the similar cases, and
 * SCOPED_TRACE names the row that failed.
 */
#include "FileSystem/Path.h"
#include "IncludeSearch/CompileCommands.h"
#include "IncludeSearch/DiskIncludeSearch.h"
#include "IncludeSearch/JsonValue.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace IncludeSearch;

// One document covers escapes, a surrogate pair, numbers and the three literal words. The ASSERT
// checks end the test before a missing item or member is used.
TEST(Json, ValuesAndErrors)
{
    const JsonParse good = parseJson(R"( [ {"a": "x\"\\\/\u00e9\ud83d\ude00", "b": [1, -2.5e1, true, false, null]} ] )");
    ASSERT_EQ(good.error, "");
    ASSERT_EQ(good.value.items.size(), 1u);
    const JsonValue& object = good.value.items[0];
    ASSERT_NE(object.member("a"), nullptr);
    EXPECT_EQ(object.member("a")->string, "x\"\\/\xC3\xA9\xF0\x9F\x98\x80");
    const JsonValue* b = object.member("b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->items.size(), 5u);
    EXPECT_EQ(b->items[1].number, -25.0);
    EXPECT_TRUE(b->items[2].boolean);
    EXPECT_EQ(b->items[4].kind, JsonValue::Kind::Null);
    EXPECT_EQ(object.member("c"), nullptr);

    // The texts fail for different reasons: nothing to read, an open list, a comma before the
    // bracket, a missing colon, an open string, text after the value, a cut word, an unknown
    // escape and a raw line break in a string.
    for (const char* bad : {"", "[", "[1,]", "{\"a\" 1}", "\"abc", "[1] 2", "nul", "\"\\q\"", "\"a\nb\""}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(parseJson(bad).error, "");
    }
    // Nesting is bounded, not recursed into without end.
    EXPECT_NE(parseJson(std::string(100000, '[')).error, "");
}

TEST(CompileCommands, SplitsCommandsAsAShellDoes)
{
    using Words = std::vector<std::string>;
    struct Row {
        const char* command;
        Words words;
    };
    // The rows cover blanks at both ends, quotes that open in the middle of a word, escaped quotes
    // and blanks, and two quoted pieces that touch and so form one word.
    const Row rows[] = {
        {"c++ -c a.cpp", {"c++", "-c", "a.cpp"}},
        {"  c++\t-DX='a b'  ", {"c++", "-DX=a b"}},
        {R"(c++ -DS="\"q\"" -DT=a\ b)", {"c++", "-DS=\"q\"", "-DT=a b"}},
        {R"(c++ "-Ia b"'c')", {"c++", "-Ia bc"}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(splitCommand(row.command), row.words);
    }
}

// The four entries differ in how they give their flags: one string with joined and separate
// values, a list of words, a slash word for a compiler without slash flags, and slash flags for
// cl.exe.
TEST(CompileCommands, ReadsTheFlagsThatChangeThePreprocessor)
{
    const CompileCommandsRead read = readCompileCommands(R"([
      {"directory": "/p/build", "file": "../src/a.cpp",
       "command": "g++ -I../inc -isystem /sys -DONE -D TWO=2 -UTHREE -std=gnu++20 -O2 -o a.o -c ../src/a.cpp"},
      {"directory": "/p", "file": "/p/b.cpp", "arguments": ["c++", "-I", "x", "-iquote", "q", "-std=c++14", "b.cpp"]},
      {"directory": "/p", "file": "c.cpp", "command": "cc /Dnot-a-flag.c c.cpp"},
      {"directory": "/p", "file": "d.cpp", "command": "cl.exe /Iwin /DW=1 /std:c++17 d.cpp"}
    ])");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.units.size(), 4u);
    // The expected paths go through the same call as the code under test, so both sides have the
    // form the platform gives them.
    const auto full = [](const char* path) { return FileSystem::Path::getFullFileSpec(path); };
    const CompileUnit& a = read.units[0];
    EXPECT_EQ(a.file, full("/p/src/a.cpp"));
    EXPECT_EQ(a.includeDirs, (std::vector<std::string>{full("/p/inc"), full("/sys")}));
    // The order matters as well as the number, since a later definition or undefinition can change
    // an earlier one.
    ASSERT_EQ(a.macros.size(), 3u);
    EXPECT_TRUE(a.macros[0].define);
    EXPECT_EQ(a.macros[0].name, "ONE");
    EXPECT_EQ(a.macros[0].value, "1");
    EXPECT_EQ(a.macros[1].name, "TWO");
    EXPECT_EQ(a.macros[1].value, "2");
    EXPECT_FALSE(a.macros[2].define);
    EXPECT_EQ(a.macros[2].name, "THREE");
    EXPECT_EQ(a.standard, 20);
    // Folders from -I and -iquote land in the same list, in the order of the command.
    EXPECT_EQ(read.units[1].includeDirs, (std::vector<std::string>{full("/p/x"), full("/p/q")}));
    EXPECT_EQ(read.units[1].standard, 14);
    // Without a compiler that takes '/' flags, a word starting with '/' is a path.
    EXPECT_TRUE(read.units[2].macros.empty());
    EXPECT_EQ(read.units[2].standard, 0);
    EXPECT_EQ(read.units[3].includeDirs, (std::vector<std::string>{full("/p/win")}));
    ASSERT_EQ(read.units[3].macros.size(), 1u);
    EXPECT_EQ(read.units[3].macros[0].value, "1");
    EXPECT_EQ(read.units[3].standard, 17);

    // In turn: no list at the top, an entry that is no object, an entry without a file, a file
    // that is no string, and text that is not JSON.
    for (const char* bad : {"{}", "[1]", "[{\"directory\": \"/p\"}]", "[{\"file\": 3}]", "not json"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(readCompileCommands(bad).error, "");
    }
}

// The name same.h exists in three places, so the path returned shows which folder was tried first.
TEST(DiskIncludeSearch, FindsTheFirstCandidateInTheCompilersOrder)
{
    TestFolder tree;
    tree.write("src/a.h");
    tree.write("src/same.h");
    tree.write("same.h");
    tree.write("inc/same.h");
    tree.write("inc/only.h");
    tree.write("inc/sub/deep.h");
    tree.makeDirectory("inc/folder.h");
    const std::string includer = tree / "src/a.h";
    // The includer is also given as an analysed file, so the row ../src/a.h, which folds to that
    // path, is answered without asking the disk.
    const DiskIncludeSearch search(IncludeFolders(tree.path(), {tree / "inc"}), {includer});
    struct Row {
        const char* name;
        bool angled;
        std::string expected; // empty: not found
    };
    const Row rows[] = {
        {"same.h", false, tree / "src/same.h"},  // beside the includer first
        {"same.h", true, tree / "inc/same.h"},   // angled: the include folders before the root
        {"only.h", false, tree / "inc/only.h"},
        {"sub/deep.h", true, tree / "inc/sub/deep.h"},
        {"../src/a.h", true, tree / "src/a.h"},  // ".." folded
        {"folder.h", true, ""},                   // a folder is no header
        {"missing.h", false, ""},
        {"", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto found = search.find(includer, row.name, row.angled);
        // A missing answer becomes an empty string, which is how the rows spell not found.
        EXPECT_EQ(found.value_or(""), row.expected);
    }
}

TEST(DiskIncludeSearch, IncludeNextGoesOnAfterTheIncludersFolder)
{
    TestFolder tree;
    tree.write("wrap/stdlib.h");
    tree.write("sys/stdlib.h");
    tree.write("sys/only.h");
    // Here the root is the src folder, and the tree itself is the second include folder. After
    // wrap the search tries the tree, which has no stdlib.h directly in it, and then sys.
    const DiskIncludeSearch search(IncludeFolders(tree / "src", {tree / "wrap", tree.path(), tree / "sys"}), {});
    // Found in "wrap": the next is in "sys", though the root holds "wrap/stdlib.h" too.
    EXPECT_EQ(search.findNext(tree / "wrap/stdlib.h", "stdlib.h").value_or(""), tree / "sys/stdlib.h");
    // sys is the last folder, so only the root is left, and it holds no stdlib.h.
    EXPECT_EQ(search.findNext(tree / "sys/stdlib.h", "stdlib.h").value_or(""), "");
    // An includer found in no folder searches them all.
    EXPECT_EQ(search.findNext(tree / "elsewhere.h", "only.h").value_or(""), tree / "sys/only.h");
}

} // namespace
