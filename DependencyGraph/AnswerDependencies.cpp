/*
 * Turns files and file edges into a node graph and its answers, in steps linked by indices.
 * answerDependencies first puts files and edges in a fixed order; groupFiles then makes the nodes
 * and the file-to-node table with which aggregateEdges folds file edges into node edges. Cycles,
 * levels and figures come from successor lists built from those node edges, and cutCycles needs
 * both edges and cycles. Later results store positions in earlier vectors, so those must not be
 * reordered afterwards.
 */
#include "DependencyGraph/AnswerDependencies.h"

#include "Dependencies/StronglyConnected.h"
#include "DependencyGraph/CycleCuts.h"
#include "DependencyGraph/Grouping.h"
#include "DependencyGraph/Levels.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace DependencyGraph {

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// Binary search: `sorted` must be ascending and hold `value`. A missing value gives its insertion
// position, which can be another file's index or the vector's size.
std::size_t indexOf(const std::vector<std::string>& sorted, const std::string& value)
{
    return std::size_t(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
}

void groupFiles(DependencyAnswers& answers, const std::vector<std::string>& files, std::vector<std::size_t>& nodeOfFile,
                const std::string& root)
{
    // The map's order becomes the node order, so a node's index follows from the names alone.
    std::map<std::string, std::vector<std::size_t>> members; // node name -> file indices, ascending
    for (std::size_t f = 0; f < files.size(); ++f)
        members[nodeName(files[f], root, answers.grouping)].push_back(f);
    nodeOfFile.assign(files.size(), 0);
    answers.nodes.reserve(members.size());
    for (auto& [name, indices] : members) {
        Node node;
        node.name = name;
        for (std::size_t f : indices) {
            node.files.push_back(files[f]);
            // The node is pushed after this loop, so the current size is the index it will get.
            nodeOfFile[f] = answers.nodes.size();
        }
        answers.nodes.push_back(std::move(node));
    }
}

void aggregateEdges(DependencyAnswers& answers, const std::vector<std::string>& files,
                    const std::vector<std::size_t>& nodeOfFile)
{
    // Keyed by both ends, so opposite directions stay separate and answers.edges comes out
    // ascending by from, then to.
    std::map<std::pair<std::size_t, std::size_t>, NodeEdge> byEnds;
    for (std::size_t e = 0; e < answers.fileEdges.size(); ++e) {
        const FileEdge& edge = answers.fileEdges[e];
        const std::size_t from = nodeOfFile[indexOf(files, edge.from)];
        const std::size_t to = nodeOfFile[indexOf(files, edge.to)];
        if (from == to)
            continue;
        NodeEdge& aggregate = byEnds[{from, to}];
        aggregate.from = from;
        aggregate.to = to;
        aggregate.types.insert(aggregate.types.end(), edge.types.begin(), edge.types.end());
        aggregate.fileEdges.push_back(e);
        aggregate.weight += edge.weight();
    }
    answers.edges.reserve(byEnds.size());
    for (auto& entry : byEnds) {
        NodeEdge& edge = entry.second;
        std::sort(edge.types.begin(), edge.types.end());
        edge.types.erase(std::unique(edge.types.begin(), edge.types.end()), edge.types.end());
        answers.edges.push_back(std::move(edge));
    }
}

void findCycles(DependencyAnswers& answers, const std::vector<std::vector<std::size_t>>& successors)
{
    for (auto& component : Dependencies::stronglyConnectedComponents(successors)) {
        if (component.size() < 2)
            continue;
        // Components share no node, so once sorted each has a distinct first node, and the sort
        // below gives one order however the components were found.
        std::sort(component.begin(), component.end());
        answers.cycles.push_back(std::move(component));
    }
    std::sort(answers.cycles.begin(), answers.cycles.end(),
              [](const auto& left, const auto& right) { return left.front() < right.front(); });
}

void cutCycles(DependencyAnswers& answers)
{
    // local renumbers each cycle's nodes from 0: in the cycle {3, 5, 8}, node 5 becomes 1. The 0
    // of nodes outside cycles is never read.
    std::vector<std::size_t> cycleOf(answers.nodes.size(), none), local(answers.nodes.size(), 0);
    for (std::size_t c = 0; c < answers.cycles.size(); ++c)
        for (std::size_t i = 0; i < answers.cycles[c].size(); ++i) {
            cycleOf[answers.cycles[c][i]] = c;
            local[answers.cycles[c][i]] = i;
        }
    std::vector<std::vector<std::size_t>> inside(answers.cycles.size()); // cycle -> its edges, ascending
    for (std::size_t e = 0; e < answers.edges.size(); ++e) {
        const NodeEdge& edge = answers.edges[e];
        // Without the test for none, an edge between two nodes outside cycles would pass and index
        // `inside` out of range.
        if (cycleOf[edge.from] != none && cycleOf[edge.from] == cycleOf[edge.to])
            inside[cycleOf[edge.from]].push_back(e);
    }
    for (std::size_t c = 0; c < answers.cycles.size(); ++c) {
        std::vector<WeightedArc> arcs;
        arcs.reserve(inside[c].size());
        for (std::size_t e : inside[c])
            arcs.push_back({local[answers.edges[e].from], local[answers.edges[e].to], answers.edges[e].weight});
        // arcs follows the order of inside[c], so an arc's position leads back to its index in
        // answers.edges.
        for (std::size_t arc : minimumFeedbackArcs(answers.cycles[c].size(), arcs))
            answers.cuts.push_back({inside[c][arc], c});
    }
}

} // namespace

DependencyAnswers answerDependencies(std::vector<std::string> files, std::vector<FileEdge> edges,
                                     const std::string& root, const Grouping& grouping)
{
    DependencyAnswers answers;
    answers.grouping = grouping;
    for (const FileEdge& edge : edges) {
        // Both ends must be in `files`, or indexOf would return a wrong index in aggregateEdges.
        files.push_back(edge.from);
        files.push_back(edge.to);
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::stable_sort(edges.begin(), edges.end(), [](const FileEdge& left, const FileEdge& right) {
        return std::tie(left.from, left.to) < std::tie(right.from, right.to);
    });
    // Stored before aggregateEdges, which records positions in this sorted order.
    answers.fileEdges = std::move(edges);

    std::vector<std::size_t> nodeOfFile;
    groupFiles(answers, files, nodeOfFile, root);
    aggregateEdges(answers, files, nodeOfFile);

    std::vector<std::vector<std::size_t>> successors(answers.nodes.size());
    for (const NodeEdge& edge : answers.edges)
        successors[edge.from].push_back(edge.to);
    findCycles(answers, successors);
    const std::vector<std::size_t> levels = nodeLevels(successors);
    for (std::size_t n = 0; n < answers.nodes.size(); ++n) {
        answers.nodes[n].level = levels[n];
        answers.levels = std::max(answers.levels, levels[n]);
    }
    answers.figures = designFigures(successors);
    cutCycles(answers);
    return answers;
}

DependencyAnswers answerDependencies(const FileGraph& graph, const std::string& root, const Grouping& grouping)
{
    return answerDependencies(graph.files(), graph.edges(), root, grouping);
}

} // namespace DependencyGraph
