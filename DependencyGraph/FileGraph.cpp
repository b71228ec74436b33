/*
 * Builds a graph of files from their dependency lists and reports its nodes, edges and cycles.
 * add() merges each list into a nested sorted map and makes every dependency a node as well, so
 * both ends of an edge can be looked up later. files() and edges() walk that map in its own order,
 * while cycles() numbers the nodes in the same order and passes index lists to the component
 * search. cycleMembership() turns the resulting cycles into a lookup by file.
 */
#include "DependencyGraph/FileGraph.h"

#include "Dependencies/StronglyConnected.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace DependencyGraph {

namespace {

// `into` must already be sorted and unique; `more` may come in any order.
void mergeSorted(std::vector<std::string>& into, const std::vector<std::string>& more)
{
    std::vector<std::string> merged;
    merged.reserve(into.size() + more.size());
    std::vector<std::string> sortedMore(more);
    std::sort(sortedMore.begin(), sortedMore.end());
    std::set_union(into.begin(), into.end(), sortedMore.begin(), sortedMore.end(), std::back_inserter(merged));
    // set_union keeps repeats found within one input, so {A} with {A, A} is still {A, A} before
    // this line.
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    into = std::move(merged);
}

// Adds `more` to `into`, both sorted by type with sorted unique lines.
void mergeUses(std::vector<Dependencies::TypeUse>& into, const std::vector<Dependencies::TypeUse>& more)
{
    for (const auto& use : more) {
        auto at = std::lower_bound(into.begin(), into.end(), use.type,
                                   [](const Dependencies::TypeUse& left, const std::string& type) {
                                       return left.type < type;
                                   });
        if (at == into.end() || at->type != use.type) {
            // Inserting at the lower bound keeps `into` ordered by type for the next binary
            // search; the lines are sorted here because a later merge takes them as sorted.
            at = into.insert(at, use);
            std::sort(at->lines.begin(), at->lines.end());
            at->lines.erase(std::unique(at->lines.begin(), at->lines.end()), at->lines.end());
            continue;
        }
        std::vector<std::uint32_t> lines;
        lines.reserve(at->lines.size() + use.lines.size());
        std::vector<std::uint32_t> sortedMore(use.lines);
        std::sort(sortedMore.begin(), sortedMore.end());
        std::set_union(at->lines.begin(), at->lines.end(), sortedMore.begin(), sortedMore.end(),
                       std::back_inserter(lines));
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        at->lines = std::move(lines);
    }
}

} // namespace

std::size_t FileEdge::weight() const
{
    std::size_t lines = 0;
    for (const auto& use : evidence.uses)
        lines += use.lines.size();
    // Lines are counted per type, so two types used on one line add 2.
    return lines == 0 ? 1 : lines;
}

void FileGraph::add(const Dependencies::FileDependencies& dependencies)
{
    // Creates the node even when the list is empty. The reference stays valid while nodes are
    // added below, since std::map does not move its elements.
    auto& out = adjacency[dependencies.file];
    for (const auto& dependency : dependencies.dependsOn) {
        if (dependency.file == dependencies.file)
            continue;
        auto [edge, added] = out.try_emplace(dependency.file);
        mergeSorted(edge->second.types, dependency.types);
        // Only a new edge takes the via, so a later add cannot replace it.
        if (added)
            edge->second.evidence.via = dependency.evidence.via;
        mergeUses(edge->second.evidence.uses, dependency.evidence.uses);
        adjacency.try_emplace(dependency.file);
    }
}

std::vector<std::string> FileGraph::files() const
{
    std::vector<std::string> result;
    result.reserve(adjacency.size());
    for (const auto& [file, out] : adjacency)
        result.push_back(file);
    return result;
}

std::vector<FileEdge> FileGraph::edges() const
{
    std::vector<FileEdge> result;
    for (const auto& [from, out] : adjacency)
        for (const auto& [to, edge] : out)
            result.push_back({from, to, edge.types, edge.evidence});
    return result;
}

std::vector<std::vector<std::string>> FileGraph::cycles() const
{
    // Nodes are numbered in file order, so the components depend only on the graph.
    std::map<std::string, std::size_t> number;
    // Pointers to the map's own keys, valid because the graph does not change during this call.
    std::vector<const std::string*> names;
    for (const auto& entry : adjacency) {
        number.emplace(entry.first, names.size());
        names.push_back(&entry.first);
    }
    std::vector<std::vector<std::size_t>> successors(names.size());
    std::size_t node = 0;
    for (const auto& [from, out] : adjacency) {
        for (const auto& edge : out)
            successors[node].push_back(number.at(edge.first));
        ++node;
    }

    std::vector<std::vector<std::string>> result;
    for (const auto& component : Dependencies::stronglyConnectedComponents(successors)) {
        // A component of one file is no cycle, as add() drops self edges.
        if (component.size() < 2)
            continue;
        std::vector<std::string> members;
        members.reserve(component.size());
        for (std::size_t member : component)
            members.push_back(*names[member]);
        std::sort(members.begin(), members.end());
        result.push_back(std::move(members));
    }
    // Components share no file, so their first names differ and the order is fully determined.
    std::sort(result.begin(), result.end(),
              [](const auto& left, const auto& right) { return left.front() < right.front(); });
    return result;
}

std::map<std::string, std::size_t> cycleMembership(const std::vector<std::vector<std::string>>& cycles)
{
    std::map<std::string, std::size_t> membership;
    for (std::size_t index = 0; index < cycles.size(); ++index)
        for (const auto& file : cycles[index])
            membership.emplace(file, index);
    return membership;
}

} // namespace DependencyGraph
