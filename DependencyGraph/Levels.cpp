#include "DependencyGraph/Levels.h"

#include "Dependencies/StronglyConnected.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <functional>

namespace DependencyGraph {

namespace {

// The graph with each strongly connected component one node. Components are
// numbered in the order stronglyConnectedComponents gives them (a
// component's successors before it), so every edge goes to a lower number.
struct Condensation {
    std::vector<std::size_t> componentOf;                 // node -> component
    std::vector<std::size_t> sizes;                       // component -> members
    std::vector<std::vector<std::size_t>> successors;     // component -> lower components, unique, descending
};

Condensation condense(const std::vector<std::vector<std::size_t>>& successors)
{
    Condensation result;
    const auto components = Dependencies::stronglyConnectedComponents(successors);
    result.componentOf.assign(successors.size(), 0);
    result.sizes.reserve(components.size());
    for (std::size_t c = 0; c < components.size(); ++c) {
        for (std::size_t node : components[c])
            result.componentOf[node] = c;
        result.sizes.push_back(components[c].size());
    }
    result.successors.resize(components.size());
    for (std::size_t c = 0; c < components.size(); ++c) {
        auto& out = result.successors[c];
        for (std::size_t node : components[c])
            for (std::size_t next : successors[node])
                if (result.componentOf[next] != c)
                    out.push_back(result.componentOf[next]);
        std::sort(out.begin(), out.end(), std::greater<std::size_t>());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return result;
}

} // namespace

std::vector<std::size_t> nodeLevels(const std::vector<std::vector<std::size_t>>& successors)
{
    const Condensation graph = condense(successors);
    std::vector<std::size_t> componentLevel(graph.sizes.size(), 1);
    for (std::size_t c = 0; c < graph.sizes.size(); ++c)
        for (std::size_t next : graph.successors[c])
            componentLevel[c] = std::max(componentLevel[c], componentLevel[next] + 1);
    std::vector<std::size_t> levels(successors.size());
    for (std::size_t node = 0; node < successors.size(); ++node)
        levels[node] = componentLevel[graph.componentOf[node]];
    return levels;
}

DesignFigures designFigures(const std::vector<std::vector<std::size_t>>& successors)
{
    DesignFigures figures;
    const std::size_t nodes = successors.size();
    if (nodes == 0)
        return figures;
    const Condensation graph = condense(successors);
    const std::size_t count = graph.sizes.size();

    // CCD = sum over pairs (c reaches d, c itself included) of size(c) x size(d).
    // For a block of 64 targets [low, low + 64), reach[c] holds the targets c
    // reaches; only components from `low` up can reach them, since edges go
    // to lower numbers.
    // The successor lists laid out flat, so each block reads one array.
    std::vector<std::size_t> start(count + 1, 0), flat;
    for (std::size_t c = 0; c < count; ++c) {
        flat.insert(flat.end(), graph.successors[c].begin(), graph.successors[c].end());
        start[c + 1] = flat.size();
    }
    std::vector<std::uint64_t> reach(count);
    std::size_t ccd = 0;
    for (std::size_t low = 0; low < count; low += 64) {
        const std::size_t high = std::min(count, low + 64);
        std::uint64_t multiMembers = 0; // targets of more than one node
        for (std::size_t d = low; d < high; ++d)
            if (graph.sizes[d] > 1)
                multiMembers |= std::uint64_t(1) << (d - low);
        for (std::size_t c = low; c < count; ++c) {
            std::uint64_t mask = c < high ? std::uint64_t(1) << (c - low) : 0;
            for (std::size_t s = start[c]; s < start[c + 1] && flat[s] >= low; ++s)
                mask |= reach[flat[s]];
            reach[c] = mask;
            if (mask == 0)
                continue;
            std::size_t reached = std::bitset<64>(mask & ~multiMembers).count();
            for (std::uint64_t rest = mask & multiMembers; rest != 0; rest &= rest - 1)
                reached += graph.sizes[low + std::size_t(__builtin_ctzll(rest))];
            ccd += graph.sizes[c] * reached;
        }
    }
    figures.ccd = ccd;
    figures.acd = double(ccd) / double(nodes);
    figures.nccd = double(ccd) / double(balancedTreeCcd(nodes));
    return figures;
}

std::size_t balancedTreeCcd(std::size_t nodes)
{
    // Depth d holds 2^d nodes, the last depth what is left.
    std::size_t total = 0;
    std::size_t depth = 0;
    for (std::size_t width = 1; nodes > 0; width *= 2, ++depth) {
        const std::size_t here = std::min(width, nodes);
        total += here * (depth + 1);
        nodes -= here;
    }
    return total;
}

} // namespace DependencyGraph
