/*
 * Both runs go through the shell, one reading standard output from a pipe, the other redirecting
 * it to a file, and turn the wait status into an exit status or -1.
 */
#include "TestSupport/RunProgram.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

std::string onOwnDrive(const std::string& program)
{
    return program;
}

const char programLineEnd[] = "\n";
const char nullDevice[] = "/dev/null";

std::string quotedArgument(const std::string& argument)
{
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : argument)
        q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ProgramResult runProgram(const std::string& program, const std::string& arguments)
{
    ProgramResult result;
    const std::string command = "'" + program + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    // Drained before pclose, as a child blocked on a full pipe would never end.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    // A program the shell cannot find gives 127, not -1.
    result.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    return result;
}

int runProgramInto(const std::string& program, const std::string& arguments, const std::string& outputPath)
{
    // The blank before ">" keeps a final digit of `arguments` from being taken as a descriptor
    // number.
    const int raw = std::system(("'" + program + "' " + arguments + " > " + quotedArgument(outputPath)).c_str());
    return (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
}
