/*
 * Checks answerDependencies on small graphs worked out by hand, on a folder grouping and on a
 * random graph given in shuffled order, then checks the empty graph and balancedTreeCcd. The edge
 * helper builds the input and puts paths under /r, the root passed in each call, so expected names
 * can be written without it. Cuts are checked twice over: against known weights or ends where
 * these are given, and by acyclicWithoutCuts, which tests that removing them really breaks the
 * cycles.
 */
#include "DependencyGraph/AnswerDependencies.h"

#include "DependencyGraph/Levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

using namespace DependencyGraph;

namespace {

// One node per file, so a graph of files can be written directly as the node graph under test.
const Grouping byFile{Grouping::Kind::File, 0};

// An edge from /r/FROM to /r/TO whose evidence has `weight` use lines of `type`.
FileEdge edge(const std::string& from, const std::string& to, std::size_t weight = 1, const std::string& type = "T")
{
    FileEdge result{"/r/" + from, "/r/" + to, {type}, {}};
    Dependencies::TypeUse use{type, {}};
    for (std::size_t line = 1; line <= weight; ++line)
        use.lines.push_back(std::uint32_t(line));
    result.evidence.uses.push_back(use);
    return result;
}

std::string nameOf(const DependencyAnswers& answers, std::size_t node) { return answers.nodes[node].name; }

// True when the node graph minus the cut edges has a topological order.
bool acyclicWithoutCuts(const DependencyAnswers& answers)
{
    // Indexed like answers.edges, since a Cut names its edge by position there.
    std::vector<char> cut(answers.edges.size(), 0);
    for (const Cut& c : answers.cuts)
        cut[c.edge] = 1;
    // Counts only the edges that stay; a node is ready once none of its remaining predecessors is
    // left.
    std::vector<std::size_t> inDegree(answers.nodes.size(), 0);
    std::vector<std::vector<std::size_t>> out(answers.nodes.size());
    for (std::size_t e = 0; e < answers.edges.size(); ++e)
        if (!cut[e]) {
            out[answers.edges[e].from].push_back(answers.edges[e].to);
            ++inDegree[answers.edges[e].to];
        }
    std::vector<std::size_t> ready;
    for (std::size_t n = 0; n < inDegree.size(); ++n)
        if (inDegree[n] == 0)
            ready.push_back(n);
    std::size_t done = 0;
    while (!ready.empty()) {
        const std::size_t n = ready.back();
        ready.pop_back();
        ++done;
        for (std::size_t next : out[n])
            if (--inDegree[next] == 0)
                ready.push_back(next);
    }
    // Nodes on a remaining cycle, and those reached from it, never drop to in-degree 0, so the
    // count falls short.
    return done == answers.nodes.size();
}

} // namespace

TEST(DependencyAnswers, KnownGraphs)
{
    // `levels` may name only some nodes, as the complete graph does, but must include one on the
    // highest level, because the test compares answers.levels with the highest level listed.
    // `cycles` and `cuts` are compared in order, so they must follow the order of nodes and edges
    // in the answers.
    struct Row {
        std::string name;
        std::vector<FileEdge> edges;
        std::vector<std::pair<std::string, std::size_t>> levels; // node name, level
        std::vector<std::vector<std::string>> cycles;
        std::size_t ccd;
        double acd;
        double nccd;
        std::size_t cutWeight;
        std::vector<std::pair<std::string, std::string>> cuts; // empty: several cuts are equally good
    };
    // Both directions between each two of six nodes: 30 edges of weight 1. One direction of each
    // of the 15 pairs has to go, hence the cut weight 15, and many choices reach it.
    std::vector<FileEdge> complete;
    for (char from = 'a'; from < 'g'; ++from)
        for (char to = 'a'; to < 'g'; ++to)
            if (from != to)
                complete.push_back(edge(std::string(1, from), std::string(1, to)));
    // ccd adds up how many nodes each node reaches, itself included: the chain gives 4 + 3 + 2 + 1
    // = 10. acd divides that by the node count, 10 / 4 = 2.5, and nccd by the ccd of a balanced
    // tree of the same size, which is 8 for 4 nodes, 11 for 5 and 14 for 6. In the two rings, b to
    // a (1) breaks the first and a to c (2) the second, for a total of 3; cutting the shared
    // node's other edges costs more.
    const Row rows[] = {
        {"chain",
         {edge("a", "b"), edge("b", "c"), edge("c", "d")},
         {{"a", 4}, {"b", 3}, {"c", 2}, {"d", 1}},
         {},
         10, 2.5, 10.0 / 8, 0, {}},
        {"diamond",
         {edge("a", "b"), edge("a", "c"), edge("b", "d"), edge("c", "d")},
         {{"a", 3}, {"b", 2}, {"c", 2}, {"d", 1}},
         {},
         9, 2.25, 9.0 / 8, 0, {}},
        {"ring with a dependant and a dependency",
         {edge("a", "b", 3), edge("b", "c", 1), edge("c", "a", 2), edge("top", "a"), edge("c", "z")},
         {{"a", 2}, {"b", 2}, {"c", 2}, {"top", 3}, {"z", 1}},
         {{"a", "b", "c"}},
         // each ring member reaches the ring and z; top all; z itself
         3 * 4 + 5 + 1, 18.0 / 5, 18.0 / 11, 1, {{"b", "c"}}},
        {"two rings sharing a node",
         {edge("a", "b", 5), edge("b", "a", 1), edge("a", "c", 2), edge("c", "d", 4), edge("d", "a", 3),
          edge("e", "a")},
         {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 2}},
         {{"a", "b", "c", "d"}},
         16 + 5, 21.0 / 5, 21.0 / 11, 3, {{"a", "c"}, {"b", "a"}}},
        {"complete graph of 6", complete, {{"a", 1}, {"f", 1}}, {{"a", "b", "c", "d", "e", "f"}},
         36, 6.0, 36.0 / 14, 15, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No files are passed, so the nodes come from the ends of the edges alone.
        const DependencyAnswers answers = answerDependencies({}, row.edges, "/r", byFile);
        std::size_t highest = 0;
        for (const auto& [name, level] : row.levels) {
            const auto node = std::find_if(answers.nodes.begin(), answers.nodes.end(),
                                           [&](const Node& n) { return n.name == name; });
            ASSERT_NE(node, answers.nodes.end()) << name;
            EXPECT_EQ(node->level, level) << name;
            highest = std::max(highest, level);
        }
        EXPECT_EQ(answers.levels, highest);
        // Node indices are turned into names so that a failure prints something readable.
        std::vector<std::vector<std::string>> cycles;
        for (const auto& cycle : answers.cycles) {
            cycles.emplace_back();
            for (std::size_t node : cycle)
                cycles.back().push_back(nameOf(answers, node));
        }
        EXPECT_EQ(cycles, row.cycles);
        EXPECT_EQ(answers.figures.ccd, row.ccd);
        EXPECT_DOUBLE_EQ(answers.figures.acd, row.acd);
        EXPECT_DOUBLE_EQ(answers.figures.nccd, row.nccd);
        std::size_t cutWeight = 0;
        std::vector<std::pair<std::string, std::string>> cuts;
        for (const Cut& cut : answers.cuts) {
            const NodeEdge& cutEdge = answers.edges[cut.edge];
            // Each row has at most one cycle, so a cut can only belong to the first.
            EXPECT_EQ(cut.cycle, 0u);
            cutWeight += cutEdge.weight;
            cuts.emplace_back(nameOf(answers, cutEdge.from), nameOf(answers, cutEdge.to));
        }
        EXPECT_EQ(cutWeight, row.cutWeight);
        // Where several cuts are equally good, only their total weight and the acyclic check below
        // are binding.
        if (!row.cuts.empty()) {
            EXPECT_EQ(cuts, row.cuts);
        }
        EXPECT_TRUE(acyclicWithoutCuts(answers));
    }
}

TEST(DependencyAnswers, FoldersAggregateTheirFilesEdges)
{
    // The weights differ so that a wrong sum shows: ui to core must give 2 + 3 + 1 = 6, and
    // including the 7 within ui would give 13.
    const std::vector<FileEdge> edges = {
        edge("ui/a.h", "core/c.h", 2, "X"), edge("ui/b.h", "core/d.h", 3, "Y"), edge("ui/b.h", "core/c.h", 1, "X"),
        edge("ui/a.h", "ui/b.h", 7, "B"),   // within ui: no node edge
        edge("core/c.h", "ui/b.h", 1, "B"), // closes the cycle core <-> ui
        edge("main.cpp", "ui/a.h", 1, "A"),
    };
    // lonely.h and e.h have no edges and enter only through the file list; the other files enter
    // only through edge ends.
    const DependencyAnswers answers =
        answerDependencies({"/r/lonely.h", "/r/core/e.h"}, edges, "/r", {Grouping::Kind::Folder, 0});

    ASSERT_EQ(answers.nodes.size(), 3u);
    // Files directly under the root share the node ".", which sorts before "core" and "ui". The
    // indices 0, 1 and 2 used below rest on this order.
    EXPECT_EQ(answers.nodes[0].name, ".");
    EXPECT_EQ(answers.nodes[0].files, (std::vector<std::string>{"/r/lonely.h", "/r/main.cpp"}));
    EXPECT_EQ(answers.nodes[1].name, "core");
    EXPECT_EQ(answers.nodes[1].files, (std::vector<std::string>{"/r/core/c.h", "/r/core/d.h", "/r/core/e.h"}));
    EXPECT_EQ(answers.nodes[2].name, "ui");

    // The edge within ui makes no node edge but must still be among the file edges.
    ASSERT_EQ(answers.fileEdges.size(), edges.size());
    EXPECT_TRUE(std::is_sorted(answers.fileEdges.begin(), answers.fileEdges.end(),
                               [](const FileEdge& l, const FileEdge& r) {
                                   return std::tie(l.from, l.to) < std::tie(r.from, r.to);
                               }));
    ASSERT_EQ(answers.edges.size(), 3u);
    const NodeEdge& rootToUi = answers.edges[0];
    EXPECT_EQ(std::make_pair(rootToUi.from, rootToUi.to), std::make_pair(std::size_t(0), std::size_t(2)));
    const NodeEdge& coreToUi = answers.edges[1];
    EXPECT_EQ(std::make_pair(coreToUi.from, coreToUi.to), std::make_pair(std::size_t(1), std::size_t(2)));
    EXPECT_EQ(coreToUi.weight, 1u);
    const NodeEdge& uiToCore = answers.edges[2];
    EXPECT_EQ(std::make_pair(uiToCore.from, uiToCore.to), std::make_pair(std::size_t(2), std::size_t(1)));
    // X comes from two file edges and is listed once.
    EXPECT_EQ(uiToCore.types, (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(uiToCore.weight, 6u);
    ASSERT_EQ(uiToCore.fileEdges.size(), 3u);
    EXPECT_TRUE(std::is_sorted(uiToCore.fileEdges.begin(), uiToCore.fileEdges.end()));
    // The stored indices must point into the sorted fileEdges, not into the order in which the
    // edges were written above.
    for (std::size_t index : uiToCore.fileEdges) {
        EXPECT_EQ(answers.fileEdges[index].from.compare(0, 6, "/r/ui/"), 0);
        EXPECT_EQ(answers.fileEdges[index].to.compare(0, 8, "/r/core/"), 0);
    }

    EXPECT_EQ(answers.cycles, (std::vector<std::vector<std::size_t>>{{1, 2}}));
    ASSERT_EQ(answers.cuts.size(), 1u);
    EXPECT_EQ(answers.cuts[0].edge, 1u); // core -> ui, the lighter side
    // core and ui form one cycle and share level 1; the root node depends on them and so stands at
    // level 2.
    EXPECT_EQ(answers.nodes[0].level, 2u);
    EXPECT_EQ(answers.nodes[1].level, 1u);
    EXPECT_EQ(answers.levels, 2u);
}

TEST(DependencyAnswers, SameAnswersWhateverTheOrderOfTheInput)
{
    // A fixed seed, so a failure can be reproduced.
    std::mt19937 random(7);
    std::vector<FileEdge> edges;
    std::vector<std::string> files;
    for (int i = 0; i < 60; ++i)
        files.push_back("/r/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + (i % 2 ? ".h" : ".cpp"));
    for (int e = 0; e < 150; ++e) {
        // Ends are drawn at random, so some draws are dropped as self-edges and fewer than 150
        // edges may remain. substr(3) removes the "/r/" that edge adds again.
        const std::size_t from = random() % files.size(), to = random() % files.size();
        if (from != to)
            edges.push_back(edge(files[from].substr(3), files[to].substr(3), 1 + random() % 4,
                                 "T" + std::to_string(random() % 5)));
    }
    // Leaves one edge per pair of ends. Edges with equal ends would keep the order they were given
    // in, which shuffling changes.
    std::sort(edges.begin(), edges.end(),
              [](const FileEdge& l, const FileEdge& r) { return std::tie(l.from, l.to) < std::tie(r.from, r.to); });
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](const FileEdge& l, const FileEdge& r) { return l.from == r.from && l.to == r.to; }),
                edges.end());

    const Grouping groupings[] = {byFile, {Grouping::Kind::Folder, 0}, {Grouping::Kind::Component, 0}};
    // The generator runs on from one grouping to the next, so each gets shuffles of its own.
    for (const Grouping grouping : groupings) {
        const DependencyAnswers first = answerDependencies(files, edges, "/r", grouping);
        auto shuffledFiles = files;
        auto shuffledEdges = edges;
        std::shuffle(shuffledFiles.begin(), shuffledFiles.end(), random);
        std::shuffle(shuffledEdges.begin(), shuffledEdges.end(), random);
        const DependencyAnswers second = answerDependencies(shuffledFiles, shuffledEdges, "/r", grouping);

        // Sizes are asserted before each loop because the loops index both results by the first
        // one's size. Comparing edges, cycles and cuts by index is meaningful because the nodes
        // are checked to be in the same order.
        ASSERT_EQ(first.nodes.size(), second.nodes.size());
        for (std::size_t n = 0; n < first.nodes.size(); ++n) {
            EXPECT_EQ(first.nodes[n].name, second.nodes[n].name);
            EXPECT_EQ(first.nodes[n].files, second.nodes[n].files);
            EXPECT_EQ(first.nodes[n].level, second.nodes[n].level);
        }
        ASSERT_EQ(first.edges.size(), second.edges.size());
        for (std::size_t e = 0; e < first.edges.size(); ++e) {
            EXPECT_EQ(first.edges[e].from, second.edges[e].from);
            EXPECT_EQ(first.edges[e].to, second.edges[e].to);
            EXPECT_EQ(first.edges[e].types, second.edges[e].types);
            EXPECT_EQ(first.edges[e].fileEdges, second.edges[e].fileEdges);
            EXPECT_EQ(first.edges[e].weight, second.edges[e].weight);
        }
        EXPECT_EQ(first.cycles, second.cycles);
        ASSERT_EQ(first.cuts.size(), second.cuts.size());
        for (std::size_t c = 0; c < first.cuts.size(); ++c)
            EXPECT_EQ(std::make_pair(first.cuts[c].edge, first.cuts[c].cycle),
                      std::make_pair(second.cuts[c].edge, second.cuts[c].cycle));
        EXPECT_EQ(first.figures.ccd, second.figures.ccd);
        // Without a cycle there would be no cuts, and the comparison of cuts and the acyclic check
        // would prove nothing.
        EXPECT_FALSE(first.cycles.empty()); // the graph is dense enough to have some
        EXPECT_TRUE(acyclicWithoutCuts(first));
    }
}

TEST(DependencyAnswers, NoFilesGiveEmptyAnswers)
{
    const DependencyAnswers answers = answerDependencies(FileGraph{}, "/r", byFile);
    EXPECT_TRUE(answers.nodes.empty());
    EXPECT_EQ(answers.levels, 0u);
    EXPECT_EQ(answers.figures.ccd, 0u);
    // The averages have no nodes to divide by here; they must be 0, and a NaN from 0 / 0 would
    // fail the comparison.
    EXPECT_EQ(answers.figures.acd, 0.0);
    EXPECT_EQ(answers.figures.nccd, 0.0);
}

TEST(DesignFigures, BalancedTreeCcd)
{
    // Each node of the tree counts the size of its own subtree. For 7 nodes that is 4 leaves of 1,
    // two subtrees of 3 and the root's 7: 4 + 6 + 7 = 17. Sizes 2 and 4 cover trees whose last
    // level is not full, and 0 the empty tree.
    const std::pair<std::size_t, std::size_t> rows[] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}, {4, 8}, {7, 17}, {15, 49}};
    for (const auto& [nodes, ccd] : rows)
        EXPECT_EQ(balancedTreeCcd(nodes), ccd) << nodes;
}
