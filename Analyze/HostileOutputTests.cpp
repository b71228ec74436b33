// orrisgate-analyze where its output is hostile: a report that cannot be
// written, resource limits that stop threads or allocations, names that would
// drive the terminal that shows them, and names that dot could merge. The
// output states are set up for the real executable; the rest runs in this
// process. Every row is bounded by a watchdog.
#include "Analyze/AnalyzeProgram.h"
#include "Analyze/DependencyReport.h"
#include "DependencyGraph/AnswerDependencies.h"
#include "Analyze/UnreadableFile.h"
#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"
#include "TestSupport/WatchedRun.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Rows append the system's reason to this, so an expected message ends in the text for the error
// that the output state causes.
const std::string writeFailure = "orrisgate-analyze: cannot write the report: ";

// A tree whose text report and dependency report both have lines: b.h uses a.h's type.
class SmallTree {
public:
    SmallTree()
    {
        tree.write("a.h", "struct A {};\n");
        tree.write("b.h", "#include \"a.h\"\nstruct B { A a; };\n");
    }
    std::string path() const { return tree.path(); }
    std::string operator/(const std::string& name) const { return tree / name; }

private:
    TestFolder tree;
};

// One run of the executable and what must come of it. The name is more than a label: the first
// test looks in it for "unreadable" to decide on its setup.
struct ExecutableRow {
    const char* name;
    std::vector<std::string> arguments; // after the ROOT is put in
    ChildOutput output;
    int status;
    std::vector<std::string> errParts; // each must be on standard error; none: it must be empty
};

// The executable run with the row's arguments and standard output.
WatchedResult runRow(const ExecutableRow& row, std::size_t addressSpaceLimit)
{
    WatchedRun run;
    run.arguments = row.arguments;
    run.output = row.output;
    run.addressSpaceLimit = addressSpaceLimit;
    // Bounds every row, so that a program that hangs fails its row instead of stopping the tests.
    run.deadline = 60s;
    return runWatched(ORRISGATE_ANALYZE_EXE, run);
}

// Tells an exit of the program's own from an end by signal or deadline before it compares status
// and messages. These are EXPECT checks, so one run shows all that differs.
void expectRow(const ExecutableRow& row, const WatchedResult& r)
{
    EXPECT_EQ(r.ending, RunEnding::Exited) << r.notRunWhy << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, row.status) << r.err;
    // A row without parts demands silence even when its status is not 0: the pipe without reader
    // expects status 4 and no message.
    if (row.errParts.empty()) {
        EXPECT_EQ(r.err, "");
    }
    // Parts may stand anywhere and in any order, which leaves room for system texts that the row
    // does not spell out.
    for (const std::string& part : row.errParts)
        EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

TEST(HostileOutput, AReportThatCannotBeWrittenEndsWithStatusFour)
{
    SmallTree tree;
    TestFolder empty;
    // Only the path is fixed here, for the row's message; the file itself is made in the loop for
    // the one row that needs it.
    const std::string locked = tree / "locked.h";
    const ExecutableRow rows[] = {
        // The harness's own control: the same run with somewhere to write.
        {"text to the null device", {tree.path(), "*.h"}, ChildOutput::Discarded, 0, {}},
        {"text to a full device", {tree.path(), "*.h"}, ChildOutput::FullDevice, 4,
         {writeFailure + "No space left on device\n"}},
        {"dependencies as JSON to a full device", {"--deps", "--format", "json", tree.path(), "*.h"},
         ChildOutput::FullDevice, 4, {writeFailure + "No space left on device\n"}},
        {"help to a full device", {"--help"}, ChildOutput::FullDevice, 4,
         {writeFailure + "No space left on device\n"}},
        {"text to a closed standard output", {tree.path(), "*.h"}, ChildOutput::Closed, 4,
         {writeFailure + "Bad file descriptor\n"}},
        // Nothing to write, and still no place to write it.
        {"an empty JSON report to a closed standard output", {"--format", "json", empty.path()},
         ChildOutput::Closed, 4, {writeFailure + "Bad file descriptor\n"}},
        {"text to a pipe without reader, SIGPIPE ignored", {tree.path(), "*.h"}, ChildOutput::BrokenPipeIgnored,
         4, {}},
        {"an unreadable file and a full device: 4 wins over 1", {tree.path(), "*.h"}, ChildOutput::FullDevice, 4,
         {"orrisgate-analyze: cannot read " + locked + ": ", writeFailure + "No space left on device\n"}},
    };
    for (const ExecutableRow& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share the tree, so the file must not exist for the others: the control row, for
        // one, expects status 0 and an empty standard error. Renaming the row without this word
        // would leave the file out.
        const bool withUnreadable = std::string(row.name).find("unreadable") != std::string::npos;
        // Held for one pass of the loop, so it is there during the run and its owner is destroyed
        // before the next row.
        std::unique_ptr<UnreadableFile> unreadable;
        if (withUnreadable)
            unreadable = std::make_unique<UnreadableFile>(locked);
        const WatchedResult r = runRow(row, 0);
        // GTEST_SKIP returns from the test, so the first output state that the platform cannot set
        // up ends the remaining rows too.
        if (r.ending == RunEnding::Unsupported)
            GTEST_SKIP() << r.notRunWhy;
        expectRow(row, r);
    }
}

TEST(HostileOutput, ResourceLimitsEndWithAMessageNotAnAbort)
{
    // 1,024,000,000 bytes, a little under 1 GiB.
    constexpr std::size_t limit = 1000000 * 1024ul; // ulimit -v 1000000
    SmallTree tree;
    // Far more than the limit but within what the tokenizer takes, and no
    // disk: reading it runs out of memory on a worker.
    TestFolder big;
    big.write("huge.h", "struct Huge {};\n");
    // 3 GiB is 3,221,225,472 bytes, about three times the limit. The suffix matters: 3 << 30 does
    // not fit a 32-bit int.
    std::filesystem::resize_file(std::filesystem::u8path(big / "huge.h"), 3ull << 30);

    // A run that does almost nothing, to learn whether the program can start at all under the
    // limit. Without it a failed start would look like a failure of the rows below.
    const WatchedResult probe = runRow({"--version", {"--version"}, ChildOutput::Discarded, 0, {}}, limit);
    if (probe.ending == RunEnding::Unsupported)
        GTEST_SKIP() << probe.notRunWhy;
    if (probe.status != 0)
        GTEST_SKIP() << "the program cannot start under a 1 GB address space here (a sanitizer's shadow "
                        "memory needs more): "
                     << probe.err;

    // Two statuses are told apart: 2 when the workers cannot be started, 4 when the analysis began
    // and ran out of memory. The thread message counts one more than -j asks for, and its row
    // stops at the colon because the reason after it is the system's.
    const ExecutableRow rows[] = {
        {"1024 jobs in 1 GB", {"-j", "1024", tree.path(), "*.h"}, ChildOutput::Discarded, 2,
         {"orrisgate-analyze: cannot start 1025 worker threads: "}},
        {"a file larger than the memory left", {"-j", "2", big.path(), "*.h"}, ChildOutput::Discarded, 4,
         {"orrisgate-analyze: out of memory: the report is incomplete\n"}},
        {"the same in the dependency report", {"--deps", "-j", "2", big.path(), "*.h"}, ChildOutput::Discarded,
         4, {"orrisgate-analyze: out of memory: the report is incomplete\n"}},
    };
    for (const ExecutableRow& row : rows) {
        SCOPED_TRACE(row.name);
        expectRow(row, runRow(row, limit));
    }
}

struct Outcome {
    // No row expects -1, so a status that was never set cannot pass.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program's entry in this process with string streams for its two outputs. Since a string
// stream is no terminal, the caller states whether the output is to be treated as one.
Outcome analyze(const std::string& what, const std::vector<std::string>& arguments, bool outIsTerminal = false)
{
    // Declared first and so destroyed last: it watches until the run is over and both texts are
    // copied.
    const Watchdog watchdog(what, 60s);
    std::ostringstream out, err;
    Outcome run;
    run.status = Analyze::runAnalyze(arguments, out, err, false, outIsTerminal);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Whether `text` holds a byte that a terminal acts on: a C0 control other
// than the line end, DEL, or a C1 control (raw or encoded in UTF-8).
bool drivesATerminal(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte such as 0x9B would be negative and pass for a C0 control in
        // the comparison with 0x20.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A byte after 0xC2 is left to the test below, which has already judged the pair at its
        // first byte. The \xC3\xA9 of an accented e passes, since 0xA9 is not below 0xA0.
        if ((c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c < 0xA0 && (i == 0 || text[i - 1] != '\xC2')))
            return true;
        // UTF-8 writes U+0080 to U+009F as 0xC2 and a byte from 0x80 to 0x9F, so \xC2\x9B is
        // caught here at its first byte.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return true;
    }
    return false;
}

TEST(HostileOutput, NamesInMessagesCannotDriveATerminal)
{
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string errPart;
    };
    // Together the rows fix an escaping that can be read back: a backslash is doubled before an x,
    // before an escaped byte and before another backslash, and is otherwise left alone. So a\b
    // stays as it is, while a\\b becomes a\\\b, its first backslash doubled and its second not.
    // The literal with \x9B is split before 2J because a hex escape would take the 2 as a further
    // digit.
    const Row rows[] = {
        {"a ROOT that sets the window title", {"/nonexistent/\x1b]0;owned\x07"},
         "orrisgate-analyze: /nonexistent/\\x1b]0;owned\\x07: not a directory\n"},
        {"a format that clears the screen", {"--format", "\x1b[2J", "."}, "unknown format \"\\x1b[2J\""},
        {"a backslash before an x is doubled", {"/nonexistent/a\\x1b"}, "/nonexistent/a\\\\x1b: not a directory"},
        {"a backslash before an escape is doubled", {"/nonexistent/a\\\x1b"},
         "/nonexistent/a\\\\\\x1b: not a directory"},
        {"two backslashes: the first is doubled", {"/nonexistent/a\\\\b"}, "/nonexistent/a\\\\\\b: not a directory"},
        {"a backslash elsewhere is itself", {"/nonexistent/a\\b"}, "/nonexistent/a\\b: not a directory"},
        {"a C1 control and bytes that are not UTF-8", {"/nonexistent/\xC2\x9B" "2J\xFF\x9B"},
         "/nonexistent/\\xc2\\x9b2J\\xff\\x9b: not a directory"},
        {"UTF-8 text passes", {"/nonexistent/caf\xC3\xA9"}, "/nonexistent/caf\xC3\xA9: not a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome run = analyze(row.name, row.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(row.errPart), std::string::npos) << run.err;
        // Looks at the whole of standard error, not just the part that the row names.
        EXPECT_FALSE(drivesATerminal(run.err)) << run.err;
    }
}

TEST(HostileOutput, AnUnreadableFileIsNamedEscaped)
{
    if (onWindows)
        GTEST_SKIP() << "Windows file names cannot hold control characters";
    TestFolder tree;
    // Stays for both reports, as it is declared outside the loop.
    UnreadableFile unreadable(tree / "\x1b[2J.h");
    for (const char* report : {"--types", "--deps"}) {
        SCOPED_TRACE(report);
        const Outcome run = analyze(report, {report, tree.path(), "*.h"});
        EXPECT_EQ(run.status, 1);
        // The name escaped, then the system's reason.
        const std::string named = "orrisgate-analyze: cannot read " + (tree / "\\x1b[2J.h") + ": ";
        // Compared at position 0, so nothing may come before the message.
        EXPECT_EQ(run.err.compare(0, named.size(), named), 0) << run.err;
        // One line end means one message: the file is named once, whichever report is asked for.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(drivesATerminal(run.err)) << run.err;
    }
}

TEST(HostileOutput, TheTextReportEscapesNamesOnlyOnATerminal)
{
    if (onWindows)
        GTEST_SKIP() << "Windows file names cannot hold control characters";
    TestFolder tree;
    tree.write("e\x1b[2J.h", "struct E {};\n");
    // f.h sees e.h through m.h, so the include chain names it too.
    tree.write("m.h", "#include \"e\x1b[2J.h\"\n");
    tree.write("f.h", "#include \"m.h\"\nstruct F { E e; };\n");
    // Builds the expected line for one spelling of e.h's name, which occurs twice: at the front
    // and at the end of the include chain. With the folder T it reads "T/e...: E (T/f.h:2) via
    // T/f.h:1 (T/f.h -> T/m.h -> T/e...)".
    const auto dependency = [&tree](const std::string& e) {
        const std::string f = tree / "f.h";
        return "    " + (tree / e) + ": E (" + f + ":2) via " + f + ":1 (" + f + " -> " + (tree / "m.h") + " -> " +
               (tree / e) + ")\n";
    };
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        bool outIsTerminal;
        std::string outPart;
        // Rows that leave it out expect success; the two with rules state 3, the status for a
        // violated rule.
        int status = 0;
    };
    // The rules' violations name the same files, in the text report's style.
    TestFolder gate;
    // Kept in a folder of its own, so that the tree under test holds nothing but the three
    // headers.
    gate.write("rules.txt", "forbid: f.h -> e*\n");
    const std::vector<std::string> withRules = {"--deps", "--rules", gate / "rules.txt", tree.path()};
    const Row rows[] = {
        {"violations to a file: raw", withRules, false, "\n    f.h -> e\x1b[2J.h: E\n", 3},
        {"violations to a terminal: escaped", withRules, true, "\n    f.h -> e\\x1b[2J.h: E\n", 3},
        {"types to a file: raw", {tree.path()}, false, "e\x1b[2J.h:1\n"},
        {"types to a terminal: escaped", {tree.path()}, true, "e\\x1b[2J.h:1\n"},
        {"dependencies to a file: raw", {"--deps", tree.path()}, false, dependency("e\x1b[2J.h")},
        {"dependencies to a terminal: escaped", {"--deps", tree.path()}, true, dependency("e\\x1b[2J.h")},
        // JSON escapes control bytes its own way, wherever it goes.
        {"JSON to a terminal", {"--format", "json", tree.path()}, true, "e\\u001b[2J.h"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome run = analyze(row.name, row.arguments, row.outIsTerminal);
        EXPECT_EQ(run.status, row.status);
        EXPECT_NE(run.out.find(row.outPart), std::string::npos) << run.out;
        // Checks both directions at once: to a file the raw escape must come through unchanged,
        // and to a terminal, JSON included, no such byte may be left.
        EXPECT_EQ(drivesATerminal(run.out), !row.outIsTerminal) << run.out;
    }
}

// The node identifier ("n" and digits) at `at` in `line`, and `at` moved past
// it; empty when there is none.
std::string nodeIdAt(const std::string& line, std::size_t& at)
{
    // Also takes the npos that the caller's search gives for an empty or blank line, since npos is
    // never below the size.
    if (at >= line.size() || line[at] != 'n')
        return "";
    const std::size_t end = line.find_first_not_of("0123456789", at + 1);
    // An n without digits is no identifier, nor is one that runs to the very end of the line. For
    // "n12 -> n3;" from 0 the end is 3, the result "n12", and `at` becomes 3. On failure `at`
    // keeps its value.
    if (end == at + 1 || end == std::string::npos)
        return "";
    const std::string id = line.substr(at, end - at);
    at = end;
    return id;
}

TEST(HostileOutput, DotGivesEveryFileANodeOfItsOwn)
{
    struct Row {
        const char* name;
        std::string from, to; // names that the old labels wrote alike
    };
    const Row rows[] = {
        {"a line end and a blank", "/r/x\ny.h", "/r/x y.h"},
        {"two bytes that are not UTF-8", "/r/caf\xE9.h", "/r/caf\xE8.h"},
        {"a carriage return and a line end", "/r/x\ry.h", "/r/x\ny.h"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Watchdog watchdog(row.name, 60s);
        // The two files depend on each other, so a correct graph has two nodes and two opposite
        // edges. If the names were merged, one node with edges to itself would be left.
        DependencyGraph::FileGraph graph;
        Dependencies::FileDependencies from{row.from, {{row.to, {"T"}}}, {}};
        Dependencies::FileDependencies to{row.to, {{row.from, {"U"}}}, {}};
        graph.add(from);
        graph.add(to);
        std::ostringstream out;
        Analyze::writeDependenciesDot(out, DependencyGraph::answerDependencies(graph, "/r", {}));

        std::set<std::string> nodes;
        std::vector<std::pair<std::string, std::string>> edges;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            std::size_t at = line.find_first_not_of(' ');
            const std::string id = nodeIdAt(line, at);
            if (id.empty())
                continue;
            // nodeIdAt has moved `at` just past the identifier, so what follows there tells a
            // node's declaration from an edge.
            if (line.compare(at, 8, " [label=") == 0) {
                EXPECT_TRUE(nodes.insert(id).second) << "declared twice: " << line;
            } else if (line.compare(at, 4, " -> ") == 0) {
                at += 4;
                // An edge without a readable target gets an empty name, which is never among the
                // nodes and so fails the check of both ends below.
                edges.emplace_back(id, nodeIdAt(line, at));
            }
        }
        EXPECT_EQ(nodes.size(), 2u) << out.str();
        // ASSERT, not EXPECT, because the last check indexes both edges.
        ASSERT_EQ(edges.size(), 2u) << out.str();
        for (const auto& [a, b] : edges) {
            EXPECT_NE(a, b) << out.str();
            // Each count is 0 or 1, so the sum is 2 only when both ends were declared as nodes.
            EXPECT_EQ(nodes.count(a) + nodes.count(b), 2u) << out.str();
        }
        // The edges must run opposite ways, such as (n0, n1) and (n1, n0), and not be one edge
        // written twice.
        EXPECT_NE(edges[0], edges[1]) << out.str();
    }
}

} // namespace
