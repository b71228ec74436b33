#pragma once
// Test support: the one way tests run a program. It starts `program` with
// the options below, collects its standard error (and its standard output
// unless that is set up otherwise), and bounds its life with a deadline: a
// child still running then is killed (on POSIX with every process it
// started), and the result says so. Blocks until the child has ended and
// both streams are read. Starts no process when the platform cannot set up
// what was asked, and says why. Safe to call from one thread at a time: a
// child started meanwhile by another thread could inherit the pipes.
//
//     WatchedRun run;
//     run.arguments = {"--deps", tree.path()};
//     const WatchedResult r = runWatched(ORRISGATE_ANALYZE_EXE, run);
//     EXPECT_EQ(r.ending, RunEnding::Exited);

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Where the child's standard output goes.
enum class ChildOutput {
    Collected,         // a pipe, read into the result's `out`
    IntoFile,          // the file `outputFile`, created or emptied
    Discarded,         // the null device
    // POSIX only: states a careful program must notice.
    FullDevice,        // /dev/full: every write fails with ENOSPC
    Closed,            // descriptor 1 not open
    BrokenPipeIgnored, // a pipe whose reading end is closed, SIGPIPE ignored
};

struct WatchedRun {
    // Each passed as one argument, unexpanded; without the program's name.
    std::vector<std::string> arguments;
    // Instead of `arguments`: the rest of a command line, on POSIX read by
    // /bin/sh (quote with quotedArgument what it must not expand), on
    // Windows split by the child's runtime (see RunProgram.h).
    std::optional<std::string> commandLine;
    ChildOutput output = ChildOutput::Collected;
    std::string outputFile;            // with ChildOutput::IntoFile; UTF-8
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    std::size_t addressSpaceLimit = 0; // bytes, POSIX only; 0 for no limit
    // A POSIX process running as root runs the child as the user "nobody",
    // so that permissions bite; elsewhere, and for a process that is not
    // root, it changes nothing.
    bool asUnprivileged = false;
};

enum class RunEnding {
    Exited,      // `status` holds its exit status
    Abnormal,    // ended by a signal (`signal`), or on Windows by a fault
    TimedOut,    // killed at the deadline
    Unsupported, // not started: the platform cannot set up this run (a reason to skip)
    NotStarted,  // not started: the system refused (a failure)
};

struct WatchedResult {
    RunEnding ending = RunEnding::NotStarted;
    int status = -1;       // with Exited, else -1
    int signal = 0;        // with Abnormal on POSIX, else 0
    std::string out;       // standard output with ChildOutput::Collected, byte for byte
    std::string err;       // standard error, byte for byte
    std::string notRunWhy; // with Unsupported and NotStarted
    bool ran() const { return ending != RunEnding::Unsupported && ending != RunEnding::NotStarted; }
};

// `program` is a path (no search of PATH, except by the shell of a
// `commandLine`), UTF-8.
WatchedResult runWatched(const std::string& program, const WatchedRun& run);
