#pragma once
// Test support: runs a program with its standard output in a state that a
// careful program must notice (a full device, a closed descriptor, a pipe
// whose reader is gone while SIGPIPE is ignored), optionally under a limit on
// its address space, and collects its standard error and exit status.
//
// A watchdog bounds the run: a child that has not ended by the deadline is
// killed, and the result says so. Blocks until the child has ended. Only
// POSIX has these states; on Windows every run comes back as not run, with
// the reason.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

enum class HostileOutput {
    Discarded,          // the null device: the ordinary case, for comparison
    FullDevice,         // /dev/full: every write fails with ENOSPC
    Closed,             // descriptor 1 not open
    BrokenPipeIgnored,  // a pipe whose reading end is closed, SIGPIPE ignored
};

struct HostileRunResult {
    bool ran = false;       // false: the platform cannot set up the run
    std::string notRunWhy;  // when !ran
    bool timedOut = false;  // killed by the watchdog
    int status = -1;        // exit status, or -1 when ended by a signal
    int signal = 0;         // the signal that ended it, or 0
    std::string err;        // standard error, byte for byte
};

struct HostileRun {
    std::vector<std::string> arguments; // without the program's name
    HostileOutput output = HostileOutput::Discarded;
    std::size_t addressSpaceLimit = 0;  // bytes; 0 for no limit
    std::chrono::seconds deadline{60};
};

HostileRunResult runWithHostileOutput(const std::string& program, const HostileRun& run);
