// --since REV on a small repository made here: the first commit has the
// cycle a.h <-> b.h, the second adds c.h <-> d.h; only the second is new.
#include "Analyze/AnalyzeProgram.h"
#include "Rules/TestGitRepository.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace {

// What one run of the program left behind. The status starts at -1, which no test here expects.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Counts overlapping matches too, since the search resumes one character after the last hit: "aa"
// is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Points the system's temporary folder at `folder` while it lives.
class TemporaryFolderIs {
public:
    explicit TemporaryFolderIs(const std::string& folder)
    {
        // POSIX systems look at TMPDIR, Windows at TMP and TEMP, so all three are set.
        for (const char* name : names) {
            const char* old = std::getenv(name);
            // Copied before the variable is changed, as the pointer from getenv may not survive
            // that. An unset variable is kept apart from an empty one.
            previous.push_back(old ? std::optional<std::string>(old) : std::nullopt);
            setEnvironment(name, folder.c_str());
        }
    }
    ~TemporaryFolderIs()
    {
        for (std::size_t i = 0; i < previous.size(); ++i)
            setEnvironment(names[i], previous[i] ? previous[i]->c_str() : nullptr);
    }

private:
    static constexpr const char* names[] = {"TMPDIR", "TMP", "TEMP"};
    // The old values, in the order of `names`; the destructor pairs the two by index.
    std::vector<std::optional<std::string>> previous;
};

// Gives each test a fresh repository with two commits and uncommitted changes on top, and checks
// afterwards that the runs left the repository as it was and their temporary folder empty.
class SinceRevision : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp here, so nothing below it has been made when TearDown runs.
        if (!gitAvailable())
            GTEST_SKIP() << "git is not on PATH";
        work.write("code/a.h", "#pragma once\n#include \"b.h\"\nstruct A { B* b; };\n");
        work.write("code/b.h", "#pragma once\n#include \"a.h\"\nstruct A;\nstruct B { A* a; };\n");
        work.write("rules.txt", "no-cycles\n");
        // This commit is HEAD~1 in the tests and knows only the cycle of a.h and b.h; the next
        // one, HEAD, has both cycles.
        repository.commit("a and b");
        work.write("code/c.h", "#pragma once\n#include \"d.h\"\nstruct C { D* d; };\n");
        work.write("code/d.h", "#pragma once\n#include \"c.h\"\nstruct C;\nstruct D { C* c; };\n");
        repository.commit("c and d");
        // Changes that are not committed: the run must leave them as they are.
        work.write("code/a.h", work.read("code/a.h") + "// edited\n");
        work.write("code/untracked.h", "struct U {};\n");
        // Recorded after the edits, so that the comparison in TearDown expects exactly these
        // changes and no others.
        statusBefore = repository.git({"status", "--porcelain"});
        worktreesBefore = repository.git({"worktree", "list", "--porcelain"});
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        EXPECT_EQ(repository.git({"status", "--porcelain"}), statusBefore);
        EXPECT_EQ(repository.git({"worktree", "list", "--porcelain"}), worktreesBefore);
        EXPECT_NE(work.read("code/a.h").find("// edited"), std::string::npos);
        // The snapshot was unpacked in this folder, so anything left in it was not removed.
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::u8path(temporary.path())));
    }

    Outcome run(std::vector<std::string> arguments)
    {
        // Stays in force until run returns, so it covers the whole analysis and the removal of its
        // snapshot.
        const TemporaryFolderIs redirected(temporary.path());
        arguments.insert(arguments.begin(), "--deps");
        std::ostringstream out, err;
        Outcome outcome;
        outcome.status = Analyze::runAnalyze(arguments, out, err, false);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

    // `work` must come before `repository`, which is built on it; members are made in this order
    // and destroyed in reverse.
    TestFolder work, temporary;
    TestGitRepository repository{work};
    std::string statusBefore, worktreesBefore;
};

// No rules are given, so the new cycle is reported but the status stays 0.
TEST_F(SinceRevision, OnlyTheNewCycleIsReportedInEveryFormat)
{
    const std::string root = work / "code";
    const Outcome json = run({"--format", "json", "--since", "HEAD~1", root, "*.h"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(count(json.out, "{\"violation\": "), 1u) << json.out;
    EXPECT_NE(json.out.find("\"files\": [\"c.h\", \"d.h\"]"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"known\": false"), std::string::npos) << json.out;
    // The dependency report itself stays whole: a.h's edges are in it.
    EXPECT_NE(json.out.find("a.h"), std::string::npos);

    const Outcome text = run({"--since", "HEAD~1", root, "*.h"});
    EXPECT_EQ(text.status, 0) << text.err;
    // Leaves out the dependency list before the findings, which names a.h rightly and would defeat
    // the check below.
    const std::string violations = text.out.substr(text.out.find("cycles: "));
    EXPECT_NE(violations.find("cycle of 2 nodes: c.h, d.h\n"), std::string::npos) << text.out;
    EXPECT_EQ(violations.find("a.h"), std::string::npos) << text.out;
    EXPECT_NE(violations.find("1 violation: 1 new, 0 known"), std::string::npos) << text.out;

    const Outcome sarif = run({"--format", "sarif", "--since", "HEAD~1", root, "*.h"});
    EXPECT_EQ(sarif.status, 0) << sarif.err;
    EXPECT_EQ(count(sarif.out, "\"ruleId\""), 1u) << sarif.out;
    EXPECT_NE(sarif.out.find("c.h"), std::string::npos);
}

// Status 3 means that a new violation remains. HEAD~1 knows the first cycle and leaves one; HEAD
// knows both. In the third row HEAD~1 knows the first cycle and the file the second, so nothing is
// left. Without either baseline both are new. The known count is 0 throughout: a cycle that a
// baseline covers drops out of the total.
TEST_F(SinceRevision, WithRulesOnlyNewViolationsFailAndEitherBaselineKnowsOne)
{
    const std::string root = work / "code", rules = work / "rules.txt";
    // Kept outside the repository, where the extra file would change the status that TearDown
    // compares.
    const TestFolder elsewhere;
    elsewhere.write("known.jsonl", "{\"cycle\": [\"c.h\", \"d.h\"]}\n");
    struct Row {
        std::vector<std::string> arguments;
        int status;
        std::string summary;
    };
    const Row rows[] = {
        {{"--since", "HEAD~1"}, 3, "1 violation: 1 new, 0 known"},
        {{"--since", "HEAD"}, 0, "0 violations: 0 new, 0 known"},
        {{"--since", "HEAD~1", "--baseline", elsewhere / "known.jsonl"}, 0, "0 violations: 0 new, 0 known"},
        {{}, 3, "2 violations: 2 new, 0 known"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> arguments{"--rules", rules};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        arguments.insert(arguments.end(), {root, "*.h"});
        SCOPED_TRACE(row.summary);
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, row.status) << outcome.err;
        EXPECT_NE(outcome.out.find(row.summary), std::string::npos) << outcome.out;
        if (row.status == 3) {
            EXPECT_NE(outcome.out.find("cycle of 2 nodes: c.h, d.h\n"), std::string::npos) << outcome.out;
        }
    }
}

// A usage error gives status 2, writes no report and names the revision with its reason.
TEST_F(SinceRevision, ARevisionOrRootGitCannotUseIsAUsageError)
{
    const TestFolder outside;
    struct Row {
        std::string revision;
        std::string root;
        std::string reason;
    };
    // The second revision looks like an option that names an output file. It has to be treated as
    // a revision, so the checks after the loop look for a file x in each folder where one might
    // appear.
    const Row rows[] = {
        {"no-such-branch", work / "code", "unknown revision"},
        {"--output=x", work / "code", "unknown revision"},
        {"HEAD", outside.path(), "not in a git work tree"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.revision + " " + row.root);
        const Outcome outcome = run({"--since", row.revision, row.root, "*.h"});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        // rfind from position 0 can match only at the start, so this tests the beginning of the
        // message and leaves the rest open.
        EXPECT_EQ(outcome.err.rfind("orrisgate-analyze: --since " + row.revision + ": " + row.reason, 0), 0u)
            << outcome.err;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(work / "x")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(work / "code/x")));
    EXPECT_FALSE(std::filesystem::exists("x"));
}

} // namespace
