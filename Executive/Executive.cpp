#include "Executive/Executive.h"

#include <iostream>

bool Executive::processCommandLine(int argc, char** argv)
{
    std::cout << "\n  commandline: ";
    for (int i = 1; i < argc; ++i)
        std::cout << argv[i] << " ";
    if (argc < 2) {
        std::cout << "\n\n  Expected path and patterns on command line";
        return false;
    }
    path = argv[1];
    for (int i = 2; i < argc; ++i)
        patterns.emplace_back(argv[i]);
    return true;
}
