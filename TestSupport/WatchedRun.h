#pragma once
// Test support: runs a program under a watchdog and collects both of its
// output streams. A child still running when the time is up is killed, so a
// program that blocks or reads forever costs the test its bound and no more.

#include <string>
#include <vector>

struct WatchedResult {
    std::string out;
    std::string err;
    int status = -1;       // exit status, or -1 when it did not exit normally
    bool timedOut = false; // the watchdog killed it
    std::string skipped;   // why it was not run (asUnprivileged impossible here), else empty
};

// Runs `program` with `arguments` (each passed as one argument, unexpanded)
// and waits at most `seconds`. `outputFolder` receives the two streams'
// files. With `asUnprivileged`, a POSIX process running as root runs the
// child as the user "nobody" (permissions bite only for other users); on
// Windows, and for a process that is not root, the flag changes nothing.
WatchedResult runWatched(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& outputFolder, double seconds, bool asUnprivileged = false);
