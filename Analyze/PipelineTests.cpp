// The whole program in this process, on small fixture trees: both passes on
// their pool, the merge, the reports and the exit statuses.
#include "Analyze/DependencyPass.h"
#include "Analyze/InProcessRun.h"
#include "Analyze/UnreadableFile.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <string>
#include <vector>

namespace {

using Outcome = Analyze::InProcessRun;

Outcome analyze(const std::vector<std::string>& arguments, bool errIsTerminal = false)
{
    return Analyze::runInProcess(arguments, errIsTerminal);
}

std::string typeLine(const std::string& name, const std::string& qualified, const std::string& kind,
                     const std::string& file, int line)
{
    return "{\"name\": \"" + name + "\", \"qualified\": \"" + qualified + "\", \"kind\": \"" + kind +
           "\", \"file\": \"" + file + "\", \"line\": " + std::to_string(line) + "}\n";
}

// JSON's view of a path: the backslashes of Windows paths escaped.
std::string jsonPath(const std::string& path)
{
    std::string escaped;
    for (char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

class TypeTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.write("a.h", "namespace ns {\nclass Outer {\n    struct Inner {};\n};\n}\n");
        tree.write("sub/b.h", "// class InComment {};\ntypedef int Id;\nenum class Colour { red };\n");
        tree.write("notes.txt", "class NotAnalysed {};\n");
    }
    std::string expectedJson() const
    {
        return typeLine("Colour", "Colour", "enum", jsonPath(tree / "sub/b.h"), 3) +
               typeLine("Id", "Id", "typedef", jsonPath(tree / "sub/b.h"), 2) +
               typeLine("Outer", "ns::Outer", "class", jsonPath(tree / "a.h"), 2) +
               typeLine("Inner", "ns::Outer::Inner", "struct", jsonPath(tree / "a.h"), 3);
    }
    TestFolder tree;
};

TEST_F(TypeTree, JsonListsEveryTypeOfTheMatchingFilesSorted)
{
    const Outcome run = analyze({"--format", "json", tree.path(), "*.h"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expectedJson());
    EXPECT_EQ(run.err, "");
}

TEST_F(TypeTree, TheReportIsTheSameForAnyNumberOfJobs)
{
    for (const char* jobs : {"1", "2", "16"}) {
        SCOPED_TRACE(jobs);
        const Outcome run = analyze({"--jobs", jobs, "--format", "json", tree.path(), "*.h"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expectedJson());
    }
}

TEST_F(TypeTree, AFileThatTwoPatternsMatchIsAnalysedOnce)
{
    const Outcome run = analyze({"--format", "json", tree.path(), "*.h", "a.*"});
    EXPECT_EQ(run.out, expectedJson());
}

TEST_F(TypeTree, WithoutAPatternEveryFileIsAnalysed)
{
    const Outcome run = analyze({"--format", "json", tree.path()});
    EXPECT_NE(run.out.find("\"NotAnalysed\""), std::string::npos) << run.out;
}

TEST_F(TypeTree, TextEndsWithTheSummaryAndShowsNoProgressOffATerminal)
{
    const Outcome run = analyze({tree.path(), "*.h"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("ns::Outer::Inner  struct   " + (tree / "a.h") + ":3\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n2 files analysed, 4 types found, "), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST_F(TypeTree, OnATerminalTheCounterIsClearedBeforeTheReport)
{
    const Outcome run = analyze({tree.path(), "*.h"}, true);
    EXPECT_NE(run.err.find("walking, types: 2 / 2 files"), std::string::npos) << run.err;
    // What is left on the line is blanks: the counter was erased.
    EXPECT_EQ(run.err.substr(run.err.rfind('\r') + 1), "");
    EXPECT_EQ(run.err.find('\n'), std::string::npos);
}

TEST_F(TypeTree, AnUnreadableFileIsNamedTheOthersAreAnalysedAndTheStatusIsOne)
{
    const std::string locked = tree / "locked.h";
    UnreadableFile unreadable(locked);
    // One line a type (lib::Base, and per file lib::WideN and UserN); for
    // the dependencies one line an edge (each file on base.h), a node (the
    // 300 files, base.h and config.h) and the summary.
    const std::pair<const char*, long> reports[] = {{"--types", 1 + 300 * 2}, {"--deps", 300 + 302 + 1}};
    for (const auto& [report, lines] : reports) {
        SCOPED_TRACE(report);
        const Outcome run = analyze({report, "--format", "json", tree.path(), "*.h"});
        EXPECT_EQ(run.status, 1);
        // The reason is the system's own text, which differs between platforms.
        const std::string named = "orrisgate-analyze: cannot read " + locked + ": ";
        EXPECT_EQ(run.err.substr(0, named.size()), named);
        EXPECT_GT(run.err.size(), named.size() + 1);
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
        if (std::string(report) == "--types") {
            EXPECT_EQ(run.out, expectedJson());
        }
    }
}

TEST(AnalyzeProgram, ExitStatuses)
{
    TestFolder tree;
    tree.write("a.h", "struct A {};\n");
    struct Row {
        std::vector<std::string> arguments;
        int status;
        bool usageOnErr;
        std::string outPart;
    };
    const Row rows[] = {
        {{}, 2, true, ""},
        {{"--bogus", tree.path()}, 2, true, ""},
        {{"--jobs", "0", tree.path()}, 2, true, ""},
        {{"--format", "dot", tree.path()}, 2, true, ""},
        {{tree / "missing"}, 2, false, ""},
        {{tree / "a.h"}, 2, false, ""}, // a file is not a root
        {{"--help"}, 0, false, "Usage: orrisgate-analyze"},
        {{"--version"}, 0, false, "orrisgate-analyze "},
        {{tree.path()}, 0, false, "1 file analysed, 1 type found"},
        {{"--deps", tree.path()}, 0, false, "1 file analysed, 0 dependencies"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        const Outcome run = analyze(row.arguments);
        EXPECT_EQ(run.status, row.status);
        if (row.status == 2) {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.rfind("orrisgate-analyze: ", 0), 0u) << run.err;
            EXPECT_EQ(run.err.find("Usage: ") != std::string::npos, row.usageOnErr) << run.err;
        } else {
            EXPECT_NE(run.out.find(row.outPart), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "");
        }
    }
}

// a.h and b.h include each other and use each other's types; c.cpp uses a.h's. Uses in comments and
// strings, and a type of the same name in another namespace, do not count.
class DependencyTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.write("a.h", "#pragma once\n#include \"b.h\"\nstruct A { B* b; };\n");
        tree.write("b.h", "#pragma once\n#include \"a.h\"\nstruct A;\nstruct B { A* a; };\n");
        tree.write("c.cpp", "#include \"a.h\"\n// B\nconst char* s = \"B\";\nA make();\n");
        tree.write("other/d.h", "namespace other { struct C {}; }\n");
    }
    TestFolder tree;
};

TEST_F(DependencyTree, JsonGivesTheEdgesWithTheirTypesAndTheCycle)
{
    const Outcome run = analyze({"--deps", "--format", "json", tree.path(), "*.h", "*.cpp"});
    EXPECT_EQ(run.status, 0);
    const std::string a = jsonPath(tree / "a.h"), b = jsonPath(tree / "b.h"), c = jsonPath(tree / "c.cpp");
    const auto edge = [](const std::string& from, const std::string& to, const std::string& type, int line,
                         int via) {
        return "{\"from\": \"" + from + "\", \"to\": \"" + to + "\", \"types\": [\"" + type +
               "\"], \"uses\": [{\"type\": \"" + type + "\", \"lines\": [" + std::to_string(line) +
               "]}], \"via\": {\"line\": " + std::to_string(via) + ", \"chain\": [\"" + from + "\", \"" + to +
               "\"]}}\n";
    };
    const auto node = [](const std::string& file, int level) {
        return "{\"node\": \"" + file + "\", \"level\": " + std::to_string(level) + ", \"files\": [\"" + file +
               "\"]}\n";
    };
    const std::string d = jsonPath(tree / "other/d.h");
    // The two edges of the cycle weigh one use line each: the first is cut.
    std::string cut = edge(a, b, "B", 3, 2);
    cut.pop_back();
    EXPECT_EQ(run.out, edge(a, b, "B", 3, 2) + edge(b, a, "A", 4, 2) + edge(c, a, "A", 4, 1) +
                           "{\"cycle\": [\"" + a + "\", \"" + b + "\"]}\n" + node(a, 1) + node(b, 1) + node(c, 2) +
                           node(d, 1) + "{\"cut\": " + cut + ", \"cycle\": 1}\n" +
                           "{\"summary\": {\"nodes\": 4, \"edges\": 3, \"cycles\": 1, \"levels\": 2, \"ccd\": 8, "
                           "\"acd\": 2.00, \"nccd\": 1.00}}\n");
}

TEST_F(DependencyTree, DotNamesTheFilesRelativeToTheRoot)
{
    const Outcome run = analyze({"--deps", "--format", "dot", tree.path(), "*.h", "*.cpp"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("digraph dependencies {\n", 0), 0u) << run.out;
    // Nodes are numbered in the order of the sorted full paths: a.h, b.h, c.cpp, other/d.h.
    EXPECT_NE(run.out.find("        n0 [label=\"a.h\"];\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    n2 [label=\"c.cpp\"];\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    n3 [label=\"other/d.h\"];\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    n2 -> n0;\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    n0 -> n1 [color=red, style=dashed, label=\"cut\"];\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    n1 -> n0 [color=red];\n"), std::string::npos) << run.out;
}

TEST_F(DependencyTree, TimingsGoToStandardErrorOnly)
{
    const Outcome run = analyze({"--deps", "--timings", "--format", "json", tree.path(), "*.h"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("orrisgate-analyze: types pass: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("orrisgate-analyze: dependency pass: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("orrisgate-analyze: answers: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" s, report: "), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("pass"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("report: "), std::string::npos) << run.out;
}

} // namespace

// Enough files that the table is finished in parts and the memo is shared:
// every file includes two headers whose macros open a namespace and decide
// which of two types it defines; the report of both passes is the same
// byte for byte with one worker and with eight.
TEST(AnalyzeProgram, ManyFilesGiveTheSameReportsForOneJobAndEight)
{
    TestFolder tree;
    tree.write("inc/config.h", "#pragma once\n#define LIB_BEGIN namespace lib {\n#define LIB_END }\n#define WIDE 1\n");
    tree.write("inc/base.h", "#ifndef BASE_H\n#define BASE_H\n#include \"config.h\"\nLIB_BEGIN\nstruct Base {};\n"
                             "LIB_END\n#endif\n");
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        tree.write("src/f" + n + ".h", "#include \"base.h\"\n#if WIDE\nLIB_BEGIN\nstruct Wide" + n +
                                           " : Base {};\nLIB_END\n#else\nstruct Narrow" + n + " {};\n#endif\n"
                                           "struct User" + n + " { lib::Base* base; };\n");
    }
    const std::string inc = tree / "inc";
    // One line a type (lib::Base, and per file lib::WideN and UserN); for
    // the dependencies one line an edge (each file on base.h), a node (the
    // 300 files, base.h and config.h) and the summary.
    const std::pair<const char*, long> reports[] = {{"--types", 1 + 300 * 2}, {"--deps", 300 + 302 + 1}};
    for (const auto& [report, lines] : reports) {
        SCOPED_TRACE(report);
        const Outcome one = analyze({report, "--jobs", "1", "--format", "json", "-I", inc, tree.path(), "*.h"});
        const Outcome eight = analyze({report, "--jobs", "8", "--format", "json", "-I", inc, tree.path(), "*.h"});
        EXPECT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(eight.out, one.out);
        EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), lines) << one.out.substr(0, 2000);
        EXPECT_EQ(one.out.find("Narrow"), std::string::npos);
    }
}

// The pool's ParallelFor that builds the dependency analysis: every task runs
// once, whether the pool or the caller takes it, and a task's failure reaches
// the caller only after every task has ended.
TEST(ParallelOnPool, RunsEveryTaskOnceAndRethrowsAFailureAfterAll)
{
    ThreadPool pool(3);
    const Dependencies::ParallelFor parallel = Analyze::parallelOn(pool);
    std::vector<std::atomic<int>> runs(40);
    parallel(runs.size(), [&](std::size_t part) { runs[part].fetch_add(1); });
    for (const auto& count : runs)
        EXPECT_EQ(count.load(), 1);

    std::atomic<int> ended{0};
    EXPECT_THROW(parallel(runs.size(),
                          [&](std::size_t part) {
                              if (part == 7)
                                  throw std::runtime_error("part 7");
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                              ended.fetch_add(1);
                          }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), 39);
    parallel(0, [](std::size_t) { FAIL() << "no task to run"; });
}
