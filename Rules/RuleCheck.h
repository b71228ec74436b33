#pragma once
// RuleCheck: the violations of a rules file in one grouped dependency graph.
//
// Rules name nodes (DependencyAnswers::nodes' relative names). Each node
// name is matched against each pattern of the rules once; an edge then costs
// one look-up per rule. For a node edge, every allow and forbid line whose
// two patterns match its ends, and every layers rule that it breaks (counted
// as a forbid), is a candidate; the most specific decides (the literal
// characters of the two patterns together; ties: allow before forbid, then
// the later line). When a forbid or layers rule decides, every file edge
// under the node edge is one violation of that rule, and no other.
//
// A no-cycles rule is broken by each cycle of the graph in which the nodes
// that its pattern matches still form a cycle among themselves (each
// strongly connected component of more than one node of the subgraph that
// those nodes induce); the cut edges that lie within it come with it.
//
// Pure functions of their arguments; the result is in a fixed order: edge
// violations by file edge, then by rule line, then the cycle violations by
// rule line, then by first node.

#include "DependencyGraph/DependencyAnswers.h"
#include "Rules/RulesFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Rules {

struct Violation {
    enum class Kind { Edge, Cycle };
    Kind kind = Kind::Edge;
    // Index into RulesFile::rules; empty for a cycle reported by a run
    // without rules (see cycleViolations()).
    std::optional<std::size_t> rule;

    std::size_t fileEdge = 0; // Edge: index into DependencyAnswers::fileEdges
    std::size_t nodeEdge = 0; // Edge: index into DependencyAnswers::edges

    std::vector<std::size_t> nodes;       // Cycle: node indices, ascending
    std::vector<std::size_t> cuts;        // Cycle: indices into DependencyAnswers::edges, ascending
    std::vector<std::string> files;       // Cycle: the files at the ends of its file edges, sorted

    bool known = false; // set by a baseline (Baseline::markKnown)
};

std::vector<Violation> checkRules(const RulesFile& rules, const DependencyGraph::DependencyAnswers& answers);

// Every cycle of the graph as a violation without a rule: what a run with
// no rules file reports (SARIF rule "cycle").
std::vector<Violation> cycleViolations(const DependencyGraph::DependencyAnswers& answers);

// The number of violations that are not known.
std::size_t newViolations(const std::vector<Violation>& violations);

} // namespace Rules
