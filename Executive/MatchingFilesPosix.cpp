// POSIX: find(1) walks the tree and matches names, case-sensitively.
#include "Executive/MatchingFiles.h"

#include "TestSupport/RunProgram.h"

#include <algorithm>
#include <sstream>

std::vector<std::string> matchingFiles(const std::string& absoluteRoot, const std::vector<std::string>& patterns)
{
    std::vector<std::string> all;
    for (const auto& p : patterns) {
        // find does not follow links by default, so a link to a directory passes "! -type d" and
        // is listed but not entered.
        const ProgramResult r =
            runProgram("find", quotedArgument(absoluteRoot) + " ! -type d -name " + quotedArgument(p));
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            all.push_back(line);
    }
    // Results arrive pattern by pattern in find's order; sorting keeps duplicates.
    std::sort(all.begin(), all.end());
    return all;
}
