#pragma once
// The program's side of its process: the command line as UTF-8 strings, and
// standard output ready for UTF-8 text while the program runs.
//
// On POSIX both are as the system gives them. On Windows the arguments are
// read as UTF-16 from the process's own command line and converted (a lone
// surrogate as WTF-8); standard output gets a buffer, so that a text written
// and flushed leaves with one write, and the console's output code page is
// UTF-8 while a ProgramConsole lives, restored when it goes.

#include <string>
#include <vector>

class ProgramConsole {
public:
    // Before anything is written to standard output.
    ProgramConsole();
    ProgramConsole(const ProgramConsole&) = delete;
    ProgramConsole& operator=(const ProgramConsole&) = delete;
    ~ProgramConsole();

private:
    unsigned previousCodePage = 0; // 0: nothing to restore
};

// Every argument, the program's name first, as UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv);
