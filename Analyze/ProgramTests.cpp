// Runs the built orrisgate-analyze as a user does and checks what reaches
// standard output and the exit status.
#include "TestSupport/RunProgram.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The program prints paths inside JSON strings, so the expected text needs the backslashes of
// Windows paths doubled.
std::string jsonPath(const std::string& path)
{
    std::string escaped;
    for (char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

TEST(AnalyzeExecutable, StandardOutputHoldsTheReportAndNothingElse)
{
    TestFolder tree;
    tree.write("x.h", "namespace ns { struct Outer { class Inner {}; }; }\n");
    tree.write("skip.txt", "struct Skipped {};\n");
    const ProgramResult r = runProgram(ORRISGATE_ANALYZE_EXE, "--format json --jobs 3 " +
                                                                  quotedArgument(tree.path()) + " " +
                                                                  quotedArgument("*.h"));
    const std::string file = jsonPath(tree / "x.h");
    EXPECT_EQ(r.out, asReceived("{\"name\": \"Outer\", \"qualified\": \"ns::Outer\", \"kind\": \"struct\", "
                                "\"file\": \"" + file + "\", \"line\": 1}\n"
                                "{\"name\": \"Inner\", \"qualified\": \"ns::Outer::Inner\", \"kind\": \"class\", "
                                "\"file\": \"" + file + "\", \"line\": 1}\n"));
    EXPECT_EQ(r.status, 0);
}

TEST(AnalyzeExecutable, StatusesOfUsageErrorsHelpAndVersion)
{
    struct Row {
        std::string arguments;
        int status;
        std::string outStart; // empty: nothing on standard output
    };
    // An empty argument string lacks ROOT, and xml is not an accepted format; both are usage
    // errors with status 2 and a silent standard output.
    const Row rows[] = {
        {"", 2, ""},
        {"--format xml .", 2, ""},
        {"--help", 0, "Usage: orrisgate-analyze [OPTIONS] ROOT [PATTERN ...]"},
        {"--version", 0, "orrisgate-analyze "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        const ProgramResult r = runProgram(ORRISGATE_ANALYZE_EXE, row.arguments);
        EXPECT_EQ(r.status, row.status);
        // Empty needs its own check, because any output starts with an empty prefix. rfind from
        // position 0 can match only at the start, so it tests for the prefix.
        if (row.outStart.empty())
            EXPECT_EQ(r.out, "");
        else
            EXPECT_EQ(r.out.rfind(row.outStart, 0), 0u) << r.out;
    }
}

} // namespace
