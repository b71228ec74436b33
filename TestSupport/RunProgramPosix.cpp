// POSIX: the command line is a shell's.
#include "TestSupport/RunProgram.h"

std::string onOwnDrive(const std::string& program)
{
    return program;
}

const char programLineEnd[] = "\n";
const char nullDevice[] = "/dev/null";

std::string quotedArgument(const std::string& argument)
{
    std::string q = "'";
    for (char c : argument)
        q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
