#pragma once
// Test support of HostileInputTests: one case of input that the analyser must
// survive, run as a user runs the program, under a watchdog.

#include "TestSupport/TestFolder.h"

#include <functional>
#include <string>
#include <vector>

struct HostileSetup {
    std::string root;         // the ROOT to analyse
    std::string expectedErr;  // standard error, whole
    std::string skip;         // why the case cannot be built here, else empty
};

struct HostileCase {
    const char* name;
    // Builds the case in the folder, which holds "a.h" defining struct A.
    std::function<HostileSetup(const TestFolder& tree)> make;
    int status;
    // The summary line up to its time, and what follows the time.
    const char* analysed;
    const char* problems;
    bool unprivileged = false; // run as a user without root's rights
};

// The cases that only this platform has (defined in HostileInputCases*.cpp).
std::vector<HostileCase> platformHostileCases();

// "orrisgate-analyze: " + `line` + "\n".
inline std::string errLine(const std::string& line)
{
    return "orrisgate-analyze: " + line + "\n";
}
