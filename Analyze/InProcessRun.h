#pragma once
// For the program's tests: runAnalyze in this process with its streams
// caught, the way the tests that write small trees run the program.

#include "Analyze/AnalyzeProgram.h"

#include <sstream>
#include <string>
#include <vector>

namespace Analyze {

struct InProcessRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline InProcessRun runInProcess(const std::vector<std::string>& arguments, bool errIsTerminal = false,
                                 bool outIsTerminal = false)
{
    std::ostringstream out, err;
    InProcessRun run;
    run.status = runAnalyze(arguments, out, err, errIsTerminal, outIsTerminal);
    run.out = out.str();
    run.err = err.str();
    return run;
}

} // namespace Analyze
