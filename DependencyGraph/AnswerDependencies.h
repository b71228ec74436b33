#pragma once
// answerDependencies: builds the DependencyAnswers of a file graph under one
// grouping (see DependencyAnswers.h for the shape and its orderings).
//
// Every file is a member of exactly one node; file edges between two nodes
// are aggregated into one node edge (types united, weights summed, the file
// edges listed); file edges within one node are kept in fileEdges but make no
// node edge. Cycles are the strongly connected components of more than one
// node; levels and figures are computed on the node graph with cycles
// collapsed (Levels.h); cuts are chosen per cycle (CycleCuts.h).
//
// The result depends only on the files and edges, never on the order they
// were added or given in. Pure functions; safe from any number of threads.
// Time: linear in files and edges for the grouping and the levels; see
// Levels.h for the figures and CycleCuts.h for the cuts.

#include "DependencyGraph/DependencyAnswers.h"
#include "DependencyGraph/FileGraph.h"

#include <string>
#include <vector>

namespace DependencyGraph {

// From a filled graph (its files, and its edges with their evidence).
DependencyAnswers answerDependencies(const FileGraph& graph, const std::string& root, const Grouping& grouping);

// From files and edges given directly. Every edge's ends are taken as files
// even when missing from `files`; duplicates in `files` are ignored; two
// edges with the same ends are kept as given (the graph never makes them).
DependencyAnswers answerDependencies(std::vector<std::string> files, std::vector<FileEdge> edges,
                                     const std::string& root, const Grouping& grouping);

} // namespace DependencyGraph
