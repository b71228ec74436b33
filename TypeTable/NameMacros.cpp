/*
 * Keeps identifier macros in two tables and rewrites qualified names with them. A name can pass
 * from usable to unusable but not back, so a conflict found late also withdraws what was learned
 * before. All definitions must therefore be in before names are rewritten.
 */
#include "TypeTable/NameMacros.h"

namespace TypeTable {

using TypeExtraction::MacroStep;

namespace {

bool inCapitals(std::string_view word)
{
    for (char c : word)
        if (c >= 'a' && c <= 'z')
            return false;
    return !word.empty();
}

} // namespace

void NameMacros::add(const TypeExtraction::MacroDefinition& definition)
{
    if (!inCapitals(definition.name) || unusable.count(definition.name))
        return;
    const bool identifier = definition.steps.size() == 1 && definition.steps[0].kind == MacroStep::Kind::Use;
    if (!identifier) {
        // The mark outlasts the erase, so a later identifier definition of the same name is turned
        // away by the check at the top.
        unusable.emplace(definition.name, true);
        names.erase(definition.name);
        return;
    }
    names.emplace(definition.name, definition.steps[0].name);
}

// As NamespaceMacros::addAll: each task the names of one hash class.
void NameMacros::addAll(const std::vector<const TypeExtraction::MacroDefinition*>& inOrder, std::size_t parts,
                        const TypeExtraction::NamespaceMacros::RunTasks& run)
{
    // 10000 macros allow at most 10000 / 4096 + 1 = 3 tasks; fewer than 4096 take the plain loop
    // below.
    parts = std::min(parts, inOrder.size() / 4096 + 1);
    if (parts <= 1 || !names.empty() || !unusable.empty()) {
        for (const TypeExtraction::MacroDefinition* m : inOrder)
            add(*m);
        return;
    }
    std::vector<NameMacros> shards(parts);
    run(parts, [&](std::size_t p) {
        const std::hash<std::string_view> hash;
        // Each task walks the whole list, so the definitions of one name meet in one shard in
        // their given order, and no two shards share a key when they are merged.
        for (const TypeExtraction::MacroDefinition* m : inOrder)
            if (hash(m->name) % parts == p)
                shards[p].add(*m);
    });
    for (NameMacros& shard : shards) {
        names.merge(shard.names);
        unusable.merge(shard.unusable);
    }
}

std::string_view NameMacros::replace(std::string_view part) const
{
    // The limit ends a cycle such as A to B to A. The view returned points into the table or is
    // the argument itself.
    constexpr int maxDepth = 8;
    for (int depth = 0; depth < maxDepth; ++depth) {
        const auto found = names.find(std::string(part));
        if (found == names.end())
            break;
        part = found->second;
    }
    return part;
}

std::string NameMacros::apply(std::string_view qualified) const
{
    std::string out;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = qualified.find("::", begin);
        const std::string_view part = qualified.substr(begin, end == std::string_view::npos ? end : end - begin);
        out += inCapitals(part) ? replace(part) : part;
        if (end == std::string_view::npos)
            break;
        out += "::";
        begin = end + 2;
    }
    return out;
}

} // namespace TypeTable
