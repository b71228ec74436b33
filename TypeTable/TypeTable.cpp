#include "TypeTable/TypeTable.h"

#include "TypeTable/NameMacros.h"
#include "TypeTable/ScopeReplay.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace TypeTable {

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

std::vector<TypeEntry> TypeTable::finish()
{
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    NameMacros nameMacros;
    for (const File& f : files)
        for (const auto& m : f.macros) {
            macros.add(m, f.path);
            nameMacros.add(m);
        }
    macros.resolve();

    std::unordered_set<std::string> inlineNamespaces;
    for (const File& f : files)
        for (const ScopeEvent& e : f.events)
            if (e.kind == ScopeEvent::Kind::Open && e.scope == ScopeKind::InlineNamespace)
                inlineNamespaces.insert(f.eventText.substr(e.textBegin, e.textLength));
    for (const auto& entry : macros.all())
        for (const MacroStep& step : entry.second)
            if (step.kind == MacroStep::Kind::Open && step.scope == ScopeKind::InlineNamespace)
                inlineNamespaces.insert(step.name);

    std::vector<TypeEntry> entries;
    for (File& f : files) {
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
            (entry.definition.declaration ? declared : entries).push_back(std::move(entry));
        }
        f.definitions.clear();
        f.events.clear();
        f.eventText.clear();
    }
    auto key = [](const TypeEntry& e) {
        return std::tie(e.definition.qualified, e.file, e.definition.line, e.definition.name);
    };
    std::sort(entries.begin(), entries.end(), [&](const TypeEntry& a, const TypeEntry& b) {
        if (key(a) != key(b))
            return key(a) < key(b);
        return a.definition.kind < b.definition.kind;
    });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [&](const TypeEntry& a, const TypeEntry& b) {
                                  return key(a) == key(b) && a.definition.kind == b.definition.kind;
                              }),
                  entries.end());
    std::sort(declared.begin(), declared.end(), [&](const TypeEntry& a, const TypeEntry& b) { return key(a) < key(b); });
    return entries;
}

const std::vector<TypeEntry>& TypeTable::declarations() const
{
    return declared;
}

} // namespace TypeTable
