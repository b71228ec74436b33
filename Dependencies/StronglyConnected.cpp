/*
 * Groups the nodes that can reach one another, in a single depth-first walk. A node gets its
 * discovery number in order, and low holds the smallest number it is known to reach among open
 * nodes. The path being walked lives in calls, while stack keeps nodes whose component is
 * undecided; a node that finishes with both numbers equal closes a component.
 */
#include "Dependencies/StronglyConnected.h"

#include <algorithm>
#include <limits>

namespace Dependencies {

std::vector<std::vector<std::size_t>> stronglyConnectedComponents(
    const std::vector<std::vector<std::size_t>>& adjacency)
{
    constexpr std::size_t unvisited = std::numeric_limits<std::size_t>::max();
    const std::size_t count = adjacency.size();
    std::vector<std::size_t> order(count, unvisited); // discovery number
    std::vector<std::size_t> low(count, 0);
    std::vector<bool> onStack(count, false);
    std::vector<std::size_t> stack; // Tarjan's stack of open nodes
    // The explicit call stack: a node and the position of its next successor.
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    std::vector<std::vector<std::size_t>> components;
    std::size_t next = 0;

    for (std::size_t start = 0; start < count; ++start) {
        if (order[start] != unvisited)
            continue;
        calls.emplace_back(start, 0);
        order[start] = low[start] = next++;
        stack.push_back(start);
        onStack[start] = true;
        while (!calls.empty()) {
            auto& [node, position] = calls.back();
            if (position < adjacency[node].size()) {
                const std::size_t successor = adjacency[node][position++];
                if (order[successor] == unvisited) {
                    order[successor] = low[successor] = next++;
                    stack.push_back(successor);
                    onStack[successor] = true;
                    calls.emplace_back(successor, 0); // invalidates node and position
                } else if (onStack[successor]) {
                    // A visited successor that has left stack belongs to a closed component and
                    // must not count. With edges 1->2, 2->3, 3->1 and 3->0, node 0 is closed
                    // first; letting it lower low[3] to 0 would keep node 1 from closing {1, 2,
                    // 3}.
                    low[node] = std::min(low[node], order[successor]);
                }
                continue;
            }
            // Copied because node refers into calls, whose last element is about to go.
            const std::size_t finished = node;
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[finished]);
            if (low[finished] == order[finished]) {
                std::vector<std::size_t> component;
                std::size_t member;
                do {
                    member = stack.back();
                    stack.pop_back();
                    onStack[member] = false;
                    component.push_back(member);
                } while (member != finished);
                components.push_back(std::move(component));
            }
        }
    }
    return components;
}

} // namespace Dependencies
