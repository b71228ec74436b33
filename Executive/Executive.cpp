#include "Executive/Executive.h"

#include "Logger/Logger.h"

// The echo, and the error text, each leave as one text.
bool Executive::processCommandLine(int argc, char** argv)
{
    std::string echo = "\n  commandline: ";
    for (int i = 1; i < argc; ++i)
        echo.append(argv[i]).append(" ");
    if (argc < 2) {
        writeToStandardOutput(echo + "\n\n  Expected path and patterns on command line");
        return false;
    }
    writeToStandardOutput(echo);
    path = argv[1];
    for (int i = 2; i < argc; ++i)
        patterns.emplace_back(argv[i]);
    return true;
}
