#include "Analyze/SourcePreprocessor.h"

#include "Analyze/SourceText.h"
#include "IncludeSearch/DiskIncludeSearch.h"
#include "Preprocessor/UnitPreprocessor.h"

#include <map>
#include <mutex>
#include <tuple>

namespace Analyze {

namespace {

Preprocessor::Target targetOf(Target target)
{
    switch (target) {
    case Target::Windows: return Preprocessor::Target::Windows;
    case Target::Msvc: return Preprocessor::Target::Msvc;
    case Target::Linux: break;
    }
    return Preprocessor::Target::Linux;
}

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

private:
    IncludeSearch::DiskIncludeSearch search;
};

std::optional<std::string> readWhole(const std::string& path)
{
    FileContents contents;
    if (readSource(path, contents).outcome != ReadOutcome::Read)
        return std::nullopt;
    return std::string(contents.text());
}

} // namespace

// One set of flags: its include search, cache and memo, shared by its units.
class SourcePreprocessor::Configuration {
public:
    Configuration(const std::string& root, const std::vector<std::string>& includeDirs,
                  Preprocessor::UnitOptions options)
        : resolver(IncludeSearch::IncludeFolders(root, includeDirs)), headers(readWhole),
          unit(resolver, headers, memo, std::move(options))
    {
    }

    LiveSource live(const std::string& path, std::string_view text)
    {
        Preprocessor::UnitResult result = unit.run(path, text);
        return LiveSource{std::move(result.liveText), std::move(result.warnings)};
    }

private:
    DiskResolver resolver;
    Preprocessor::HeaderCache headers;
    Preprocessor::IncludeMemo memo;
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
    return std::tie(a.file, a.line, a.subject, a.message) < std::tie(b.file, b.line, b.subject, b.message);
}

SourcePreprocessor::SourcePreprocessor(const Options& options, const std::vector<IncludeSearch::CompileUnit>& units)
{
    const auto configure = [&](const IncludeSearch::CompileUnit* unit) {
        std::vector<std::string> dirs = options.includeDirs;
        Preprocessor::UnitOptions unitOptions;
        unitOptions.target = targetOf(options.target);
        int standard = options.standard;
        if (unit) {
            dirs.insert(dirs.end(), unit->includeDirs.begin(), unit->includeDirs.end());
            if (!options.standardGiven && unit->standard != 0)
                standard = unit->standard;
        }
        unitOptions.standard = standardOf(standard);
        for (const MacroOption& m : options.macros)
            unitOptions.commandLine.push_back(commandLineMacro(m.define, m.name, m.value));
        if (unit)
            for (const IncludeSearch::MacroFlag& m : unit->macros)
                unitOptions.commandLine.push_back(commandLineMacro(m.define, m.name, m.value));
        return std::make_unique<Configuration>(options.root, dirs, std::move(unitOptions));
    };
    configurations.push_back(configure(units.empty() ? nullptr : &units.front()));
    // Units with the same flags share one configuration (and so one memo).
    std::map<std::tuple<std::vector<std::string>, std::vector<std::string>, int>, Configuration*> shared;
    for (const IncludeSearch::CompileUnit& unit : units) {
        std::vector<std::string> macros;
        for (const IncludeSearch::MacroFlag& m : unit.macros)
            macros.push_back((m.define ? "D" : "U") + m.name + "=" + m.value);
        auto& configuration = shared[{unit.includeDirs, macros, unit.standard}];
        if (!configuration) {
            configurations.push_back(configure(&unit));
            configuration = configurations.back().get();
        }
        byFile.emplace(unit.file, configuration);
    }
}

SourcePreprocessor::~SourcePreprocessor() = default;

LiveSource SourcePreprocessor::live(const std::string& path, std::string_view text)
{
    const auto found = byFile.find(path);
    return (found == byFile.end() ? *configurations.front() : *found->second).live(path, text);
}

} // namespace Analyze
