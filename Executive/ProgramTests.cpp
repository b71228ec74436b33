// Runs the built program and checks what a user sees.
#include "TestSupport/RunProgram.h"
#include "Logger/LogText.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(Program, NoArgumentPrintsTheUsageAndExitsWithOne)
{
    const ProgramResult r = runProgram(ORRISGATE_EXE, "");
    EXPECT_EQ(r.out, asReceived("\n  Testing Orrisgate\n -------------------\n  commandline: \n\n"
                                "  Expected path and patterns on command line\n\n"));
    EXPECT_EQ(r.status, 1);
}

// Into a file the whole pass arrives, nothing lost at exit; into the null
// device the pass still runs to its end.
TEST(Program, PassIntoAFileAndIntoTheNullDevice)
{
    TestFolder tree;
    tree.write("a.h");
    tree.write("sub/b.h");
    const std::string arguments = quotedArgument(tree.path()) + " " + quotedArgument("*.h");
    ASSERT_EQ(runProgramInto(ORRISGATE_EXE, arguments, tree / "out.txt"), 0);
    const std::string out = tree.read("out.txt");
    EXPECT_EQ(occurrences(out, "analyzing file"), 2u);
    const std::string end = asReceived("\n  Pass #1 - Type Analysis complete\n\n\n");
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), end.size())), end);
    EXPECT_EQ(runProgramInto(ORRISGATE_EXE, arguments, nullDevice), 0);
}
