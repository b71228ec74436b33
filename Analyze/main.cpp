#include "Analyze/AnalyzeProgram.h"
#include "Analyze/OutputFile.h"
#include "Analyze/ReportEnd.h"
#include "Analyze/Terminal.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The report goes through a stream of the program's own over descriptor 1,
    // so that a failed write keeps its cause for the message.
    Analyze::OutputFile out(1);
    const int status = Analyze::runAnalyze(arguments, out, std::cerr, Analyze::standardErrorIsTerminal(),
                                           Analyze::standardOutputIsTerminal());
    if (status == Analyze::exitUsage || status == Analyze::exitIncomplete) {
        out.close();
        return status;
    }
    return Analyze::reportClosed(out, std::cerr) ? status : Analyze::exitIncomplete;
}
