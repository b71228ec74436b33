/*
 * Checks the component search on small graphs with known answers and on two graphs of 100000
 * nodes. The small cases compare the components regardless of order, then test separately that the
 * nodes add up and that successors' components come first. The large ones guard against a walk
 * whose depth uses up the call stack.
 */
#include "Dependencies/StronglyConnected.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using Dependencies::stronglyConnectedComponents;
using Graph = std::vector<std::vector<std::size_t>>;
using Components = std::set<std::set<std::size_t>>;

namespace {

// Sets drop the order of components and of nodes within them, so the expected values need not fix
// either. They also hide a component returned twice, which is why the caller counts the nodes as
// well.
Components asSets(const std::vector<std::vector<std::size_t>>& components)
{
    Components sets;
    for (const auto& component : components)
        sets.emplace(component.begin(), component.end());
    return sets;
}

// Every edge leads to a component that came earlier or to the node's own one.
void expectReverseTopological(const Graph& graph, const std::vector<std::vector<std::size_t>>& components)
{
    // The place of a node's component in the result; edges inside one component compare equal,
    // hence the check for less or equal.
    std::vector<std::size_t> position(graph.size());
    for (std::size_t index = 0; index < components.size(); ++index)
        for (std::size_t node : components[index])
            position[node] = index;
    for (std::size_t node = 0; node < graph.size(); ++node)
        for (std::size_t successor : graph[node])
            EXPECT_LE(position[successor], position[node]) << node << " -> " << successor;
}

} // namespace

TEST(StronglyConnected, KnownComponents)
{
    struct Case {
        const char* name;
        Graph graph;
        Components expected;
    };
    const Case cases[] = {
        {"empty graph", {}, {}},
        {"one node", {{}}, {{0}}},
        {"self loop", {{0}}, {{0}}},
        {"two-node cycle", {{1}, {0}}, {{0, 1}}},
        {"chain", {{1}, {2}, {}}, {{0}, {1}, {2}}},
        {"two cycles joined by one edge", {{1}, {0, 2}, {3}, {2}}, {{0, 1}, {2, 3}}},
        {"cycle closed through a later start", {{}, {2}, {3}, {1, 0}}, {{0}, {1, 2, 3}}},
        {"nested cycles share one component", {{1}, {2, 0}, {0, 3}, {1}}, {{0, 1, 2, 3}}},
        {"diamond without a cycle", {{1, 2}, {3}, {3}, {}}, {{0}, {1}, {2}, {3}}},
        {"parallel edges", {{1, 1}, {0, 0}, {2}}, {{0, 1}, {2}}},
        {"classic eight nodes",
         {{1}, {2, 4, 5}, {3, 6}, {2, 7}, {0, 5}, {6}, {5}, {3, 6}},
         {{0, 1, 4}, {2, 3, 7}, {5, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto components = stronglyConnectedComponents(c.graph);
        EXPECT_EQ(asSets(components), c.expected);
        std::size_t nodes = 0;
        for (const auto& component : components)
            nodes += component.size();
        EXPECT_EQ(nodes, c.graph.size()); // each node exactly once
        expectReverseTopological(c.graph, components);
    }
}

TEST(StronglyConnected, LongChainAndLongCycleNeedNoDeepStack)
{
    const std::size_t count = 100000;
    Graph chain(count);
    // Nodes 0 to 99998 point to the next one, and 99999 stays without a successor.
    for (std::size_t node = 0; node + 1 < count; ++node)
        chain[node].push_back(node + 1);
    const auto chainComponents = stronglyConnectedComponents(chain);
    // Stops the test on a wrong count, since front() and back() need a component to be there.
    ASSERT_EQ(chainComponents.size(), count);
    EXPECT_EQ(chainComponents.front(), std::vector<std::size_t>{count - 1}); // the sink first
    EXPECT_EQ(chainComponents.back(), std::vector<std::size_t>{0});

    Graph cycle = chain;
    // The one edge back to node 0 lets every node reach every other, so the whole chain becomes a
    // single component.
    cycle[count - 1].push_back(0);
    const auto cycleComponents = stronglyConnectedComponents(cycle);
    ASSERT_EQ(cycleComponents.size(), 1u);
    EXPECT_EQ(cycleComponents.front().size(), count);
}
