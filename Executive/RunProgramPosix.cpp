/*
 * Runs a program through the shell and gathers its standard output and exit status, while
 * quotedArgument prepares single arguments for that command line.
 */
#include "Executive/RunProgram.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

const char programLineEnd[] = "\n";

std::string quotedArgument(const std::string& argument)
{
    std::string q = "'";
    // A single quote closes the quoted part, follows escaped, and opens a new part: it's becomes
    // 'it'\''s'.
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
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    return result;
}
