#pragma once
// Cycle cuts: in one strongly connected group of nodes, a set of its arcs of
// least total weight whose removal leaves it acyclic (a minimum feedback arc
// set).
//
// Every answer is the set of backward arcs of a linear order of the nodes
// (less any of them whose return closes no cycle), so removing it always
// leaves no cycle. Up to exactCutLimit nodes the cut is a least one: from
// 13 nodes the heuristic's cut when it weighs no more than a lower bound
// (cycles packed greedily, each taking the least weight left on its arcs),
// otherwise the best order (dynamic programming over subsets: 2^n x n
// steps, 2^n words of memory, 30 to 40 ms at 20 nodes). Beyond the limit
// the heuristic alone, not always optimal:
//   - a greedy order (sinks to the end, sources to the front, otherwise the
//     node whose outgoing weight exceeds its incoming weight the most to the
//     front), from the arcs and from the arcs reversed;
//   - a descent: single nodes moved to their best place while that lowers
//     the backward weight, then the cut arcs whose return closes no cycle
//     given back, and again from the order of the arcs kept;
//   - a bounded number of kicks (a few nodes moved at random, from a fixed
//     seed, then a descent), fewer for larger groups: 64 up to about 1,500
//     nodes and arcs, then 100,000 / (nodes + arcs), at least 2.
// Time of the heuristic: roughly (kicks + 2) x (passes x arcs x log(degree)
// + cut arcs x (nodes + arcs)).
// Deterministic: the same nodes and arcs, in the same order, give the same
// cut. Pure functions; safe from any number of threads.

#include <cstddef>
#include <vector>

namespace DependencyGraph {

struct WeightedArc {
    std::size_t from = 0; // < nodeCount
    std::size_t to = 0;   // < nodeCount
    std::size_t weight = 1;
};

// The largest group solved exactly by minimumFeedbackArcs.
constexpr std::size_t exactCutLimit = 20;

// Indices into `arcs` of the arcs to cut, ascending. Self loops are always
// cut. Exact up to exactCutLimit nodes, heuristic beyond.
std::vector<std::size_t> minimumFeedbackArcs(std::size_t nodeCount, const std::vector<WeightedArc>& arcs);

// The two methods on their own (to compare them). exactFeedbackArcs needs
// nodeCount <= exactCutLimit (more is refused with std::invalid_argument).
std::vector<std::size_t> exactFeedbackArcs(std::size_t nodeCount, const std::vector<WeightedArc>& arcs);
std::vector<std::size_t> heuristicFeedbackArcs(std::size_t nodeCount, const std::vector<WeightedArc>& arcs);

} // namespace DependencyGraph
