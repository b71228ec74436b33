/*
 * Attaches the logs to standard output, then hands the Executive a null-terminated array of
 * argument pointers; a refused command line ends the program with status 1.
 */
#include "Executive/Console.h"
#include "Executive/Executive.h"
#include "Logger/Logger.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const ProgramConsole console;
    std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<char*> argumentTexts;
    // The pointers lead into the strings of arguments, so that vector must stay alive and
    // unchanged while they are used.
    for (std::string& argument : arguments)
        argumentTexts.push_back(argument.data());
    argumentTexts.push_back(nullptr);

    title("Testing Orrisgate", '-');
    MainLog.attach(&std::cout);
    MainLog.start();
    TraceLog.attach(&std::cout);

    Executive exec;
    if (!exec.processCommandLine(static_cast<int>(arguments.size()), argumentTexts.data())) {
        // No pass runs; MainLog's destruction stops it, and GlobalPool's
        // destruction releases the waiting workers.
        return 1;
    }
    exec.pass1();
    return 0;
}
