#pragma once
// runGit: the version control's command-line program run as a child
// process with an argument vector, never through a shell, so no argument is
// split, expanded or taken for anything but itself. The program is "git",
// found on PATH. Its standard input and standard error are the null device;
// its standard output is handed to `output` piece by piece as it arrives.
//
// Blocks until the child has ended. When `output` returns false, reading
// stops, the pipe is closed (the child then ends on its next write) and
// the child is waited for. Safe to call from several threads at once.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Rules {

struct GitRun {
    bool started = false; // false: the child could not be started (`why` says so)
    bool missing = false; // started is false because no "git" was found on PATH
    int status = -1;      // the exit status; -1 when it did not exit normally
    std::string why;
};

using GitOutput = std::function<bool(const char* data, std::size_t size)>;

GitRun runGit(const std::vector<std::string>& arguments, const GitOutput& output);

// The same, the output gathered into `text`.
GitRun runGit(const std::vector<std::string>& arguments, std::string& text);

} // namespace Rules
