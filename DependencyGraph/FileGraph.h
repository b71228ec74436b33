#pragma once
// FileGraph: files as nodes, "uses a type defined in" as edges, each edge
// with the qualified names that cause it; and the dependency cycles.
//
// Filled from one thread (add() is not synchronised); the const members may
// then be called from any number of threads.
// Everything it returns is sorted, so the same dependencies give the same
// output whatever order they were added in.

#include "Dependencies/DependencyAnalysis.h"
#include "Dependencies/Evidence.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace DependencyGraph {

struct FileEdge {
    std::string from;
    std::string to;
    std::vector<std::string> types; // sorted, unique
    Dependencies::Evidence evidence;
    // How strongly `from` holds on to `to`: the number of its use lines
    // (at least 1), the weight that cycle cuts minimise.
    std::size_t weight() const;
};

class FileGraph {
public:
    // Adds the file as a node (even with no dependencies) and its edges; a
    // file added twice, or an edge given again, merges the type lists and
    // each type's use lines, and keeps the include via first given.
    void add(const Dependencies::FileDependencies& dependencies);

    // Every node (the files added and the files they depend on), sorted.
    std::vector<std::string> files() const;
    // Every edge, sorted by from, then to.
    std::vector<FileEdge> edges() const;

    // The strongly connected components of more than one file (computed on
    // each call, linear in nodes and edges): each sorted, and the list sorted
    // by its first file.
    std::vector<std::vector<std::string>> cycles() const;

private:
    struct Edge {
        std::vector<std::string> types;
        Dependencies::Evidence evidence;
    };
    // file -> (dependency -> edge); std::map keeps both levels sorted.
    std::map<std::string, std::map<std::string, Edge>> adjacency;
};

// Each file of `cycles` mapped to the position of its cycle. An edge lies on
// a cycle when both its ends map to the same position.
std::map<std::string, std::size_t> cycleMembership(const std::vector<std::vector<std::string>>& cycles);

} // namespace DependencyGraph
