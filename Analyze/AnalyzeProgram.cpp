#include "Analyze/AnalyzeProgram.h"

#include "Analyze/DependencyPass.h"
#include "Analyze/DependencyReport.h"
#include "Analyze/Options.h"
#include "Analyze/TypePass.h"
#include "Analyze/TypeReport.h"
#include "FileSystem/Path.h"
#include "Platform/DirectoryTarget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace Analyze {

namespace {

const char* const programName = "orrisgate-analyze";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string timingLine(const char* pass, double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s pass: %.3f s", pass, seconds);
    return std::string(programName) + ": " + text + "\n";
}

std::size_t workerCount(const Options& options)
{
    if (options.jobs != 0)
        return options.jobs;
    return std::max(1u, std::thread::hardware_concurrency());
}

// Both passes of a run on one pool: `jobs` workers analyse files and one more
// holds the merge, so that even one job leaves the search and the analyses
// a worker.
int analyze(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const std::string root = FileSystem::Path::getFullFileSpec(options.root);
    ThreadPool pool(workerCount(options) + 1);
    Progress progress(err, errIsTerminal);

    const Clock::time_point typesStart = Clock::now();
    TypePassResult types;
    {
        TypePass pass(pool, options.root, options.patterns, progress);
        pass.start();
        types = pass.wait();
    }
    progress.clear();
    const double typesSeconds = secondsSince(typesStart);
    if (options.timings)
        err << timingLine("types", typesSeconds) << std::flush;

    if (options.report == Report::Types) {
        TypeSummary summary{types.files.size(), types.unreadable.size(), typesSeconds, types.unlisted.size()};
        if (options.format == Format::Json)
            writeTypesJson(out, types.types);
        else
            writeTypesText(out, types.types, summary);
        return types.unreadable.empty() && types.unlisted.empty() ? 0 : 1;
    }

    const Clock::time_point dependenciesStart = Clock::now();
    const std::size_t filesAnalysed = types.files.size();
    const Dependencies::DependencyAnalysis analysis(types.types, *types.table, root, options.includeDirs);
    types.table.reset();
    DependencyPassResult dependencies;
    {
        DependencyPass pass(pool, analysis, std::move(types.files), progress);
        pass.start();
        dependencies = pass.wait();
    }
    progress.clear();
    const double dependencySeconds = secondsSince(dependenciesStart);
    if (options.timings)
        err << timingLine("dependency", dependencySeconds) << std::flush;

    if (options.format == Format::Json) {
        writeDependenciesJson(out, dependencies.graph, dependencies.cycles);
    } else if (options.format == Format::Dot) {
        writeDependenciesDot(out, dependencies.graph, dependencies.cycles, root);
    } else {
        DependencySummary summary{filesAnalysed, types.unreadable.size() + dependencies.unreadable.size(),
                                  typesSeconds, dependencySeconds, types.unlisted.size()};
        writeDependenciesText(out, dependencies.graph, dependencies.cycles, summary);
    }
    return types.unreadable.empty() && types.unlisted.empty() && dependencies.unreadable.empty() ? 0 : 1;
}

} // namespace

int runAnalyze(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const ParsedOptions parsed = parseOptions(arguments);
    if (!parsed.error.empty()) {
        err << programName << ": " << parsed.error << "\n" << usageText() << std::flush;
        return 2;
    }
    const Options& options = parsed.options;
    if (options.help) {
        out << usageText() << std::flush;
        return 0;
    }
    if (options.version) {
        out << versionText() << std::flush;
        return 0;
    }
    // A ROOT that is a link to a directory is followed, as every file tool
    // follows a link named on its command line; the walk below it follows none.
    if (!leadsToDirectory(options.root)) {
        err << programName << ": " << options.root << ": not a directory\n" << std::flush;
        return 2;
    }
    return analyze(options, out, err, errIsTerminal);
}

} // namespace Analyze
