#include "DependencyGraph/FileGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    graph.add(dependsOn("b.h", {{"a.h", {"ns::A", "ns::M"}}, {"b.h", {"Self"}}}));
    graph.add(dependsOn("a.h", {{"c.h", {"C"}}}));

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

TEST(FileGraph, LongChainOfFilesHasNoCycleAndClosingItMakesOne)
{
    const int count = 100000;
    auto name = [](int index) { return "f" + std::to_string(index) + ".h"; };
    FileGraph graph;
    for (int index = 0; index + 1 < count; ++index)
        graph.add(dependsOn(name(index), {{name(index + 1), {"T" + std::to_string(index + 1)}}}));
    EXPECT_TRUE(graph.cycles().empty());

    graph.add(dependsOn(name(count - 1), {{name(0), {"T0"}}}));
    const auto cycles = graph.cycles();
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(cycles[0].size(), static_cast<std::size_t>(count));
    EXPECT_TRUE(std::is_sorted(cycles[0].begin(), cycles[0].end()));
}
