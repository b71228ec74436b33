/*
 * Builds dependency answers from a few chained calls, so that a test states only its edges, lone
 * files and cuts. The calls merely collect; build() then derives nodes, node edges, cycles and
 * cuts in that order, each step using the indices of the one before. It works on a copy, so more
 * can be added and build() called again. Sorting and ordered maps make the result independent of
 * the order of calls, except where file edges share both ends.
 */
#pragma once
// Test support for the rules' tests: a grouped dependency graph made by hand
// from file edges, as the dependency analysis would give it for a tree under
// ROOT ("/work/src" here), grouped by file or by top folder.

#include "DependencyGraph/DependencyAnswers.h"
#include "Dependencies/StronglyConnected.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// File edges and lone files are named relative to the root, whereas cuts name nodes: with folder
// grouping, "core" rather than "core/a.h".
class TestAnswers {
public:
    explicit TestAnswers(DependencyGraph::Grouping::Kind kind = DependencyGraph::Grouping::Kind::File,
                         std::string root = "/work/src")
        : root(std::move(root))
    {
        // Depth 1 matches nodeOf(), which keeps only the first folder of a path.
        answers.grouping.kind = kind;
        answers.grouping.depth = 1;
    }

    // A file edge between two files named relative to the root: `type` used
    // at `lines`, seen through the #include at `includeLine` (0: none).
    TestAnswers& edge(const std::string& from, const std::string& to, const std::string& type = "T",
                      std::vector<std::uint32_t> lines = {1}, std::uint32_t includeLine = 0)
    {
        DependencyGraph::FileEdge e;
        e.from = full(from);
        e.to = full(to);
        e.types = {type};
        e.evidence.uses = {{type, std::move(lines)}};
        // The include chain given is the direct one, from the depending file straight to the
        // other; without an include line, via stays unset.
        if (includeLine)
            e.evidence.via = Dependencies::IncludeVia{includeLine, {e.from, e.to}};
        answers.fileEdges.push_back(std::move(e));
        return *this;
    }
    // A node that has no edges.
    TestAnswers& file(const std::string& name)
    {
        lonely.insert(name);
        return *this;
    }
    // The edge between two nodes (by name) chosen to cut its cycle.
    TestAnswers& cut(const std::string& from, const std::string& to)
    {
        cuts.emplace_back(from, to);
        return *this;
    }

    // The root must not end in "/": nodeOf() cuts off the root's length plus one to undo this.
    std::string full(const std::string& relative) const { return root + "/" + relative; }

    DependencyGraph::DependencyAnswers build()
    {
        DependencyGraph::DependencyAnswers a = answers;
        // Sorted before anything else, because node edges refer to file edges by their position in
        // this list.
        std::sort(a.fileEdges.begin(), a.fileEdges.end(),
                  [](const auto& x, const auto& y) { return std::tie(x.from, x.to) < std::tie(y.from, y.to); });
        std::map<std::string, std::set<std::string>> nodeFiles;
        for (const std::string& name : lonely)
            nodeFiles[nodeOf(full(name))].insert(full(name));
        // Both ends are entered, so a file that is only depended on gets a node as well.
        for (const auto& e : a.fileEdges) {
            nodeFiles[nodeOf(e.from)].insert(e.from);
            nodeFiles[nodeOf(e.to)].insert(e.to);
        }
        std::map<std::string, std::size_t> index;
        // The map runs in name order, so nodes are numbered alphabetically.
        for (const auto& [name, files] : nodeFiles) {
            index[name] = a.nodes.size();
            a.nodes.push_back({name, {files.begin(), files.end()}, 1});
        }
        std::map<std::pair<std::size_t, std::size_t>, DependencyGraph::NodeEdge> edges;
        for (std::size_t f = 0; f < a.fileEdges.size(); ++f) {
            const std::size_t from = index[nodeOf(a.fileEdges[f].from)], to = index[nodeOf(a.fileEdges[f].to)];
            // With folder grouping, core/a.h to core/b.h stays inside the node "core" and makes no
            // edge, though both files are listed in the node.
            if (from == to)
                continue;
            // File edges between the same two nodes merge into one edge: their weights add up, and
            // each type is listed once, in order of first appearance.
            auto& e = edges[{from, to}];
            e.from = from;
            e.to = to;
            e.fileEdges.push_back(f);
            e.weight += a.fileEdges[f].weight();
            for (const auto& t : a.fileEdges[f].types)
                if (std::find(e.types.begin(), e.types.end(), t) == e.types.end())
                    e.types.push_back(t);
        }
        std::vector<std::vector<std::size_t>> adjacency(a.nodes.size());
        for (const auto& [ends, e] : edges) {
            adjacency[ends.first].push_back(ends.second);
            a.edges.push_back(e);
        }
        // A component of one node is not a cycle. Sorting inside and between the components fixes
        // the numbers that cuts refer to.
        for (auto& component : Dependencies::stronglyConnectedComponents(adjacency))
            if (component.size() > 1) {
                std::sort(component.begin(), component.end());
                a.cycles.push_back(component);
            }
        std::sort(a.cycles.begin(), a.cycles.end());
        // A cut is recorded by edge index and cycle index, the cycle being the one that holds its
        // first node. Where that node is in no cycle, nothing is recorded.
        for (const auto& [from, to] : cuts)
            for (std::size_t e = 0; e < a.edges.size(); ++e)
                if (a.edges[e].from == index[from] && a.edges[e].to == index[to])
                    for (std::size_t c = 0; c < a.cycles.size(); ++c)
                        if (std::count(a.cycles[c].begin(), a.cycles[c].end(), index[from]))
                            a.cuts.push_back({e, c});
        return a;
    }

    std::string root;

private:
    std::string nodeOf(const std::string& fullPath) const
    {
        // With folder grouping, "core/sub/a.h" belongs to "core", and a file directly in the root
        // to ".".
        const std::string relative = fullPath.substr(root.size() + 1);
        if (answers.grouping.kind == DependencyGraph::Grouping::Kind::File)
            return relative;
        const std::size_t slash = relative.find('/');
        return slash == std::string::npos ? "." : relative.substr(0, slash);
    }

    DependencyGraph::DependencyAnswers answers;
    std::set<std::string> lonely;
    std::vector<std::pair<std::string, std::string>> cuts;
};
