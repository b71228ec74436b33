// Trees built to make the analysis explode (macros that multiply, files that
// all include each other) run through the built orrisgate-analyze: each must
// end well within a watchdog's bound, analyse the rest of its files, and say
// on standard error which macro was cut. The report must not depend on the
// number of workers.
#include "Analyze/AnalyzeProgram.h"
#include "TestSupport/RunProgram.h"
#include "TestSupport/TestFolder.h"
#include "TestSupport/WatchedRun.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Generous enough for the sanitizer builds; a normal build needs well under
// a second for every row.
constexpr std::chrono::seconds watchdogBound(60);

// The executable's run with `arguments`; one that outlives watchdogBound is
// killed and comes back as timed out.
WatchedResult runBounded(const std::vector<std::string>& arguments)
{
    WatchedRun run;
    run.arguments = arguments;
    run.deadline = watchdogBound;
    return runWatched(ORRISGATE_ANALYZE_EXE, run);
}

// A run that must end well: in time, by exiting with status 0.
void expectExitedWithZero(const WatchedResult& r)
{
    EXPECT_EQ(r.ending, RunEnding::Exited) << r.notRunWhy << r.err;
    EXPECT_EQ(r.status, 0);
}

// What the program writes on standard error for the same command line (the
// executable's main hands runAnalyze the process's standard error). A hang
// cannot be failed and then waited for, so it ends the test process at once,
// naming what hung.
std::string standardErrorOf(const std::string& what, const std::vector<std::string>& arguments)
{
    const Watchdog watchdog(what, watchdogBound);
    std::ostringstream out, err;
    Analyze::runAnalyze(arguments, out, err, false);
    return err.str();
}

std::string jsonPath(const std::string& path)
{
    std::string escaped;
    for (char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

std::size_t linesIn(const std::string& text)
{
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// `count` object-like macros E0 ... E<count-1>, each expanding to eight
// copies of the next, the last to `last`; then a definition after the
// first macro's use, and a file that uses it.
void writeMultiplyingMacros(const TestFolder& tree, int count, const std::string& last)
{
    std::string text;
    for (int i = 0; i + 1 < count; ++i) {
        text += "#define E" + std::to_string(i);
        for (int copy = 0; copy < 8; ++copy)
            text += " E" + std::to_string(i + 1);
        text += "\n";
    }
    text += "#define E" + std::to_string(count - 1) + " " + last + "\n";
    tree.write("m.h", text + "E0\nstruct After {};\n");
    tree.write("use.cpp", "#include \"m.h\"\nAfter after;\n");
}

// `count` files, each including every other one, each type using the next file's.
void writeMutualIncludes(const TestFolder& tree, int count)
{
    for (int i = 0; i < count; ++i) {
        std::string text;
        for (int other = 0; other < count; ++other)
            if (other != i)
                text += "#include \"f" + std::to_string(other) + ".h\"\n";
        text += "struct T" + std::to_string(i) + " { T" + std::to_string((i + 1) % count) + "* next; };\n";
        tree.write("f" + std::to_string(i) + ".h", text);
    }
}

std::string cutWarning(const TestFolder& tree, const std::string& macro)
{
    return "orrisgate-analyze: " + (tree / "m.h") + ": macro " + macro +
           " expands past the limit of 4096 tokens; its expansion is cut there\n";
}

} // namespace

TEST(HostileBounds, MultiplyingMacrosAreCutAndTheRestIsAnalysed)
{
    struct Row {
        const char* name;
        int macros;
        const char* last;        // what the last macro expands to
        const char* lastUncut;   // a macro whose expansion stays within the limit
        const char* pass;
        const char* expectedOut; // in the JSON report; {FILE} is m.h, {USE} use.cpp
    };
    const Row rows[] = {
        {"12 macros of 8 words", 12, "x", "E11", "--types",
         "{\"name\": \"After\", \"qualified\": \"After\", \"kind\": \"struct\", \"file\": \"{FILE}\", \"line\": 14}"},
        {"12 macros of 8 words", 12, "x", "E11", "--deps",
         "{\"from\": \"{USE}\", \"to\": \"{FILE}\", \"types\": [\"After\"], \"uses\": [{\"type\": \"After\", \"lines\": [2]}]"},
        {"9 macros closing braces", 9, "}", "E8", "--types",
         "{\"name\": \"After\", \"qualified\": \"After\", \"kind\": \"struct\", \"file\": \"{FILE}\", \"line\": 11}"},
        {"9 macros closing braces", 9, "}", "E8", "--deps",
         "{\"from\": \"{USE}\", \"to\": \"{FILE}\", \"types\": [\"After\"], \"uses\": [{\"type\": \"After\", \"lines\": [2]}]"},
        {"12 macros opening namespaces", 12, "namespace n {", "E11", "--types",
         "{\"name\": \"After\", \"qualified\": \"n::n::"},
    };
    for (const Row& row : rows) {
        const std::string what = std::string(row.name) + " " + row.pass;
        SCOPED_TRACE(what);
        TestFolder tree;
        writeMultiplyingMacros(tree, row.macros, row.last);

        const WatchedResult r = runBounded({row.pass, "--format", "json", tree.path(), "*"});
        expectExitedWithZero(r);
        std::string expected = row.expectedOut;
        for (const auto& [mark, file] : {std::make_pair(std::string("{FILE}"), tree / "m.h"),
                                         std::make_pair(std::string("{USE}"), tree / "use.cpp")})
            if (const auto at = expected.find(mark); at != std::string::npos)
                expected.replace(at, mark.size(), jsonPath(file));
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;

        const std::string err = standardErrorOf(what, {row.pass, "--format", "json", tree.path(), "*"});
        EXPECT_NE(err.find(cutWarning(tree, "E0")), std::string::npos) << err;
        EXPECT_EQ(err.find("macro " + std::string(row.lastUncut) + " "), std::string::npos) << err;
        // Each cut macro is named once, even with --deps walking the files again.
        EXPECT_EQ(err.find(cutWarning(tree, "E0")), err.rfind(cutWarning(tree, "E0"))) << err;
    }
}

TEST(HostileBounds, AMacroWritingHundredsOfTypesIsCutAtItsUse)
{
    // M0 writes 400 type names through two macros of 200 each.
    TestFolder tree;
    std::string types = "namespace ns {\n", first = "#define A", second = "#define B";
    for (int i = 0; i < 400; ++i) {
        types += "struct T" + std::to_string(i) + " {};\n";
        (i < 200 ? first : second) += " ns::T" + std::to_string(i);
    }
    tree.write("t.h", types + "}\n");
    // Under a condition that the tree cannot decide, M0 is not expanded
    // before the analysis: the names its definitions write are read instead.
    tree.write("m.h", first + "\n" + second + "\n#if __has_include(<not-in-the-tree.h>)\n#define M0 A B\n#endif\n");
    std::string uses = "#include \"m.h\"\n#include \"t.h\"\n";
    for (int i = 0; i < 2000; ++i)
        uses += "void f" + std::to_string(i) + "() { M0; }\n";
    tree.write("u.cpp", uses);

    const std::string what = "a macro writing 400 names";
    const WatchedResult r = runBounded({"--deps", "--format", "json", tree.path(), "*"});
    expectExitedWithZero(r);
    // The names written before the cut are uses; those after it are not.
    const std::string edge = "{\"from\": \"" + jsonPath(tree / "u.cpp") + "\", \"to\": \"" + jsonPath(tree / "t.h");
    EXPECT_EQ(r.out.rfind(edge, 0), 0u) << r.out.substr(0, 300);
    EXPECT_NE(r.out.find("\"ns::T0\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"ns::T399\""), std::string::npos);
    const std::string err = standardErrorOf(what, {"--deps", tree.path(), "*"});
    EXPECT_EQ(err, "orrisgate-analyze: " + (tree / "m.h") +
                       ": macro M0 expands past the limit of 256 tokens; its expansion is cut there\n");
}

TEST(HostileBounds, FilesThatAllIncludeEachOther)
{
    const int count = 300;
    TestFolder tree;
    writeMutualIncludes(tree, count);
    const WatchedResult r = runBounded({"--deps", "--format", "json", "-j", "4", tree.path(), "*.h"});
    expectExitedWithZero(r);
    // One edge per file (to the next one's type), the one cycle of all of
    // them, a level per file, the one edge that breaks the ring, the figures.
    EXPECT_EQ(linesIn(r.out), 2 * std::size_t(count) + 3) << r.out.substr(0, 2000);
    std::size_t cuts = 0;
    for (std::size_t at = r.out.find("{\"cut\": "); at != std::string::npos; at = r.out.find("{\"cut\": ", at + 1))
        ++cuts;
    EXPECT_EQ(cuts, 1u);
    EXPECT_NE(r.out.find(asReceived("{\"from\": \"" + jsonPath(tree / "f0.h") + "\", \"to\": \"" +
                                    jsonPath(tree / "f1.h") + "\", \"types\": [\"T1\"], \"uses\": [{\"type\": \"T1\", \"lines\": [" +
                                    std::to_string(count) + "]}], \"via\": {\"line\": 1, \"chain\": [\"" +
                                    jsonPath(tree / "f0.h") + "\", \"" + jsonPath(tree / "f1.h") + "\"]}}\n")),
              std::string::npos)
        << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find("{\"cycle\": [\"" + jsonPath(tree / "f0.h") + "\", \"" + jsonPath(tree / "f1.h")),
              std::string::npos);
}

TEST(HostileBounds, ReportsAreTheSameWithOneWorkerAndWithSixtyFour)
{
    // Three rings of includes, joined by includes between them, types used
    // along and across the rings, a namespace macro and a multiplying one.
    TestFolder tree;
    tree.write("ns.h", "#define LIB_BEGIN namespace lib {\n#define LIB_END }\n"
                       "#define M0 M1 M1 M1 M1 M1 M1 M1 M1\n#define M1 M2 M2 M2 M2 M2 M2 M2 M2\n"
                       "#define M2 M3 M3 M3 M3 M3 M3 M3 M3\n#define M3 M4 M4 M4 M4 M4 M4 M4 M4\n"
                       "#define M4 M5 M5 M5 M5 M5 M5 M5 M5\n#define M5 }\n");
    const int rings = 3, perRing = 8;
    for (int ring = 0; ring < rings; ++ring)
        for (int i = 0; i < perRing; ++i) {
            const auto name = [](int r, int n) { return "r" + std::to_string(r) + "_" + std::to_string(n); };
            const int next = (i + 1) % perRing;
            const int across = (ring + 1) % rings;
            tree.write("ring" + std::to_string(ring) + "/" + name(ring, i) + ".h",
                       "#include \"../ns.h\"\n#include \"" + name(ring, next) + ".h\"\n"
                       "#include \"../ring" + std::to_string(across) + "/" + name(across, i) + ".h\"\n"
                       "LIB_BEGIN\nstruct " + name(ring, i) + " { " + name(ring, next) + "* n; lib::" +
                           name(across, i) + "* a; };\nLIB_END\n");
        }
    tree.write("main.cpp", "#include \"ring0/r0_0.h\"\nM0\nlib::r0_0 first;\nlib::r2_7 last;\n");

    const std::vector<std::vector<std::string>> reports = {
        {"--deps", "--format", "json"}, {"--deps", "--format", "dot"}, {"--types", "--format", "json"}};
    for (const std::vector<std::string>& report : reports) {
        SCOPED_TRACE(report[0] + " " + report[2]);
        const auto withJobs = [&](const char* jobs) {
            std::vector<std::string> arguments = report;
            arguments.insert(arguments.end(), {"-j", jobs, tree.path(), "*.h", "*.cpp"});
            return arguments;
        };
        const WatchedResult one = runBounded(withJobs("1"));
        const WatchedResult many = runBounded(withJobs("64"));
        expectExitedWithZero(one);
        expectExitedWithZero(many);
        EXPECT_GE(linesIn(one.out), std::size_t(rings * perRing));
        EXPECT_EQ(one.out, many.out);
    }
    const std::vector<std::string> deps = {"-j", "1", "--deps", "--format", "json", tree.path(), "*.h", "*.cpp"};
    std::vector<std::string> deps64 = deps;
    deps64[1] = "64";
    const std::string err = standardErrorOf("warnings with -j 1", deps);
    EXPECT_NE(err.find(": macro M0 expands past the limit"), std::string::npos) << err;
    EXPECT_EQ(standardErrorOf("warnings with -j 64", deps64), err);
}
