#include "Analyze/AnalyzeProgram.h"

#include "AnalysisCache/FactsCache.h"
#include "Analyze/DependencyPass.h"
#include "Analyze/DependencyOutput.h"
#include "Analyze/DependencyReport.h"
#include "Analyze/GateInputs.h"
#include "DependencyGraph/AnswerDependencies.h"
#include "Analyze/Options.h"
#include "Analyze/ReportEnd.h"
#include "Analyze/SinceRevision.h"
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
#include <cstdlib>
#include <functional>
#include <future>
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

// "answers: 0.012 s, report: 0.345 s": the time to answer the grouping's
// questions (levels, cycles, cuts) and the time to write the report.
std::string reportTimingLine(double answerSeconds, double reportSeconds)
{
    char text[80];
    std::snprintf(text, sizeof text, "answers: %.3f s, report: %.3f s", answerSeconds, reportSeconds);
    return std::string(programName) + ": " + text + "\n";
}

// Frees what `held` owns on a thread of its own while the caller goes on
// (millions of small blocks: the cache and memo of the includes, the merged
// table); the returned future's destruction waits for it. When no thread can
// be started, frees it here.
template <typename T>
std::future<void> releaseAside(std::unique_ptr<T> held)
{
    try {
        auto shared = std::make_shared<std::unique_ptr<T>>(std::move(held));
        return std::async(std::launch::async, [shared] { shared->reset(); });
    } catch (const std::system_error&) {
        return {};
    }
}

// The cache's cleaning (a look at every entry's size, spread by `run`)
// on a thread of its own, while the caller goes on; the returned future's
// destruction waits for it. When no thread can be started, cleans here.
std::future<void> cleanAside(AnalysisCache::FactsCache& cache, const AnalysisCache::RunTasks& run)
{
    try {
        return std::async(std::launch::async, [&cache, run] { cache.clean(run); });
    } catch (const std::system_error&) {
        cache.clean(run);
        return {};
    }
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

// What the passes of a run read before they start.
struct RunInputs {
    std::string root; // full path
    std::optional<ExcludedPaths> excluded;
    std::vector<IncludeSearch::CompileUnit> units;
};

// False, said on `err`, when an --exclude or the database is bad.
bool readRunInputs(const Options& options, std::ostream& err, RunInputs& inputs)
{
    inputs.root = FileSystem::Path::getFullFileSpec(options.root);
    std::string why;
    inputs.excluded = ExcludedPaths::parse(inputs.root, options.excludes, why);
    if (!inputs.excluded) {
        err << programName << ": " << why << "\n" << std::flush;
        return false;
    }
    return loadCompileCommands(options, err, inputs.units);
}

// The cache that --cache (or ORRISGATE_CACHE) names, or null for none.
std::unique_ptr<AnalysisCache::FactsCache> openCache(const Options& options, SourcePreprocessor& preprocessor)
{
    if (options.cacheFolder.empty())
        return nullptr;
    AnalysisCache::CacheSettings settings;
    settings.folder = options.cacheFolder;
    std::string version = versionText();
    while (!version.empty() && version.back() == '\n')
        version.pop_back();
    settings.toolVersion = version;
    settings.maxBytes = options.cacheMegabytes << 20;
    const auto reader = [](const std::string& path) -> std::optional<std::string> {
        FileContents contents;
        if (readSource(path, contents).outcome != ReadOutcome::Read)
            return std::nullopt;
        return std::string(contents.text());
    };
    const auto resolve = [&preprocessor](const std::string& unit, const Preprocessor::IncludeLookup& lookup) {
        return preprocessor.lookUpAgain(unit, lookup);
    };
    return std::make_unique<AnalysisCache::FactsCache>(std::move(settings), reader, resolve);
}

struct PassResults {
    // The passes' pool, kept for the report's formatting; it goes last.
    std::unique_ptr<ThreadPool> pool;
    TypePassResult types;
    double typesSeconds = 0;
    DependencyPassResult dependencies; // empty for --types
    double dependencySeconds = 0;
    std::size_t filesAnalysed = 0;
    // What the passes no longer need, being freed while the report is
    // written; destroying these waits for it.
    std::future<void> preprocessorFreed;
    std::future<void> tableFreed;
    std::future<void> entriesFreed;  // the type table's entries, once reported or indexed
    // The dependency analysis, kept until the report is written: freed
    // beside the answers and the report, it slows both (their allocations
    // wait on its frees) by more than it takes to free.
    std::unique_ptr<const Dependencies::DependencyAnalysis> analysis;
    std::future<void> analysisFreed;
    // The cache, being kept within its bound while the report is written.
    std::unique_ptr<AnalysisCache::FactsCache> cache;
    std::future<void> cacheCleaned; // after `cache`: waited for before it goes
    bool complete() const
    {
        return types.unreadable.empty() && types.unlisted.empty() && dependencies.unreadable.empty();
    }
};

// The type pass and, with --deps, the dependency pass, on one pool (kept in
// `results` for the report); the cache and memo of the includes are let go.
// False, said on `err`, when the pool cannot start.
bool runPasses(const Options& options, const RunInputs& inputs, std::ostream& err, bool errIsTerminal,
               PassResults& results)
{
    auto preprocessor = std::make_unique<SourcePreprocessor>(options, inputs.units);
    results.pool = startPool(options, err);
    if (!results.pool)
        return false;
    ThreadPool* const pool = results.pool.get();
    Progress progress(err, errIsTerminal);

    const Clock::time_point typesStart = Clock::now();
    progress.begin(Progress::Phase::WalkingAndTypes);
    TypePassResult& types = results.types;
    results.cache = openCache(options, *preprocessor);
    AnalysisCache::FactsCache* const cache = results.cache.get();
    {
        TypePass pass(*pool, options.root, options.patterns, unitsUnder(inputs.root, inputs.units), *preprocessor,
                      progress, &*inputs.excluded);
        if (options.report == Report::Types)
            pass.dropDependencyInputs();
        pass.useCache(cache);
        pass.start();
        types = pass.wait();
    }
    if (cache) {
        cache->saveStamps();
        results.cacheCleaned = cleanAside(*cache, parallelOn(*pool));
    }
    progress.clear();
    results.typesSeconds = secondsSince(typesStart);
    if (cache && !cache->problem().empty())
        err << programName << ": "
            << Escaping::terminalSafe("cache " + cache->folder() + ": " + cache->problem() +
                                      ": the run goes on without keeping its results")
            << "\n" << std::flush;
    if (options.timings)
        err << timingLine("types", results.typesSeconds) << std::flush;
    if (options.timings && cache)
        err << programName << ": cache: " << cache->hits() << " files from the cache, " << cache->misses()
            << " analysed" << (cache->tookTree() ? " (the whole tree's result)" : "") << "\n" << std::flush;
    results.filesAnalysed = types.files.size();
    if (options.report == Report::Types) {
        results.preprocessorFreed = releaseAside(std::move(preprocessor));
        results.tableFreed = releaseAside(std::move(types.table));
        return true;
    }

    const Clock::time_point dependenciesStart = Clock::now();
    progress.begin(Progress::Phase::Dependencies);
    // The include graph searches the command line's folders, then those of
    // the database's units, each once, in the order first given.
    std::vector<std::string> includeDirs = options.includeDirs;
    for (const IncludeSearch::CompileUnit& unit : inputs.units)
        for (const std::string& dir : unit.includeDirs)
            if (std::find(includeDirs.begin(), includeDirs.end(), dir) == includeDirs.end())
                includeDirs.push_back(dir);
    auto& analysis = results.analysis;
    analysis = std::make_unique<const Dependencies::DependencyAnalysis>(types.types, *types.table, inputs.root,
                                                                        includeDirs, parallelOn(*pool));
    // The analysis holds copies of what it needs of the table and its entries.
    results.tableFreed = releaseAside(std::move(types.table));
    results.entriesFreed =
        releaseAside(std::make_unique<std::vector<TypeTable::TypeEntry>>(std::move(types.types)));
    {
        DependencyPass pass(*pool, *analysis, std::move(types.files), *preprocessor, progress);
        pass.start();
        results.dependencies = pass.wait();
    }
    results.preprocessorFreed = releaseAside(std::move(preprocessor));
    progress.clear();
    results.dependencySeconds = secondsSince(dependenciesStart);
    if (options.timings)
        err << timingLine("dependency", results.dependencySeconds) << std::flush;
    return true;
}

// The answers of a --deps run of `options` on another tree (the snapshot
// that --since makes): the same passes, the database's units moved there.
std::optional<DependencyGraph::DependencyAnswers> earlierAnswers(const Options& options, const PathInSnapshot& moved,
                                                                 std::ostream& err, bool errIsTerminal)
{
    RunInputs inputs;
    if (!readRunInputs(options, err, inputs))
        return std::nullopt;
    for (IncludeSearch::CompileUnit& unit : inputs.units) {
        unit.file = moved(unit.file);
        for (std::string& dir : unit.includeDirs)
            dir = moved(dir);
    }
    // The snapshot's folder is new each time: its entries would never serve again.
    Options uncached = options;
    uncached.cacheFolder.clear();
    PassResults results;
    if (!runPasses(uncached, inputs, err, errIsTerminal, results))
        return std::nullopt;
    return DependencyGraph::answerDependencies(results.dependencies.graph, inputs.root, options.grouping);
}

// Both passes of a run on one pool. Returns the status of a run whose report
// was handed to `out`; whether it was written is the caller's to check.
int analyze(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal, Escaping::NameStyle names)
{
    RunInputs inputs;
    if (!readRunInputs(options, err, inputs))
        return exitUsage;
    const std::string& root = inputs.root;
    GateInputs gate;
    if (!loadGateInputs(options, root, err, gate))
        return exitUsage;
    if (!options.since.empty() &&
        !loadSinceBaseline(options, root, err, gate, [&](const Options& earlier, const PathInSnapshot& moved) {
            return earlierAnswers(earlier, moved, err, errIsTerminal);
        }))
        return exitUsage;
    PassResults results;
    if (!runPasses(options, inputs, err, errIsTerminal, results))
        return exitUsage;
    const TypePassResult& types = results.types;
    Progress progress(err, errIsTerminal);
    progress.begin(Progress::Phase::Writing);

    if (options.report == Report::Types) {
        TypeSummary summary{types.files.size(), types.unreadable.size(), results.typesSeconds, types.unlisted.size()};
        if (options.format == Format::Json)
            writeTypesJson(out, types.types, results.pool.get());
        else
            writeTypesText(out, types.types, summary, names, results.pool.get());
        results.entriesFreed =
            releaseAside(std::make_unique<std::vector<TypeTable::TypeEntry>>(std::move(results.types.types)));
        progress.clear();
        return results.complete() ? exitComplete : exitUnreadable;
    }

    const Clock::time_point answersStart = Clock::now();
    const DependencyGraph::DependencyAnswers answers =
        DependencyGraph::answerDependencies(results.dependencies.graph, root, options.grouping);
    const DependencySummary summary{results.filesAnalysed,
                                    types.unreadable.size() + results.dependencies.unreadable.size(),
                                    results.typesSeconds, results.dependencySeconds, types.unlisted.size()};
    if (!options.writeBaselineFile.empty())
        progress.clear(); // writing the baseline may fail with a message
    const Clock::time_point reportStart = Clock::now();
    const DependencyOutcome outcome =
        writeDependencyOutput(out, err, options, root, results.dependencies.graph, answers, gate, summary, names);
    results.analysisFreed = releaseAside(std::move(results.analysis));
    progress.clear();
    if (options.timings) {
        out << std::flush;
        err << reportTimingLine(std::chrono::duration<double>(reportStart - answersStart).count(),
                                secondsSince(reportStart))
            << std::flush;
    }
    if (outcome.baselineFailed)
        return exitIncomplete;
    if (outcome.newViolations != 0)
        return exitViolations;
    return results.complete() ? exitComplete : exitUnreadable;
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
    Options options = parsed.options;
    // The environment names a cache unless the command line said.
    if (!options.cacheGiven)
        if (const char* folder = std::getenv("ORRISGATE_CACHE"))
            options.cacheFolder = folder;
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
