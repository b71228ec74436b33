/*
 * Checks the file graph through its public methods, on small hand-made dependency lists and one
 * very long chain. Each test fills a graph with add() and compares the sorted results, so the
 * expected values also fix the order of the output. Together they cover merging of repeated edges,
 * cycles that do not depend on insertion order, and the evidence behind an edge's weight.
 */
#include "DependencyGraph/FileGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

using Dependencies::FileDependencies;
using DependencyGraph::FileGraph;

namespace {

FileDependencies dependsOn(const std::string& file, std::vector<Dependencies::Dependency> dependencies)
{
    return {file, std::move(dependencies), {}};
}

} // namespace

TEST(FileGraph, NodesAndEdgesAreSortedAndMerged)
{
    FileGraph graph;
    graph.add(dependsOn("b.h", {{"a.h", {"ns::Z", "ns::A"}}}));
    graph.add(dependsOn("lonely.h", {}));
    // Repeats the edge to a.h with one known and one new type, and adds a self edge that must
    // vanish.
    graph.add(dependsOn("b.h", {{"a.h", {"ns::A", "ns::M"}}, {"b.h", {"Self"}}}));
    graph.add(dependsOn("a.h", {{"c.h", {"C"}}}));

    // c.h was never added itself; it is a node because a.h depends on it.
    EXPECT_EQ(graph.files(), (std::vector<std::string>{"a.h", "b.h", "c.h", "lonely.h"}));
    const auto edges = graph.edges();
    ASSERT_EQ(edges.size(), 2u); // no self edge
    EXPECT_EQ(edges[0].from, "a.h");
    EXPECT_EQ(edges[0].to, "c.h");
    EXPECT_EQ(edges[1].from, "b.h");
    EXPECT_EQ(edges[1].to, "a.h");
    EXPECT_EQ(edges[1].types, (std::vector<std::string>{"ns::A", "ns::M", "ns::Z"}));
    EXPECT_TRUE(graph.cycles().empty());
}

TEST(FileGraph, CyclesAreSortedAndIndependentOfInsertionOrder)
{
    // Two cycles, {d, e} and {a, b, c}, and a file on no cycle that reaches both.
    const std::vector<FileDependencies> files = {
        dependsOn("c.h", {{"a.h", {"A"}}}),           dependsOn("a.h", {{"b.h", {"B"}}}),
        dependsOn("b.h", {{"c.h", {"C"}}, {"d.h", {"D"}}}), dependsOn("e.h", {{"d.h", {"D"}}}),
        dependsOn("d.h", {{"e.h", {"E"}}}),           dependsOn("main.cpp", {{"a.h", {"A"}}, {"e.h", {"E"}}}),
    };
    // The edge from b.h to d.h links the two cycles in one direction only, so they must stay
    // separate.
    const std::vector<std::vector<std::string>> expected = {{"a.h", "b.h", "c.h"}, {"d.h", "e.h"}};

    FileGraph forward, backward;
    for (const auto& file : files)
        forward.add(file);
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        backward.add(*it);
    EXPECT_EQ(forward.cycles(), expected);
    EXPECT_EQ(backward.cycles(), expected);

    const auto membership = DependencyGraph::cycleMembership(forward.cycles());
    EXPECT_EQ(membership.at("b.h"), 0u);
    EXPECT_EQ(membership.at("e.h"), 1u);
    EXPECT_EQ(membership.count("main.cpp"), 0u);
}

// A component search that recursed once per file would go 100000 calls deep on this chain.
TEST(FileGraph, LongChainOfFilesHasNoCycleAndClosingItMakesOne)
{
    const int count = 100000;
    auto name = [](int index) { return "f" + std::to_string(index) + ".h"; };
    FileGraph graph;
    for (int index = 0; index + 1 < count; ++index)
        graph.add(dependsOn(name(index), {{name(index + 1), {"T" + std::to_string(index + 1)}}}));
    EXPECT_TRUE(graph.cycles().empty());

    // The last file was so far only a dependency; its edge back to the first puts all the files on
    // one cycle.
    graph.add(dependsOn(name(count - 1), {{name(0), {"T0"}}}));
    const auto cycles = graph.cycles();
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(cycles[0].size(), static_cast<std::size_t>(count));
    // The order is that of text, not of the numbers: "f10.h" comes before "f2.h".
    EXPECT_TRUE(std::is_sorted(cycles[0].begin(), cycles[0].end()));
}

TEST(FileGraph, AFileAddedTwiceMergesUseLinesAndKeepsTheFirstInclude)
{
    const auto dependency = [](std::vector<Dependencies::TypeUse> uses, std::uint32_t viaLine) {
        Dependencies::Dependency d{"a.h", {}};
        for (const auto& use : uses)
            d.types.push_back(use.type);
        // Moved only after the loop has read the type names from it.
        d.evidence.uses = std::move(uses);
        d.evidence.via = Dependencies::IncludeVia{viaLine, {"b.h", "a.h"}};
        return d;
    };
    FileGraph graph;
    graph.add(dependsOn("b.h", {dependency({{"A", {4, 9}}, {"C", {2}}}, 1)}));
    graph.add(dependsOn("b.h", {dependency({{"A", {1, 9, 12}}, {"B", {7}}}, 3)}));

    const auto edges = graph.edges();
    ASSERT_EQ(edges.size(), 1u);
    const auto& uses = edges[0].evidence.uses;
    ASSERT_EQ(uses.size(), 3u);
    EXPECT_EQ(uses[0].type, "A");
    EXPECT_EQ(uses[0].lines, (std::vector<std::uint32_t>{1, 4, 9, 12}));
    EXPECT_EQ(uses[1].type, "B");
    EXPECT_EQ(uses[1].lines, (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(uses[2].type, "C");
    ASSERT_TRUE(edges[0].evidence.via.has_value());
    EXPECT_EQ(edges[0].evidence.via->line, 1u);
    // Four lines for A and one each for B and C: 4 + 1 + 1 = 6.
    EXPECT_EQ(edges[0].weight(), 6u);
}
