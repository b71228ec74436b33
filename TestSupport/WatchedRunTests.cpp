// The runner on a child that does what it is told: both streams come back
// whole even when each is larger than a pipe holds, the exit status is the
// child's, output into a file lands there, and a child that hangs is killed
// at the deadline instead of holding the test.
#include "TestSupport/RunProgram.h"
#include "TestSupport/TestFolder.h"
#include "TestSupport/WatchedRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string child = SCRIPTED_CHILD_EXE;

TEST(WatchedRun, CollectsBothStreamsAndTheStatus)
{
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::size_t outBytes, errBytes;
        int status;
    };
    // 1 MiB on each stream is far past what a pipe buffers: a runner that
    // reads one stream to its end before the other deadlocks here.
    const Row rows[] = {
        {"nothing", {}, 0, 0, 0},
        {"a status of its own", {"out", "3", "exit", "7"}, 3, 0, 7},
        {"standard error first, then a large output", {"err", "1048576", "out", "1048576"}, 1048576, 1048576, 0},
        {"a large output, then standard error", {"out", "1048576", "err", "1048576", "exit", "1"}, 1048576,
         1048576, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatchedRun run;
        run.arguments = row.arguments;
        const WatchedResult r = runWatched(child, run);
        EXPECT_EQ(r.ending, RunEnding::Exited) << r.notRunWhy;
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.out, std::string(row.outBytes, 'o'));
        EXPECT_EQ(r.err, std::string(row.errBytes, 'e'));
    }
}

TEST(WatchedRun, AChildThatHangsIsKilledAtTheDeadline)
{
    WatchedRun run;
    run.arguments = {"out", "2", "err", "1", "hang"};
    // Long enough for the child to start and write on a loaded machine
    // (under Wine a start alone can take most of a second).
    run.deadline = 3s;
    const WatchedResult r = runWatched(child, run);
    EXPECT_EQ(r.ending, RunEnding::TimedOut);
    EXPECT_EQ(r.status, -1);
    // What it wrote before it hung is kept.
    EXPECT_EQ(r.out, "oo");
    EXPECT_EQ(r.err, "e");
}

TEST(WatchedRun, OutputIntoAFileAndTheOlderRunnersOverIt)
{
    TestFolder folder;
    WatchedRun run;
    run.arguments = {"out", "5", "err", "2"};
    run.output = ChildOutput::IntoFile;
    run.outputFile = folder / "out.txt";
    const WatchedResult r = runWatched(child, run);
    EXPECT_EQ(r.ending, RunEnding::Exited) << r.notRunWhy;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ee");
    EXPECT_EQ(folder.read("out.txt"), "ooooo");

    EXPECT_EQ(runProgramInto(child, "out 4 exit 3", folder / "again.txt"), 3);
    EXPECT_EQ(folder.read("again.txt"), "oooo");
    const ProgramResult p = runProgram(child, quotedArgument("out") + " 6 exit 2");
    EXPECT_EQ(p.out, "oooooo");
    EXPECT_EQ(p.status, 2);
}

TEST(WatchedRun, AProgramThatIsNotThereDoesNotSucceed)
{
    TestFolder folder;
    const WatchedResult r = runWatched(folder / "no-such-program", WatchedRun{});
    // POSIX forks before it knows: the child's exec fails with status 127.
    EXPECT_TRUE(r.ending == RunEnding::NotStarted || (r.ending == RunEnding::Exited && r.status == 127))
        << static_cast<int>(r.ending) << " " << r.status;
}

} // namespace
