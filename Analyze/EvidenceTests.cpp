// The evidence of each dependency, end to end: the line of every use and the
// include through which the target is seen, as the text report writes them.
#include "Analyze/AnalyzeProgram.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// The text report's dependency lines ("    b.h: B (a.h:3) via a.h:1"),
// joined by "; ", with the tree's folder left out of every path.
std::string evidenceOf(const TestFolder& tree, const std::vector<std::string>& options = {})
{
    // The run's own options come before --deps, the root and the patterns, so a test can add "-j",
    // "8" without touching the rest.
    std::vector<std::string> words = options;
    words.insert(words.end(), {"--deps", tree.path(), "*.h", "*.cpp"});
    std::ostringstream out, err;
    // A failed run marks the calling test as failed with the program's error text, but the helper
    // goes on and returns what it can read.
    EXPECT_EQ(Analyze::runAnalyze(words, out, err, false), 0) << err.str();
    // Joining a one-letter name and cutting that letter off leaves the folder with the separator
    // the system uses, so erasing this prefix turns a full path into a bare "u.cpp".
    std::string prefix = tree / "x";
    prefix.pop_back();
    std::string result;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 is a prefix test. Lines that are not indented by four blanks, and
        // indented ones without a " via ", are not evidence and are skipped.
        if (line.rfind("    ", 0) != 0 || line.find(" via ") == std::string::npos)
            continue;
        // One line names several paths (target, user, include, chain), so the prefix is erased
        // until none is left. The loop ends because each pass shortens the line.
        for (std::size_t at; (at = line.find(prefix)) != std::string::npos;)
            line.erase(at, prefix.size());
        // This comes after the erasing, since the prefix still has the system's own separators and
        // would no longer match a converted line.
        for (char& c : line)
            if (c == '\\')
                c = '/';
        result += (result.empty() ? "" : "; ") + line.substr(4);
    }
    return result;
}

// Files are pairs of a path below the tree and its text; expected is the complete result of
// evidenceOf(), not a part of it.
struct Row {
    const char* name;
    Files files;
    const char* expected;
};

TEST(Evidence, UseLinesAndIncludesAreThoseOfTheFile)
{
    const Row rows[] = {
        {"a direct include; several uses on a line and across lines; a dead branch keeps the lines",
         {{"a.h", "struct A {};\n"},
          {"u.cpp", "#include \"a.h\"\n#if 0\nA dead;\n#endif\nA one;\nA two; A three;\n"}},
         "a.h: A (u.cpp:5, 6) via u.cpp:1"},
        {"a tie of two-step chains goes to the earlier include line, not the earlier path",
         {{"b.h", "namespace ns { struct B {}; }\n"}, {"m1.h", "#include \"b.h\"\n"}, {"m2.h", "#include \"b.h\"\n"},
          {"u.cpp", "// first\n#include \"m2.h\"\n#include \"m1.h\"\nns::B b;\n"}},
         "b.h: ns::B (u.cpp:4) via u.cpp:2 (u.cpp -> m2.h -> b.h)"},
        {"the shortest chain wins over an earlier, longer one",
         {{"b.h", "struct B {};\n"}, {"far.h", "#include \"mid.h\"\n"}, {"mid.h", "#include \"b.h\"\n"},
          {"near.h", "#include \"b.h\"\n"}, {"u.cpp", "#include \"far.h\"\n#include \"near.h\"\nB b;\n"}},
         "b.h: B (u.cpp:3) via u.cpp:2 (u.cpp -> near.h -> b.h)"},
        {"along the chain, the earlier include of each file",
         {{"b.h", "struct B {};\n"}, {"m.h", "\n#include \"z.h\"\n#include \"y.h\"\n"},
          {"y.h", "#include \"b.h\"\n"}, {"z.h", "#include \"b.h\"\n"}, {"u.cpp", "#include \"m.h\"\nB b;\n"}},
         "b.h: B (u.cpp:2) via u.cpp:1 (u.cpp -> m.h -> z.h -> b.h)"},
        {"a use that a macro writes is on the line of the invocation",
         {{"t.h", "struct T {};\n"}, {"make.h", "#include \"t.h\"\n#define MAKE_T(n) T n\n"},
          {"u.cpp", "#include \"make.h\"\n\nMAKE_T(\n  x);\n"}},
         "t.h: T (u.cpp:3) via u.cpp:1 (u.cpp -> make.h -> t.h)"},
        {"a header that relies on its includer has no include",
         {{"a.h", "struct A {};\n"}, {"part.h", "\nA fromIncluder;\n"}, {"all.h", "#include \"a.h\"\n#include \"part.h\"\n"}},
         "a.h: A (part.h:2) via its includer"},
        {"a target that only declares the type",
         {{"fwd.h", "namespace ns { class D; }\n"}, {"u.cpp", "#include \"fwd.h\"\n\nns::D* p;\n"}},
         "fwd.h: ns::D (u.cpp:3) via u.cpp:1"},
        {"each part of a qualified name across a line break on its own line",
         {{"o.h", "namespace ns { struct Outer { struct Inner {}; }; }\n"},
          {"u.cpp", "#include \"o.h\"\nns::Outer\n  ::\n  Inner i;\n"}},
         "o.h: ns::Outer (u.cpp:2), ns::Outer::Inner (u.cpp:4) via u.cpp:1"},
        {"a use of a template that the file specialises, and the specialisation's head",
         {{"h.h", "template <class T> struct Hash {};\n"},
          {"u.h", "#include \"h.h\"\ntemplate <> struct Hash<int> {};\nHash<char> h;\n"}},
         "h.h: Hash (u.h:2, 3) via u.h:1"},
    };
    // A fresh tree for each row keeps the headers of one row from being found by the next, as many
    // rows reuse names such as b.h and u.cpp.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestFolder tree;
        for (const auto& [path, text] : row.files)
            tree.write(path, text);
        // Equality also proves that no other edge has evidence: m1.h and m2.h include b.h without
        // using B, so they must add nothing.
        EXPECT_EQ(evidenceOf(tree), row.expected);
    }
}

TEST(Evidence, IsTheSameWithOneWorkerAndWithEight)
{
    TestFolder tree;
    tree.write("b.h", "struct B {};\n");
    for (int i = 0; i < 24; ++i) {
        const std::string name = "m" + std::to_string(i) + ".h";
        tree.write(name, "#include \"" + (i == 0 ? std::string("b.h") : "m" + std::to_string(i - 1) + ".h") +
                             "\"\nB b" + std::to_string(i) + ";\n\nB c" + std::to_string(i) + ";\n");
        tree.write("u" + std::to_string(i) + ".cpp", "#include \"m" + std::to_string(23 - i) + ".h\"\n#include \"b.h\"\nB u;\n");
    }
    const std::string one = evidenceOf(tree, {"-j", "1"});
    EXPECT_NE(one.find("b.h: B (m3.h:2, 4) via m3.h:1 (m3.h -> m2.h -> m1.h -> m0.h -> b.h)"), std::string::npos)
        << one;
    EXPECT_NE(one.find("b.h: B (u0.cpp:3) via u0.cpp:2"), std::string::npos) << one;
    // Thread timing differs between runs, so the result with eight workers is compared several
    // times with that of one.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(evidenceOf(tree, {"-j", "8"}), one);
}

} // namespace
