// Runs the built program and checks what a user sees.
#include "Executive/RunProgram.h"

#include <gtest/gtest.h>

TEST(Program, NoArgumentPrintsTheUsageAndExitsWithOne)
{
    const ProgramResult r = runProgram(ORRISGATE_EXE, "");
    EXPECT_EQ(r.out, "\n  Testing Orrisgate\n -------------------\n  commandline: \n\n"
                     "  Expected path and patterns on command line\n\n");
    EXPECT_EQ(r.status, 1);
}
