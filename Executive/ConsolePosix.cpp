// POSIX: arguments are bytes and standard output is the C library's, buffered
// as it decides; nothing to set up or restore.
#include "Executive/Console.h"

ProgramConsole::ProgramConsole() = default;

ProgramConsole::~ProgramConsole() = default;

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}
