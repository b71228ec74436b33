/*
 * Turns a file's source into live text by picking the configuration of flags for its path and
 * running that configuration's unit preprocessor, whose result is repacked as a LiveSource. The
 * constructor builds one configuration per distinct set of database flags plus a fallback, and a
 * map from path to configuration that later calls only look up. In a dependency run, live() first
 * tries to rebuild the text from a line difference held in hashed, locked shards, and preprocesses
 * when no usable record is there. firstPassOver() frees the configurations in other runs; after
 * it, a call that needs one throws.
 */
#include "Analyze/SourcePreprocessor.h"

#include "Analyze/SourceText.h"
#include "IncludeSearch/DiskIncludeSearch.h"
#include "Preprocessor/UnitPreprocessor.h"

#include <map>
#include <stdexcept>
#include <system_error>
#include <mutex>
#include <tuple>

namespace Analyze {

namespace {

Preprocessor::Target targetOf(Target target)
{
    // There is no default case, so a compiler that checks switches can point out a new Target.
    // Linux, and a value outside the enumeration, reach the return below.
    switch (target) {
    case Target::Windows: return Preprocessor::Target::Windows;
    case Target::Msvc: return Preprocessor::Target::Msvc;
    case Target::Linux: break;
    }
    return Preprocessor::Target::Linux;
}

// Numbers without a case of their own become C++17: 17 itself, but also 0 or 98.
Preprocessor::Standard standardOf(int standard)
{
    switch (standard) {
    case 11: return Preprocessor::Standard::Cxx11;
    case 14: return Preprocessor::Standard::Cxx14;
    case 20: return Preprocessor::Standard::Cxx20;
    case 23: return Preprocessor::Standard::Cxx23;
    default: return Preprocessor::Standard::Cxx17;
    }
}

// A definition keeps its '=' even when the value is empty, so X with no value gives "X=". An
// undefinition is the bare name, and `value` is ignored.
Preprocessor::CommandLineMacro commandLineMacro(bool define, const std::string& name, const std::string& value)
{
    return Preprocessor::CommandLineMacro{define, define ? name + "=" + value : name};
}

// The disk search as the preprocessor asks for it. An include found nowhere
// may still be a system header the search does not cover: unknown, not
// absent, so that __has_include of it decides nothing.
class DiskResolver : public Preprocessor::IncludeResolver {
public:
    explicit DiskResolver(IncludeSearch::IncludeFolders folders) : search(std::move(folders), {}) {}

    Preprocessor::ResolvedInclude resolve(const std::string& includer, const std::string& name, bool angled) override
    {
        if (auto found = search.find(includer, name, angled))
            return {Preprocessor::IncludeStatus::Found, std::move(*found)};
        return {Preprocessor::IncludeStatus::Unknown, {}};
    }

    Preprocessor::ResolvedInclude resolveNext(const std::string& includer, const std::string& name, bool) override
    {
        // The unnamed third parameter is dropped: findNext takes no angled flag, so both include
        // forms continue the search alike.
        if (auto found = search.findNext(includer, name))
            return {Preprocessor::IncludeStatus::Found, std::move(*found)};
        return {Preprocessor::IncludeStatus::Unknown, {}};
    }

private:
    IncludeSearch::DiskIncludeSearch search;
};

std::optional<std::string> readWhole(const std::string& path)
{
    // The contents live only as long as this call, so the text is copied into a string. Every
    // outcome but Read gives an empty optional, with the reason lost.
    FileContents contents;
    if (readSource(path, contents).outcome != ReadOutcome::Read)
        return std::nullopt;
    return std::string(contents.text());
}

} // namespace

// One set of flags: its include search, cache and memo, shared by its units.
class SourcePreprocessor::Configuration {
public:
    // Members are initialised in the order of their declaration, not of this list. `flags` comes
    // first and describes `options` before the last initialiser moves them away; `unit` comes last
    // because it is handed the resolver, the header cache and the memo.
    Configuration(const std::string& root, const std::vector<std::string>& includeDirs,
                  Preprocessor::UnitOptions options)
        : flags(describe(root, includeDirs, options)), resolver(IncludeSearch::IncludeFolders(root, includeDirs)),
          headers(readWhole), unit(resolver, headers, memo, std::move(options))
    {
    }

    LiveSource live(const std::string& path, std::string_view text) { return liveOf(unit.run(path, text)); }

    void whenWalked(const std::string& header, std::function<void()> then) const
    {
        unit.whenWalked(header, std::move(then));
    }

    std::optional<LiveSource> liveIncluded(const std::string& path, std::string_view text,
                                           const std::string& includerPath, std::string_view includerText)
    {
        // The argument order turns round here: runIncluded takes the includer first and the
        // included file second.
        std::optional<Preprocessor::UnitResult> result = unit.runIncluded(includerPath, includerText, path, text);
        if (!result)
            return std::nullopt;
        return liveOf(std::move(*result));
    }

    Preprocessor::ResolvedInclude lookUpAgain(const Preprocessor::IncludeLookup& l)
    {
        // Goes through the same resolver as the unit, so the answer comes from the same folders.
        // `next` tells an include_next lookup from a plain one.
        return l.next ? resolver.resolveNext(l.includer, l.name, l.angled) : resolver.resolve(l.includer, l.name, l.angled);
    }

    const std::string flags;

private:
    static std::string describe(const std::string& root, const std::vector<std::string>& dirs,
                                const Preprocessor::UnitOptions& o)
    {
        // Each part length-prefixed, so that no two lists read alike.
        std::string d;
        // For example, "a/b" is written as "3:a/b", so a ':' or a digit inside a path cannot be
        // taken for the start of another part.
        const auto part = [&](const std::string& s) { d += std::to_string(s.size()) + ":" + s; };
        part(root);
        d += "I" + std::to_string(dirs.size());
        for (const std::string& dir : dirs)
            part(dir);
        d += "T" + std::to_string(static_cast<int>(o.target)) + "S" + std::to_string(static_cast<int>(o.standard));
        d += "M" + std::to_string(o.commandLine.size());
        // Macros are written in command-line order, so the same macros in another order give
        // another string. recordInputs does not enter the string at all.
        for (const Preprocessor::CommandLineMacro& m : o.commandLine) {
            d += m.define ? 'D' : 'U';
            part(m.text);
        }
        d += "L" + std::to_string(o.maxIncludeDepth) + "," + std::to_string(o.maxIncludedFiles);
        return d;
    }

    static LiveSource liveOf(Preprocessor::UnitResult result)
    {
        // The initialisers follow the order of LiveSource's fields. The empty braces stand for
        // includedFiles, which the loop below fills; adding or moving a field there means changing
        // this list too.
        LiveSource live{std::move(result.liveText), std::move(result.warnings), {},
                        std::move(result.definedInDeadBranches), result.testsUndefinedMacro,
                        std::move(result.inputs)};
        // Includes that were not found have no path to report and are left out.
        for (Preprocessor::LiveInclude& include : result.includes)
            if (include.status == Preprocessor::IncludeStatus::Found)
                live.includedFiles.emplace_back(std::move(include.path), include.line);
        return live;
    }

    // These three must stay declared above `unit`: it is built from them, and being last it is
    // also destroyed before them.
    DiskResolver resolver;
    Preprocessor::HeaderCache headers;
    // Bounded below the memo's own default, for the run's peak memory. At
    // 32 MiB the memo of /usr/include was full before the units that include
    // the heaviest headers (a header library's preprocessor iterations, over
    // a second a walk) came, and every such unit walked them again.
    Preprocessor::IncludeMemo memo{std::size_t(64) << 20};
    // Built once (its initial table from the predefined macros and the
    // command line) and run by every worker at once.
    Preprocessor::UnitPreprocessor unit;
};

std::string describeWarning(const Preprocessor::PreprocessorWarning& warning)
{
    return "orrisgate-analyze: " + warning.file + ":" + std::to_string(warning.line) + ": " + warning.subject + ": " +
           warning.message;
}

bool WarningOrder::operator()(const Preprocessor::PreprocessorWarning& a,
                              const Preprocessor::PreprocessorWarning& b) const
{
    // All four fields take part, so two warnings count as equivalent only when they are the same
    // in each; an ordered set with this order drops exact repeats and nothing else.
    return std::tie(a.file, a.line, a.subject, a.message) < std::tie(b.file, b.line, b.subject, b.message);
}

SourcePreprocessor::SourcePreprocessor(const Options& options, const std::vector<IncludeSearch::CompileUnit>& units)
    : keepBetweenPasses(options.report == Report::Dependencies)
{
    // Builds the configuration for one database unit, or from the command line alone when `unit`
    // is null. Folders and macros are appended after the command line's, which keeps their
    // precedence.
    const auto configure = [&](const IncludeSearch::CompileUnit* unit) {
        std::vector<std::string> dirs = options.includeDirs;
        Preprocessor::UnitOptions unitOptions;
        unitOptions.target = targetOf(options.target);
        int standard = options.standard;
        if (unit) {
            dirs.insert(dirs.end(), unit->includeDirs.begin(), unit->includeDirs.end());
            // A standard of 0 in a unit leaves the options' standard in place.
            if (!options.standardGiven && unit->standard != 0)
                standard = unit->standard;
        }
        unitOptions.standard = standardOf(standard);
        // Inputs are recorded only when a cache folder is set, since otherwise LiveSource::inputs
        // has no use.
        unitOptions.recordInputs = !options.cacheFolder.empty();
        for (const MacroOption& m : options.macros)
            unitOptions.commandLine.push_back(commandLineMacro(m.define, m.name, m.value));
        if (unit)
            for (const IncludeSearch::MacroFlag& m : unit->macros)
                unitOptions.commandLine.push_back(commandLineMacro(m.define, m.name, m.value));
        return std::make_unique<Configuration>(options.root, dirs, std::move(unitOptions));
    };
    // Slot 0 is filled even when there are no units, so configurationOf() can fall back on front()
    // without a further check.
    configurations.push_back(configure(units.empty() ? nullptr : &units.front()));
    // Units with the same flags share one configuration (and so one memo).
    std::map<std::tuple<std::vector<std::string>, std::vector<std::string>, int>, Configuration*> shared;
    for (const IncludeSearch::CompileUnit& unit : units) {
        std::vector<std::string> macros;
        for (const IncludeSearch::MacroFlag& m : unit.macros)
            macros.push_back((m.define ? "D" : "U") + m.name + "=" + m.value);
        // A key seen for the first time yields a null pointer, and the reference lets the code
        // below fill it in place. Folder and macro order are part of the key, because both can
        // change the result.
        auto& configuration = shared[{unit.includeDirs, macros, unit.standard}];
        if (!configuration) {
            configurations.push_back(configure(&unit));
            // The raw pointer stays good while the vector grows: growing moves the unique_ptrs,
            // not the configurations they own.
            configuration = configurations.back().get();
        }
        // emplace does not overwrite, so a file listed more than once keeps the flags of its first
        // entry.
        byFile.emplace(unit.file, configuration);
    }
}

// Defined here, where Configuration is complete, because the unique_ptrs need its full type to
// delete it.
SourcePreprocessor::~SourcePreprocessor() = default;

// Matches the path as an exact string; a path spelled differently from the database's gets the
// fallback. Changes no state, so workers may call it together as long as firstPassOver() is not
// running.
SourcePreprocessor::Configuration& SourcePreprocessor::configurationOf(const std::string& path) const
{
    if (configurations.empty())
        throw std::logic_error("SourcePreprocessor used after firstPassOver");
    const auto found = byFile.find(path);
    return found == byFile.end() ? *configurations.front() : *found->second;
}

std::string SourcePreprocessor::flagsOf(const std::string& path) const
{
    return configurationOf(path).flags;
}

Preprocessor::ResolvedInclude SourcePreprocessor::lookUpAgain(const std::string& path,
                                                              const Preprocessor::IncludeLookup& lookup)
{
    return configurationOf(path).lookUpAgain(lookup);
}

void SourcePreprocessor::firstPassOver()
{
    if (keepBetweenPasses)
        return;
    // The map holds raw pointers into the configurations, so it is emptied before they go.
    byFile.clear();
    // The vector is held through a shared_ptr so that this function can still reach it if the
    // thread fails to start. Moved into the task alone, it would not be available to the handler
    // below.
    auto held = std::make_shared<std::vector<std::unique_ptr<Configuration>>>(std::move(configurations));
    // A moved-from vector has no promised content, and configurationOf() relies on an empty one to
    // detect a late call.
    configurations.clear();
    try {
        released = std::async(std::launch::async, [held] { held->clear(); });
    } catch (const std::system_error&) {
        // No thread could be started, so the memory is freed on this one: slower for the caller,
        // with the same result.
        held->clear();
    }
}

namespace {

// std::hash promises equal results only within one run of the program, which suffices because
// these hashes are kept in memory and compared in the same run.
std::uint64_t sourceHashOf(std::string_view text) { return std::hash<std::string_view>()(text); }

// The next line of `text` from `at`, its line end included.
std::string_view lineAt(std::string_view text, std::size_t at)
{
    // In "ab\ncd", position 0 gives "ab\n", 3 gives "cd" and 5, the end, gives an empty view. A
    // position past the end would make substr throw.
    const std::size_t end = text.find('\n', at);
    return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at + 1);
}

} // namespace

// Walks source and live text in step and stores the live lines that differ. Source "a\nX\nb\n"
// with live text "a\n1\nb\n" gives lines {1} and text "1\n". This stays small because
// preprocessing keeps line numbers; one shifted line would make nearly every later line differ.
SourcePreprocessor::KeptLines SourcePreprocessor::keep(std::string_view source, const LiveSource& live)
{
    KeptLines k;
    k.sourceHash = sourceHashOf(source);
    k.sourceSize = source.size();
    k.warnings = live.warnings;
    const std::string_view out = live.text;
    std::size_t a = 0;
    std::size_t b = 0;
    std::uint32_t line = 0;
    // Runs until both texts are used up. The shorter one then yields empty lines, so extra live
    // lines are stored, and missing ones are recorded with no text.
    while (a < source.size() || b < out.size()) {
        const std::string_view from = lineAt(source, a);
        const std::string_view to = lineAt(out, b);
        if (from != to) {
            k.lines.push_back(line);
            k.text.append(to);
        }
        a += from.size();
        b += to.size();
        ++line;
    }
    // The record stays in memory until the second pass takes it, so spare capacity is given back.
    k.lines.shrink_to_fit();
    k.text.shrink_to_fit();
    return k;
}

// The reverse of keep(): copies source lines and puts the stored ones in their places. Only text
// and warnings are set; the other fields of `live` stay as the caller passed them.
bool SourcePreprocessor::restore(std::string_view source, const KeptLines& k, LiveSource& live)
{
    // The size is compared first, which spares hashing a text whose length already differs.
    if (source.size() != k.sourceSize || sourceHashOf(source) != k.sourceHash)
        return false;
    live.text.clear();
    // An upper bound, since each line comes from either the source or the record, so appending
    // does not reallocate.
    live.text.reserve(source.size() + k.text.size());
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t next = 0; // index into k.lines
    // The second condition covers stored lines that lie beyond the end of the source.
    for (std::uint32_t line = 0; a < source.size() || next < k.lines.size(); ++line) {
        const std::string_view from = lineAt(source, a);
        a += from.size();
        if (next < k.lines.size() && k.lines[next] == line) {
            const std::string_view to = lineAt(k.text, b);
            b += to.size();
            live.text.append(to);
            ++next;
        } else {
            live.text.append(from);
        }
    }
    live.warnings = k.warnings;
    return true;
}

SourcePreprocessor::KeptShard& SourcePreprocessor::keptShardOf(const std::string& path)
{
    return kept[std::hash<std::string>{}(path) % keptShardCount];
}

bool SourcePreprocessor::takeKept(const std::string& path, KeptLines& record)
{
    KeptShard& shard = keptShardOf(path);
    decltype(shard.records)::node_type node;
    {
        std::lock_guard<std::mutex> lock(shard.mutex);
        const auto it = shard.records.find(path);
        if (it == shard.records.end())
            return false;
        // extract() unlinks the record without copying or freeing it, so the lock covers just the
        // search and the unlinking.
        node = shard.records.extract(it);
    }
    // Freed out of the lock: another worker allocated it.
    record = std::move(node.mapped());
    return true;
}

// With `replace` the new record wins; without it one already there stays, so live() cannot
// overwrite what keepForSecondPass() stored.
void SourcePreprocessor::putKept(const std::string& path, KeptLines record, bool replace)
{
    KeptShard& shard = keptShardOf(path);
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (replace)
        shard.records[path] = std::move(record);
    else
        shard.records.emplace(path, std::move(record));
}

LiveSource SourcePreprocessor::live(const std::string& path, std::string_view text)
{
    // Tells the first call from the second. The first finds no record, preprocesses and stores
    // one; the second takes it out and normally returns the restored text.
    bool had = false;
    if (keepBetweenPasses) {
        KeptLines record;
        had = takeKept(path, record);
        LiveSource restored;
        if (had && restore(text, record, restored))
            return restored;
    }
    LiveSource result = configurationOf(path).live(path, text);
    // When a record was found but no longer matched, this was already the second call, so the new
    // result is not stored again.
    if (keepBetweenPasses && !had)
        putKept(path, keep(text, result), false);
    return result;
}

void SourcePreprocessor::whenWalked(const std::string& path, const std::string& header, std::function<void()> then)
{
    configurationOf(path).whenWalked(header, std::move(then));
}

std::optional<LiveSource> SourcePreprocessor::liveIncluded(const std::string& path, std::string_view text,
                                                           const std::string& includerPath,
                                                           std::string_view includerText)
{
    return configurationOf(path).liveIncluded(path, text, includerPath, includerText);
}

void SourcePreprocessor::keepForSecondPass(const std::string& path, std::string_view text, const LiveSource& live)
{
    if (!keepBetweenPasses)
        return;
    // `text` must be the source that `live` was made from: its hash is what the second pass checks
    // before it uses the record.
    putKept(path, keep(text, live), true);
}

} // namespace Analyze
