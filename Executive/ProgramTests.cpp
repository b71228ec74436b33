// Runs the built program and checks what a user sees.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {
struct RunResult {
    std::string out;
    int status = -1;
};

RunResult run(const std::string& arguments)
{
    RunResult result;
    const std::string command = std::string("'") + ORRISGATE_EXE + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}
} // namespace

TEST(Program, NoArgumentPrintsTheUsageAndExitsWithOne)
{
    const RunResult r = run("");
    EXPECT_EQ(r.out, "\n  Testing Orrisgate\n -------------------\n  commandline: \n\n"
                     "  Expected path and patterns on command line\n\n");
    EXPECT_EQ(r.status, 1);
}
