#include "Analyze/AnalyzeProgram.h"

#include "Analyze/DependencyPass.h"
#include "Analyze/DependencyOutput.h"
#include "Analyze/DependencyReport.h"
#include "Analyze/GateInputs.h"
#include "DependencyGraph/AnswerDependencies.h"
#include "Analyze/Options.h"
#include "Analyze/ReportEnd.h"
#include "Analyze/SourcePreprocessor.h"
#include "Analyze/SourceText.h"
#include "Escaping/TerminalText.h"
#include "Analyze/TypePass.h"
#include "Analyze/TypeReport.h"
#include "FileSystem/Path.h"
#include "IncludeSearch/CompileCommands.h"
#include "Platform/PathSeparator.h"
#include "Platform/DirectoryTarget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>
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

// The run's own pool: `jobs` workers analyse files and one more holds the
// merge, so that even one job leaves the search and the analyses a worker.
// Null, and the cause on `err`, when the threads cannot be started.
std::unique_ptr<ThreadPool> startPool(const Options& options, std::ostream& err)
{
    const std::size_t threads = workerCount(options) + 1;
    try {
        return std::make_unique<ThreadPool>(threads);
    } catch (const std::system_error& e) {
        err << programName << ": cannot start " << threads << " worker threads: " << e.code().message()
            << " (a smaller --jobs may do)\n"
            << std::flush;
        return nullptr;
    }
}

// The units of the compilation database that --compile-commands names, or
// false (said on `err`) when it cannot be read or is malformed.
bool loadCompileCommands(const Options& options, std::ostream& err, std::vector<IncludeSearch::CompileUnit>& units)
{
    if (options.compileCommands.empty())
        return true;
    FileContents contents;
    const ReadResult read = readSource(options.compileCommands, contents);
    if (read.outcome != ReadOutcome::Read) {
        err << programName << ": " << Escaping::terminalSafe(problemMessage(options.compileCommands, read)) << "\n" << std::flush;
        return false;
    }
    IncludeSearch::CompileCommandsRead database = IncludeSearch::readCompileCommands(contents.text());
    if (!database.error.empty()) {
        err << programName << ": " << Escaping::terminalSafe(options.compileCommands) << ": not a compilation database ("
            << database.error << ")\n" << std::flush;
        return false;
    }
    units = std::move(database.units);
    return true;
}

// The database's units below `root`: analysed besides what the patterns match.
std::vector<std::string> unitsUnder(const std::string& root, const std::vector<IncludeSearch::CompileUnit>& units)
{
    std::vector<std::string> files;
    const std::string folder = inDirectory(root, "");
    for (const IncludeSearch::CompileUnit& unit : units)
        if (unit.file.compare(0, folder.size(), folder) == 0 && unit.file.size() > folder.size())
            files.push_back(unit.file);
    return files;
}

// Both passes of a run on one pool. Returns the status of a run whose report
// was handed to `out`; whether it was written is the caller's to check.
int analyze(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal, Escaping::NameStyle names)
{
    const std::string root = FileSystem::Path::getFullFileSpec(options.root);
    std::string why;
    const std::optional<ExcludedPaths> excluded = ExcludedPaths::parse(root, options.excludes, why);
    if (!excluded) {
        err << programName << ": " << why << "\n" << std::flush;
        return exitUsage;
    }
    std::vector<IncludeSearch::CompileUnit> units;
    if (!loadCompileCommands(options, err, units))
        return exitUsage;
    GateInputs gate;
    if (!loadGateInputs(options, root, err, gate))
        return exitUsage;
    // The cache and memo of the includes are let go as soon as no pass needs
    // them, before the report is written.
    auto preprocessor = std::make_unique<SourcePreprocessor>(options, units);
    const std::unique_ptr<ThreadPool> pool = startPool(options, err);
    if (!pool)
        return exitUsage;
    Progress progress(err, errIsTerminal);

    const Clock::time_point typesStart = Clock::now();
    TypePassResult types;
    {
        TypePass pass(*pool, options.root, options.patterns, unitsUnder(root, units), *preprocessor, progress,
                      &*excluded);
        pass.start();
        types = pass.wait();
    }
    progress.clear();
    const double typesSeconds = secondsSince(typesStart);
    if (options.timings)
        err << timingLine("types", typesSeconds) << std::flush;

    if (options.report == Report::Types) {
        preprocessor.reset();
        TypeSummary summary{types.files.size(), types.unreadable.size(), typesSeconds, types.unlisted.size()};
        if (options.format == Format::Json)
            writeTypesJson(out, types.types);
        else
            writeTypesText(out, types.types, summary, names);
        return types.unreadable.empty() && types.unlisted.empty() ? exitComplete : exitUnreadable;
    }

    const Clock::time_point dependenciesStart = Clock::now();
    const std::size_t filesAnalysed = types.files.size();
    // The include graph searches the command line's folders, then those of
    // the database's units, each once, in the order first given.
    std::vector<std::string> includeDirs = options.includeDirs;
    for (const IncludeSearch::CompileUnit& unit : units)
        for (const std::string& dir : unit.includeDirs)
            if (std::find(includeDirs.begin(), includeDirs.end(), dir) == includeDirs.end())
                includeDirs.push_back(dir);
    const Dependencies::DependencyAnalysis analysis(types.types, *types.table, root, includeDirs);
    types.table.reset();
    DependencyPassResult dependencies;
    {
        DependencyPass pass(*pool, analysis, std::move(types.files), *preprocessor, progress);
        pass.start();
        dependencies = pass.wait();
    }
    preprocessor.reset();
    progress.clear();
    const double dependencySeconds = secondsSince(dependenciesStart);
    if (options.timings)
        err << timingLine("dependency", dependencySeconds) << std::flush;

    const DependencyGraph::DependencyAnswers answers =
        DependencyGraph::answerDependencies(dependencies.graph, root, options.grouping);
    const DependencySummary summary{filesAnalysed, types.unreadable.size() + dependencies.unreadable.size(),
                                    typesSeconds, dependencySeconds, types.unlisted.size()};
    const DependencyOutcome outcome =
        writeDependencyOutput(out, err, options, root, dependencies.graph, answers, gate, summary, names);
    if (outcome.baselineFailed)
        return exitIncomplete;
    if (outcome.newViolations != 0)
        return exitViolations;
    return types.unreadable.empty() && types.unlisted.empty() && dependencies.unreadable.empty() ? exitComplete
                                                                                                 : exitUnreadable;
}

// analyze() with every failure of the run turned into a message and a
// status: memory that ran out, on any thread, and whatever else a pass
// carried back. The messages name no fixed cause that needs memory to say.
int analyzeOrSayWhy(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal,
                    Escaping::NameStyle names)
{
    try {
        return analyze(options, out, err, errIsTerminal, names);
    } catch (const std::bad_alloc&) {
        err << programName << ": out of memory: the report is incomplete\n" << std::flush;
    } catch (const std::exception& e) {
        err << programName << ": the analysis failed: " << Escaping::terminalSafe(e.what()) << "\n" << std::flush;
    } catch (...) {
        err << programName << ": the analysis failed\n" << std::flush;
    }
    return exitIncomplete;
}

// `status`, or exitIncomplete when the report did not reach `out` whole.
int checked(int status, std::ostream& out, std::ostream& err)
{
    const bool written = reportWritten(out, err);
    return written || status == exitUsage ? status : exitIncomplete;
}

} // namespace

int runAnalyze(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal,
               bool outIsTerminal)
{
    const ParsedOptions parsed = parseOptions(arguments);
    if (!parsed.error.empty()) {
        err << programName << ": " << Escaping::terminalSafe(parsed.error) << "\n" << usageText() << std::flush;
        return exitUsage;
    }
    const Options& options = parsed.options;
    if (options.help) {
        out << usageText();
        return checked(exitComplete, out, err);
    }
    if (options.version) {
        out << versionText();
        return checked(exitComplete, out, err);
    }
    // A ROOT that is a link to a directory is followed, as every file tool
    // follows a link named on its command line; the walk below it follows none.
    if (!leadsToDirectory(options.root)) {
        err << programName << ": " << Escaping::terminalSafe(options.root) << ": not a directory\n" << std::flush;
        return exitUsage;
    }
    const Escaping::NameStyle names = outIsTerminal ? Escaping::NameStyle::TerminalSafe : Escaping::NameStyle::Raw;
    const int status = analyzeOrSayWhy(options, out, err, errIsTerminal, names);
    if (status == exitUsage)
        return status;
    return checked(status, out, err);
}

} // namespace Analyze
