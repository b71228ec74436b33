#include "TypeTable/TypeTable.h"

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
                         std::move(types.macros)});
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
            for (std::size_t i = 0; i < f.definitions.size(); ++i) {
                TypeEntry entry{std::move(f.definitions[i]), f.path};
                if (!qualified[i].empty())
                    entry.definition.qualified = std::move(qualified[i]);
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
    // The runs of both lists are merged pairwise, level by level, in place;
    // the merges of one level run as tasks.
    struct List {
        std::vector<TypeEntry> all;
        std::vector<std::size_t> bounds{0};
    };
    List lists[2];
    for (int k = 0; k < 2; ++k) {
        std::vector<TypeEntry> Run::*part = k == 0 ? &Run::entries : &Run::declared;
        std::size_t total = 0;
        for (const Run& d : done)
            total += (d.*part).size();
        lists[k].all.reserve(total);
        for (Run& d : done) {
            std::move((d.*part).begin(), (d.*part).end(), std::back_inserter(lists[k].all));
            (d.*part) = std::vector<TypeEntry>();
            lists[k].bounds.push_back(lists[k].all.size());
        }
    }
    done.clear();
    struct Merge {
        std::vector<TypeEntry>* all;
        std::size_t first, middle, last;
    };
    for (;;) {
        std::vector<Merge> merges;
        for (List& l : lists) {
            std::vector<std::size_t> next{0};
            for (std::size_t i = 0; i + 1 < l.bounds.size(); i += 2) {
                if (i + 2 < l.bounds.size()) {
                    merges.push_back(Merge{&l.all, l.bounds[i], l.bounds[i + 1], l.bounds[i + 2]});
                    next.push_back(l.bounds[i + 2]);
                } else {
                    next.push_back(l.bounds[i + 1]);
                }
            }
            l.bounds = std::move(next);
        }
        if (merges.empty())
            break;
        run(merges.size(), [&](std::size_t i) {
            const Merge& m = merges[i];
            const auto at = [&](std::size_t n) { return m.all->begin() + std::ptrdiff_t(n); };
            std::inplace_merge(at(m.first), at(m.middle), at(m.last), less);
        });
    }
    std::vector<TypeEntry> entries = std::move(lists[0].all);
    declared = std::move(lists[1].all);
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
