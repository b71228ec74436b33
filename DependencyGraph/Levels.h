#pragma once
// Levels and design figures of a directed graph given as adjacency lists
// (node i depends on the nodes in successors[i], every one <
// successors.size()). Self loops and repeated edges are allowed and change
// nothing.
//
// Cycles are collapsed first: the members of one strongly connected
// component share a level and reach each other.
//   level:  1 for a node that depends on nothing (outside its own cycle),
//           else one more than the highest level it depends on;
//   CCD:    the sum over nodes of the number of nodes each one reaches,
//           itself included;
//   ACD:    CCD / nodes;
//   NCCD:   CCD / balancedTreeCcd(nodes).
// Pure functions; safe from any number of threads.

#include "DependencyGraph/DependencyAnswers.h"

#include <cstddef>
#include <vector>

namespace DependencyGraph {

// Each node's level; linear in nodes plus edges.
std::vector<std::size_t> nodeLevels(const std::vector<std::vector<std::size_t>>& successors);

// CCD, ACD and NCCD. Reachability is counted 64 components at a time
// (a 64-bit word per component per block), so memory stays linear; time is
// about C x (C + E) / 128 word operations for C components and E edges
// between them.
DesignFigures designFigures(const std::vector<std::vector<std::size_t>>& successors);

// The CCD of a balanced binary tree of `nodes` nodes filled level by level:
// the sum over its nodes of their depth + 1 (the root at depth 0).
std::size_t balancedTreeCcd(std::size_t nodes);

} // namespace DependencyGraph
