#pragma once
// Test support: runs the built program with a command line and collects what
// it writes to standard output and its exit status. Blocks until it ends.

#include <string>

struct ProgramResult {
    std::string out; // standard output, byte for byte
    int status = -1; // exit status, or -1 when the program did not exit normally
};

// `arguments` is appended to the program's path as a shell command line, so
// callers quote what the shell must not expand.
ProgramResult runProgram(const std::string& program, const std::string& arguments);
