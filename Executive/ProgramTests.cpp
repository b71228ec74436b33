// Runs the built program and checks what a user sees.
#include "Executive/RunProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// `text` as standard output receives it from the program.
std::string asReceived(const std::string& text)
{
    std::string bytes;
    for (char c : text)
        bytes += c == '\n' ? std::string(programLineEnd) : std::string(1, c);
    return bytes;
}

} // namespace

TEST(Program, NoArgumentPrintsTheUsageAndExitsWithOne)
{
    const ProgramResult r = runProgram(ORRISGATE_EXE, "");
    EXPECT_EQ(r.out, asReceived("\n  Testing Orrisgate\n -------------------\n  commandline: \n\n"
                                "  Expected path and patterns on command line\n\n"));
    EXPECT_EQ(r.status, 1);
}
