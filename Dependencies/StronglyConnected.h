#pragma once
// stronglyConnectedComponents: the strongly connected components of a
// directed graph given as adjacency lists (node i's successors in
// adjacency[i], every one < adjacency.size()).
//
// Tarjan's algorithm with an explicit stack instead of recursion, so the
// depth of the graph costs heap, not call stack: a chain or a cycle of
// millions of nodes is fine. Every node is in exactly one component, single
// nodes included. Components come in reverse topological order (a
// component's successors before it); the order is a function of the input
// alone. Time and memory are linear in nodes plus edges.

#include <cstddef>
#include <vector>

namespace Dependencies {

std::vector<std::vector<std::size_t>> stronglyConnectedComponents(
    const std::vector<std::vector<std::size_t>>& adjacency);

} // namespace Dependencies
