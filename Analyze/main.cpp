#include "Analyze/AnalyzeProgram.h"
#include "Analyze/Terminal.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return Analyze::runAnalyze(arguments, std::cout, std::cerr, Analyze::standardErrorIsTerminal());
}
