#include "Dependencies/DependencyAnalysis.h"

#include "Dependencies/IncludeChain.h"
#include "Dependencies/IncludeGraph.h"
#include "Dependencies/MacroUses.h"
#include "Dependencies/TypeIndex.h"
#include "Dependencies/UseScanner.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

namespace Dependencies {

namespace {

// The files numbered in path order, so that every order the include graph
// gives (includers, hence the rest of the units) depends on the tree alone,
// not on the order in which the type pass's results arrived.
DependencyAnalysis::FileIncludes inPathOrder(DependencyAnalysis::FileIncludes includes)
{
    std::sort(includes.begin(), includes.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    return includes;
}

} // namespace

struct DependencyAnalysis::Data {
    Data(const std::vector<TypeTable::TypeEntry>& definitions, const std::vector<TypeTable::TypeEntry>& declarations,
         const FileIncludes& includes, const TypeExtraction::NamespaceMacros* namespaceMacros,
         const std::string& root, const std::vector<std::string>& includeDirs, const FileDefines& defines,
         const ParallelFor& parallel, const std::vector<std::pair<std::string, std::string>>& scopes = {})
        : enclosing(scopes.begin(), scopes.end())
    {
        // The graph and the index, and what needs neither, at once.
        MacroUses::Names names;
        parallel(2, [&](std::size_t part) {
            if (part == 0) {
                graph.emplace(inPathOrder(includes), root, includeDirs, parallel);
                index.emplace(definitions, declarations, *graph, parallel);
                return;
            }
            names = MacroUses::numberNames(defines);
            // NamespaceMacros holds views into itself, so it is rebuilt, not copied.
            if (namespaceMacros != nullptr) {
                for (const auto& [name, steps] : namespaceMacros->all())
                    macros.add({name, steps});
                macros.resolve();
            }
        });
        macroUses.emplace(defines, names, *index, *graph, parallel);
    }
    // Made once by the constructor, then never changed.
    std::optional<IncludeGraph> graph;
    std::optional<TypeIndex> index;
    TypeExtraction::NamespaceMacros macros;
    std::optional<MacroUses> macroUses;
    std::unordered_map<std::string, std::string> enclosing; // file -> the scope its text lies in
};

DependencyAnalysis::DependencyAnalysis(const std::vector<TypeTable::TypeEntry>& table,
                                       const TypeTable::TypeTable& merged, std::string root,
                                       std::vector<std::string> includeDirs, const ParallelFor& parallel)
    : data(std::make_unique<const Data>(table, merged.declarations(), merged.includes(), &merged.namespaceMacros(),
                                        root, includeDirs, merged.defines(), parallel, merged.enclosingScopes()))
{
}

DependencyAnalysis::DependencyAnalysis(const std::vector<TypeTable::TypeEntry>& table, const FileIncludes& includes,
                                       const TypeExtraction::NamespaceMacros* macros, std::string root,
                                       std::vector<std::string> includeDirs, const FileDefines& defines,
                                       const ParallelFor& parallel)
    : data(std::make_unique<const Data>(table, std::vector<TypeTable::TypeEntry>(), includes, macros, root,
                                        includeDirs, defines, parallel))
{
}

DependencyAnalysis::~DependencyAnalysis() = default;

FileDependencies DependencyAnalysis::analyzeFile(const std::string& file, std::string_view source) const
{
    FileDependencies result;
    result.file = file;
    const auto known = data->graph->find(file);
    const std::size_t self = known ? *known : std::numeric_limits<std::size_t>::max();
    const IncludeSight visible(known ? &*data->graph : nullptr, self);
    // The rest of the units is needed only where the includes see no
    // definition, so it is made when first asked for.
    const auto scope = data->enclosing.find(file);
    const bool fragment = scope != data->enclosing.end();
    auto context = [this, known, self, fragment] {
        return known ? data->graph->context(self, fragment) : UnitOrder();
    };

    UseScanner scanner(*data->index, self, visible, context, data->macros.empty() ? nullptr : &data->macros,
                       data->macroUses->empty() ? nullptr : &*data->macroUses,
                       scope == data->enclosing.end() ? std::string() : scope->second);
    // The text is the file's live text: the branches its macros decide are
    // gone already, and directives use nothing.
    scanner.scan(source);
    result.cuts = scanner.cuts();

    // Uses come sorted by file number, then name id, then line; the result
    // is sorted by path, each file's names by name.
    std::vector<std::size_t> targets;
    for (const auto& use : scanner.uses()) {
        if (targets.empty() || targets.back() != use.file) {
            targets.push_back(use.file);
            result.dependsOn.push_back({data->index->path(use.file), {}, {}});
        }
        auto& uses = result.dependsOn.back().evidence.uses;
        if (uses.empty() || uses.back().type != data->index->qualifiedName(use.type))
            uses.push_back({data->index->qualifiedName(use.type), {}});
        if (use.line != 0)
            uses.back().lines.push_back(use.line);
    }
    if (known) {
        auto chains = includeChains(*data->graph, self, targets, visible);
        for (std::size_t position = 0; position < targets.size(); ++position)
            result.dependsOn[position].evidence.via = std::move(chains[position]);
    }
    for (auto& dependency : result.dependsOn) {
        auto& uses = dependency.evidence.uses;
        std::sort(uses.begin(), uses.end(),
                  [](const TypeUse& left, const TypeUse& right) { return left.type < right.type; });
        for (const auto& use : uses)
            dependency.types.push_back(use.type);
    }
    std::sort(result.dependsOn.begin(), result.dependsOn.end(),
              [](const Dependency& left, const Dependency& right) { return left.file < right.file; });
    return result;
}

} // namespace Dependencies
