// --exclude through the whole program: which files a glob leaves out, that an
// excluded header still lends its macros, that it is no node of --deps and
// defines no type of --types, and that a malformed glob is a usage error.
#include "Analyze/AnalyzeProgram.h"
#include "Analyze/InProcessRun.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Outcome = Analyze::InProcessRun;

Outcome analyze(const std::vector<std::string>& arguments)
{
    return Analyze::runInProcess(arguments);
}

// The labels of the dot report's nodes (paths relative to ROOT, "/" on every
// system), in node order, joined by blanks.
std::string dotNodes(const std::string& dot)
{
    std::string nodes;
    const std::string label = " [label=\"";
    for (std::size_t at = dot.find(label); at != std::string::npos; at = dot.find(label, at + 1)) {
        const std::size_t start = at + label.size();
        nodes += (nodes.empty() ? "" : " ") + dot.substr(start, dot.find('"', start) - start);
    }
    return nodes;
}

class ExcludeTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.write("main.h", "#include \"third_party/lib.h\"\nstruct Main { Lib lib; };\n");
        tree.write("gen.pb.h", "struct Gen {};\n");
        tree.write("sub/msg.pb.h", "struct Msg {};\n");
        tree.write("third_party/lib.h", "struct Lib {};\n");
        tree.write("third_party/deep/x.h", "struct X {};\n");
        tree.write("src/test/t.h", "struct T {};\n");
        tree.write("test/u.h", "struct U {};\n");
        tree.write("src/util.h", "struct Util {};\n");
    }
    Outcome run(const std::vector<std::string>& excludes, const std::vector<std::string>& report)
    {
        std::vector<std::string> arguments = report;
        for (const std::string& glob : excludes) {
            arguments.push_back("--exclude");
            arguments.push_back(glob);
        }
        arguments.push_back(tree.path());
        arguments.push_back("*.h");
        return analyze(arguments);
    }
    TestFolder tree;
};

TEST_F(ExcludeTree, EachGlobMatchesTheWholePathBelowRoot)
{
    struct Row {
        std::vector<std::string> excludes;
        const char* nodes; // what is left, in path order
    };
    const std::vector<Row> rows = {
        {{}, "gen.pb.h main.h src/test/t.h src/util.h sub/msg.pb.h test/u.h third_party/deep/x.h third_party/lib.h"},
        {{"third_party/**"}, "gen.pb.h main.h src/test/t.h src/util.h sub/msg.pb.h test/u.h"},
        // "**" stands for no folder too: test/u.h at the top goes as well.
        {{"**/test/**"}, "gen.pb.h main.h src/util.h sub/msg.pb.h third_party/deep/x.h third_party/lib.h"},
        // "*" never crosses a "/": a bare name pattern matches at the root only.
        {{"*.pb.h"}, "main.h src/test/t.h src/util.h sub/msg.pb.h test/u.h third_party/deep/x.h third_party/lib.h"},
        {{"**/*.pb.h"}, "main.h src/test/t.h src/util.h test/u.h third_party/deep/x.h third_party/lib.h"},
        // A folder's name alone is no file's path.
        {{"third_party"}, "gen.pb.h main.h src/test/t.h src/util.h sub/msg.pb.h test/u.h third_party/deep/x.h third_party/lib.h"},
        {{"third_party/*"}, "gen.pb.h main.h src/test/t.h src/util.h sub/msg.pb.h test/u.h third_party/deep/x.h"},
        {{"*.pb.h", "test/**", "src/?til.h"}, "main.h src/test/t.h sub/msg.pb.h third_party/deep/x.h third_party/lib.h"},
    };
    for (const Row& row : rows) {
        std::string trace;
        for (const std::string& glob : row.excludes)
            trace += glob + " ";
        SCOPED_TRACE(trace);
        const Outcome out = run(row.excludes, {"--deps", "--format", "dot"});
        EXPECT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(dotNodes(out.out), row.nodes);
    }
}

TEST_F(ExcludeTree, AnExcludedFileIsNoNodeAndNoTargetOfAnEdge)
{
    const Outcome kept = run({}, {"--deps", "--format", "json"});
    EXPECT_NE(kept.out.find("\"types\": [\"Lib\"]"), std::string::npos) << kept.out;

    const Outcome left = run({"third_party/**"}, {"--deps", "--format", "json"});
    EXPECT_EQ(left.status, 0) << left.err;
    EXPECT_EQ(left.out.find("lib.h"), std::string::npos) << left.out;
    EXPECT_EQ(left.out.find("\"from\""), std::string::npos) << left.out;
    EXPECT_NE(left.out.find("\"summary\": {\"nodes\": 6, \"edges\": 0,"), std::string::npos) << left.out;
}

TEST_F(ExcludeTree, TypesLeaveOutTheExcludedFilesButTheirMacrosStillCount)
{
    // The excluded header defines the macro that writes Widget in main.h.
    tree.write("third_party/lib.h", "#define DECLARE(name) struct name {};\nstruct Lib {};\n");
    tree.write("main.h", "#include \"third_party/lib.h\"\nDECLARE(Widget)\n");
    const Outcome out = run({"third_party/**", "**/test/**", "**/*.pb.h"}, {"--types", "--format", "json"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.out.find("\"qualified\": \"Widget\", \"kind\": \"struct\""), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("\"qualified\": \"Util\""), std::string::npos) << out.out;
    for (const char* gone : {"\"Lib\"", "\"X\"", "\"T\"", "\"U\"", "\"Gen\"", "\"Msg\""})
        EXPECT_EQ(out.out.find(gone), std::string::npos) << gone << "\n" << out.out;
}

TEST(Exclude, AMalformedGlobIsAUsageError)
{
    TestFolder tree;
    tree.write("a.h", "struct A {};\n");
    for (const char* glob : {"a**b", "**x", "/a", "a//b", "a/", ""}) {
        SCOPED_TRACE(glob);
        const Outcome run = analyze({"--deps", "--exclude", glob, tree.path(), "*.h"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string("bad --exclude pattern \"") + glob + "\""), std::string::npos) << run.err;
    }
}

} // namespace
