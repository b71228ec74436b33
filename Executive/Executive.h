#pragma once
// Executive: reads the command line and runs pass 1, the type-analysis pass.
// Used from main on the main thread: processCommandLine once, then pass1 once
// if it succeeded.

#include <string>
#include <vector>

class Executive {
public:
    // Echoes the arguments to standard output, each followed by a blank, and
    // keeps the root path and the patterns; false when there is no argument.
    bool processCommandLine(int argc, char** argv);
    // Runs pass 1 over the root path and patterns, and shuts the pool's
    // workers and both Loggers down.
    void pass1();

private:
    std::string path;
    std::vector<std::string> patterns;
};
