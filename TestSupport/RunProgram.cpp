#include "TestSupport/RunProgram.h"

#include "TestSupport/WatchedRun.h"

#include <cstdio>

namespace {

// The exit status of the run, or -1; its standard error passed on, as a
// child that shared this process's standard error would have written it.
int finished(const WatchedResult& result)
{
    std::fwrite(result.err.data(), 1, result.err.size(), stderr);
    if (!result.notRunWhy.empty())
        std::fprintf(stderr, "%s\n", result.notRunWhy.c_str());
    std::fflush(stderr);
    return result.ending == RunEnding::Exited ? result.status : -1;
}

} // namespace

ProgramResult runProgram(const std::string& program, const std::string& arguments)
{
    WatchedRun run;
    run.commandLine = arguments;
    WatchedResult result = runWatched(program, run);
    return ProgramResult{std::move(result.out), finished(result)};
}

int runProgramInto(const std::string& program, const std::string& arguments, const std::string& outputPath)
{
    WatchedRun run;
    run.commandLine = arguments;
    run.output = ChildOutput::IntoFile;
    run.outputFile = outputPath;
    return finished(runWatched(program, run));
}

std::string asReceived(const std::string& text)
{
    std::string bytes;
    for (char c : text)
        bytes += c == '\n' ? std::string(programLineEnd) : std::string(1, c);
    return bytes;
}
