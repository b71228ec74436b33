#include "TypeTable/TypeTable.h"

#include "TypeTable/EnclosingScopes.h"
#include "TypeTable/NameMacros.h"
#include "TypeTable/ScopeReplay.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <unordered_set>

namespace TypeTable {

namespace {

// Qualified name, file, line, name, kind, then specialisation: negative,
// zero or positive as for a three-way comparison.
int entryOrder(const TypeEntry& a, const TypeEntry& b)
{
    if (int c = a.definition.qualified.compare(b.definition.qualified))
        return c;
    if (int c = a.file.compare(b.file))
        return c;
    if (a.definition.line != b.definition.line)
        return a.definition.line < b.definition.line ? -1 : 1;
    if (int c = a.definition.name.compare(b.definition.name))
        return c;
    if (a.definition.kind != b.definition.kind)
        return a.definition.kind < b.definition.kind ? -1 : 1;
    return int(a.definition.specialisation) - int(b.definition.specialisation);
}

// The sorted runs (in file order) as one sorted list, in up to `parts`
// tasks given to `run`, each of which merges one range of keys from every
// run: the ranges are cut at keys sampled from the runs, the same in every
// run, so equal entries stay in one task, where the earlier run's come
// first (as a stable merge of the runs in order gives them).
template <typename Run, typename Less>
std::vector<TypeEntry> mergeRuns(std::vector<Run>& runs, std::vector<TypeEntry> Run::*part, std::size_t parts,
                                 const TypeTable::RunTasks& run, const Less& less)
{
    std::size_t total = 0;
    for (const Run& r : runs)
        total += (r.*part).size();
    if (runs.size() == 1)
        return std::move(runs[0].*part);
    const std::size_t pieces = std::max<std::size_t>(1, std::min(parts, total / 4096));
    std::vector<const TypeEntry*> sample;
    for (const Run& r : runs)
        for (std::size_t j = 1; j < pieces && !(r.*part).empty(); ++j)
            sample.push_back(&(r.*part)[(r.*part).size() * j / pieces]);
    std::sort(sample.begin(), sample.end(), [&](const TypeEntry* a, const TypeEntry* b) { return less(*a, *b); });
    // bounds[p][r]: where piece p starts in run r.
    std::vector<std::vector<std::size_t>> bounds(pieces + 1, std::vector<std::size_t>(runs.size(), 0));
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::vector<TypeEntry>& list = runs[r].*part;
        for (std::size_t p = 1; p < pieces; ++p)
            bounds[p][r] = std::size_t(
                std::lower_bound(list.begin(), list.end(), *sample[sample.size() * p / pieces], less) - list.begin());
        bounds[pieces][r] = list.size();
    }
    std::vector<std::size_t> offsets(pieces + 1, 0);
    for (std::size_t p = 0; p < pieces; ++p) {
        offsets[p + 1] = offsets[p];
        for (std::size_t r = 0; r < runs.size(); ++r)
            offsets[p + 1] += bounds[p + 1][r] - bounds[p][r];
    }
    std::vector<TypeEntry> out(total);
    run(pieces, [&](std::size_t p) {
        std::vector<std::size_t> at = bounds[p];
        // A heap of the runs by their next entry, the earlier run first among equals.
        const auto later = [&](std::size_t a, std::size_t b) {
            const TypeEntry& x = (runs[a].*part)[at[a]];
            const TypeEntry& y = (runs[b].*part)[at[b]];
            return less(y, x) || (!less(x, y) && b < a);
        };
        std::vector<std::size_t> heap;
        for (std::size_t r = 0; r < runs.size(); ++r)
            if (at[r] < bounds[p + 1][r])
                heap.push_back(r);
        std::make_heap(heap.begin(), heap.end(), later);
        std::size_t to = offsets[p];
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const std::size_t r = heap.back();
            out[to++] = std::move((runs[r].*part)[at[r]++]);
            if (at[r] < bounds[p + 1][r])
                std::push_heap(heap.begin(), heap.end(), later);
            else
                heap.pop_back();
        }
    });
    for (Run& r : runs)
        r.*part = std::vector<TypeEntry>();
    return out;
}

} // namespace

using TypeExtraction::MacroStep;
using TypeExtraction::ScopeEvent;
using TypeExtraction::ScopeKind;

void TypeTable::add(const std::string& file, TypeExtraction::FileTypes types)
{
    includeLists.emplace_back(file, std::move(types.includes));
    if (!types.defines.empty())
        defineLists.emplace_back(file, std::move(types.defines));
    files.push_back(File{file, std::move(types.definitions), std::move(types.events), std::move(types.eventText),
                         std::move(types.macros), includeLists.size() - 1});
}

void TypeTable::addIncludedFiles(const std::string& file, std::vector<std::pair<std::string, std::uint32_t>> included)
{
    if (!included.empty())
        includedFiles[file] = std::move(included);
}

std::unordered_map<std::string, std::string>
TypeTable::findEnclosingScopes(const std::unordered_set<std::string>& inlineNamespaces, std::size_t parts,
                               const RunTasks& run)
{
    // Only a directive after some scope event may stand in a scope.
    std::vector<std::size_t> candidates;
    for (std::size_t n = 0; n < files.size(); ++n) {
        bool scoped = false;
        for (const ScopeEvent& e : files[n].events) {
            if (e.kind == ScopeEvent::Kind::Open || e.kind == ScopeEvent::Kind::MacroWord)
                scoped = true;
            else if (e.kind == ScopeEvent::Kind::Include && scoped)
                break;
        }
        if (scoped && includedFiles.count(files[n].path) != 0)
            candidates.push_back(n);
    }
    std::unordered_map<std::string, std::vector<IncludeSite>> sites;
    if (candidates.empty())
        return {};
    // Each candidate's directives with their scopes, replayed in runs.
    const std::size_t runs = std::max<std::size_t>(1, std::min(parts, candidates.size() / 64));
    std::vector<std::vector<std::pair<std::string, IncludeSite>>> found(runs);
    run(runs, [&](std::size_t r) {
        for (std::size_t c = candidates.size() * r / runs; c < candidates.size() * (r + 1) / runs; ++c) {
            const File& f = files[candidates[c]];
            std::vector<std::pair<std::uint32_t, std::string>> scopes;
            replayScopes(f.events, f.eventText, 0, macros, inlineNamespaces, &scopes);
            const auto& directives = includeLists[f.includeList].second;
            const auto& resolved = includedFiles.at(f.path);
            for (auto& [index, scope] : scopes) {
                if (index >= directives.size())
                    continue;
                const std::uint32_t line = directives[index].line;
                for (const auto& [path, at] : resolved)
                    if (at == line && path != f.path)
                        found[r].emplace_back(path, IncludeSite{f.path, line, std::move(scope)});
            }
        }
    });
    for (auto& list : found)
        for (auto& [path, site] : list)
            sites[path].push_back(std::move(site));
    // Every include of the files not replayed stands at their global scope.
    std::unordered_set<std::string_view> replayed;
    for (std::size_t n : candidates)
        replayed.insert(files[n].path);
    for (const auto& [includer, resolved] : includedFiles) {
        if (replayed.count(includer) != 0)
            continue;
        for (const auto& [path, line] : resolved)
            if (path != includer)
                sites[path].push_back(IncludeSite{includer, line, std::string()});
    }
    std::unordered_map<std::string, std::string> scopes = ::TypeTable::enclosingScopes(sites);
    enclosing.assign(scopes.begin(), scopes.end());
    std::sort(enclosing.begin(), enclosing.end());
    return scopes;
}

const std::vector<std::pair<std::string, std::vector<TypeExtraction::IncludeDirective>>>& TypeTable::includes() const
{
    return includeLists;
}

void TypeTable::runHere(std::size_t count, const std::function<void(std::size_t)>& task)
{
    for (std::size_t i = 0; i < count; ++i)
        task(i);
}

std::vector<TypeEntry> TypeTable::finish(std::size_t parts, const RunTasks& run)
{
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    // The macros in path order, gathered and resolved in tasks split by name.
    std::vector<TypeExtraction::NamespaceMacros::Added> inOrder;
    std::vector<const TypeExtraction::MacroDefinition*> definitionsInOrder;
    for (const File& f : files)
        for (const auto& m : f.macros) {
            inOrder.push_back({&m, &f.path});
            definitionsInOrder.push_back(&m);
        }
    macros.addAll(inOrder, parts, run);
    NameMacros nameMacros;
    nameMacros.addAll(definitionsInOrder, parts, run);
    macros.resolve(parts, run);

    // The inline namespaces' names, gathered in runs of files.
    const std::size_t nameRuns = std::max<std::size_t>(1, std::min(parts, files.size() / 256));
    std::vector<std::unordered_set<std::string_view>> inlineNames(nameRuns);
    run(nameRuns, [&](std::size_t r) {
        for (std::size_t n = files.size() * r / nameRuns; n < files.size() * (r + 1) / nameRuns; ++n)
            for (const ScopeEvent& e : files[n].events)
                if (e.kind == ScopeEvent::Kind::Open && e.scope == ScopeKind::InlineNamespace)
                    inlineNames[r].insert(std::string_view(files[n].eventText).substr(e.textBegin, e.textLength));
    });
    std::unordered_set<std::string> inlineNamespaces;
    for (const auto& names : inlineNames)
        for (std::string_view name : names)
            inlineNamespaces.emplace(name);
    inlineNames.clear();
    for (const auto& entry : macros.all())
        for (const MacroStep& step : entry.second)
            if (step.kind == MacroStep::Kind::Open && step.scope == ScopeKind::InlineNamespace)
                inlineNamespaces.insert(step.name);

    const std::unordered_map<std::string, std::string> scopes = findEnclosingScopes(inlineNamespaces, parts, run);
    includedFiles.clear();

    // Each file is replayed on its own, in contiguous runs of files, one run
    // a task; each run's entries are sorted there, then the runs are
    // merged in file order. The order is total over every field a report
    // shows, so the result does not depend on how the files were split.
    const std::size_t runs = std::max<std::size_t>(1, std::min(parts, files.size() / 64));
    struct Run {
        std::vector<TypeEntry> entries;
        std::vector<TypeEntry> declared;
    };
    const auto less = [](const TypeEntry& a, const TypeEntry& b) { return entryOrder(a, b) < 0; };
    const auto replayRun = [&](std::size_t first, std::size_t last) {
        Run out;
        for (std::size_t n = first; n < last; ++n) {
            File& f = files[n];
            std::vector<std::string> qualified =
                replayScopes(f.events, f.eventText, f.definitions.size(), macros, inlineNamespaces);
            const auto scope = scopes.find(f.path);
            for (std::size_t i = 0; i < f.definitions.size(); ++i) {
                TypeEntry entry{std::move(f.definitions[i]), f.path};
                if (!qualified[i].empty())
                    entry.definition.qualified = std::move(qualified[i]);
                if (scope != scopes.end())
                    entry.definition.qualified = scope->second + "::" + entry.definition.qualified;
                if (!nameMacros.empty()) {
                    entry.definition.qualified = nameMacros.apply(entry.definition.qualified);
                    entry.definition.name = nameMacros.apply(entry.definition.name);
                }
                (entry.definition.declaration ? out.declared : out.entries).push_back(std::move(entry));
            }
            f.definitions.clear();
            f.events.clear();
            f.eventText.clear();
        }
        std::sort(out.entries.begin(), out.entries.end(), less);
        std::sort(out.declared.begin(), out.declared.end(), less);
        return out;
    };
    std::vector<Run> done(runs);
    run(runs, [&](std::size_t r) { done[r] = replayRun(files.size() * r / runs, files.size() * (r + 1) / runs); });
    std::vector<TypeEntry> entries = mergeRuns(done, &Run::entries, parts, run, less);
    declared = mergeRuns(done, &Run::declared, parts, run, less);
    done.clear();
    // A definition seen twice (two conditional branches) is kept once: the
    // first of its group, the plain one before a specialisation.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const TypeEntry& a, const TypeEntry& b) {
                                  return a.definition.kind == b.definition.kind && a.definition.line == b.definition.line &&
                                         a.definition.qualified == b.definition.qualified && a.file == b.file &&
                                         a.definition.name == b.definition.name;
                              }),
                  entries.end());
    return entries;
}

const std::vector<TypeEntry>& TypeTable::declarations() const
{
    return declared;
}

} // namespace TypeTable
