#pragma once
// DependencyAnswers: the file graph as a maintainer asks about it, at the
// grain of one grouping (files, folders or components): its nodes and the
// edges between them with the file edges (and their evidence) underneath,
// the cycles, each node's level, the figures of the design (CCD, ACD, NCCD)
// and, for each cycle, the edges whose removal breaks it.
//
// Plain values, sorted as the comments say, so that one graph always gives
// the same answers; every report writer (text, JSON, dot, SARIF, HTML) and
// the rules check read them and decide nothing of their own.

#include "DependencyGraph/FileGraph.h"

#include <cstddef>
#include <string>
#include <vector>

namespace DependencyGraph {

// How files are grouped into nodes (the --by option).
struct Grouping {
    enum class Kind { File, Folder, Component };
    Kind kind = Kind::File;
    // Folder only: the number of leading folders kept (0: the whole folder path).
    std::size_t depth = 0;
};

struct Node {
    // Relative to the analysed root, "/" between folders: the file's path
    // (File), its folder, cut after `depth` folders, "." for the root itself
    // (Folder), or the path without its extension (Component).
    std::string name;
    std::vector<std::string> files; // full paths, sorted
    std::size_t level = 0;          // 1: depends on nothing (cycles collapsed first)
};

struct NodeEdge {
    std::size_t from = 0;                // index into DependencyAnswers::nodes
    std::size_t to = 0;
    std::vector<std::string> types;      // the union of the file edges' types, sorted, unique
    std::vector<std::size_t> fileEdges;  // indices into DependencyAnswers::fileEdges, ascending
    std::size_t weight = 0;              // the sum of the file edges' weights
};

// One edge chosen to break a cycle.
struct Cut {
    std::size_t edge = 0;  // index into DependencyAnswers::edges
    std::size_t cycle = 0; // index into DependencyAnswers::cycles
};

struct DesignFigures {
    std::size_t ccd = 0; // sum over nodes of the nodes each depends on, itself included
    double acd = 0;      // ccd / nodes (0 for no nodes)
    double nccd = 0;     // ccd / the ccd of a balanced binary tree of as many nodes
};

struct DependencyAnswers {
    Grouping grouping;
    std::vector<FileEdge> fileEdges;              // every file edge, sorted by from, then to
    std::vector<Node> nodes;                      // sorted by name
    std::vector<NodeEdge> edges;                  // sorted by (from, to); none within a node
    std::vector<std::vector<std::size_t>> cycles; // node indices, ascending; sorted by first node
    std::vector<Cut> cuts;                        // sorted by cycle, then edge
    std::size_t levels = 0;                       // the highest level (0 for no nodes)
    DesignFigures figures;
};

} // namespace DependencyGraph
