#include "Dependencies/IncludeGraph.h"

#include "FileSystem/Path.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using Dependencies::IncludeGraph;
using TypeExtraction::IncludeDirective;

namespace {

// Analysed files of one small tree: root/src, root/inc, and two -I folders.
struct Tree {
    TestFolder folder;
    IncludeGraph::FileIncludes files;

    Tree()
    {
        for (const char* name : {"src/a.h", "src/common.h", "common.h", "inc1/common.h", "inc2/common.h",
                                 "inc2/only2.h", "only_root.h", "src/sub/deep.h"})
            add(name);
        folder.write("inc1/unanalysed.h"); // exists, but is not among the analysed files
        folder.write("src/shadow.h");
        add("inc1/shadow.h");
    }
    void add(const std::string& name)
    {
        folder.write(name);
        files.push_back({folder / name, {}});
    }
    std::string path(const std::string& name) const { return folder / name; }
};

using TreeFiles = std::vector<std::pair<std::string, std::vector<IncludeDirective>>>;

// The files of `tree` written into `folder`, and their graph with the folder as root.
IncludeGraph graphOf(const TestFolder& folder, const TreeFiles& tree)
{
    IncludeGraph::FileIncludes files;
    for (const auto& [name, directives] : tree) {
        folder.write(name);
        files.push_back({folder / name, directives});
    }
    return IncludeGraph(files, folder.path(), {});
}

// The files that `of`'s context reads, in the order it reads them, each
// followed by a blank.
std::string contextOrder(const IncludeGraph& graph, const TestFolder& folder, const TreeFiles& tree,
                         const std::string& of)
{
    const auto order = graph.context(*graph.find(folder / of));
    std::vector<std::pair<std::uint32_t, std::string>> read;
    for (std::size_t file = 0; file < graph.size(); ++file)
        if (order.of(file) != 0)
            read.emplace_back(order.of(file), tree[file].first);
    std::sort(read.begin(), read.end());
    std::string names;
    for (const auto& entry : read)
        names += entry.second + " ";
    return names;
}

} // namespace

TEST(IncludeGraph, SearchOrderOfQuotedAndAngledIncludes)
{
    struct Case {
        const char* includer;
        IncludeDirective directive;
        const char* expected; // relative to the tree; "" when the directive leads nowhere
    };
    const Case cases[] = {
        {"src/a.h", {"common.h", false}, "src/common.h"},      // quoted: beside the includer first
        {"src/sub/deep.h", {"common.h", false}, "common.h"},   // then the root
        {"src/a.h", {"common.h", true}, "inc1/common.h"},      // angled: the -I folders first, in order
        {"src/a.h", {"only2.h", true}, "inc2/only2.h"},
        {"src/a.h", {"only2.h", false}, "inc2/only2.h"},       // quoted, after beside and root
        {"src/a.h", {"only_root.h", true}, "only_root.h"},     // angled reaches the root last
        {"src/sub/deep.h", {"../a.h", false}, "src/a.h"},      // ".." folded
        {"src/sub/deep.h", {"./../common.h", false}, "src/common.h"},
        {"src/a.h", {"sub/deep.h", false}, "src/sub/deep.h"},
        {"src/a.h", {"missing.h", false}, ""},                 // nothing there: ignored
        {"src/a.h", {"unanalysed.h", true}, ""},                // found first outside the analysed set
        {"src/a.h", {"shadow.h", false}, ""},                   // src/shadow.h hides inc1/shadow.h
        {"src/a.h", {"shadow.h", true}, "inc1/shadow.h"},       // but not for an angled include
        {"src/a.h", {"", false}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.includer) + " includes " + c.directive.name);
        Tree tree;
        const std::string includer = tree.path(c.includer);
        for (auto& file : tree.files)
            if (file.first == includer)
                file.second.push_back(c.directive);
        const IncludeGraph graph(tree.files, tree.folder.path(), {tree.path("inc1"), tree.path("inc2")});
        const auto& direct = graph.directIncludes(*graph.find(includer));
        if (*c.expected == '\0') {
            EXPECT_TRUE(direct.empty());
        } else {
            ASSERT_EQ(direct.size(), 1u);
            EXPECT_EQ(graph.path(direct[0]), tree.path(c.expected));
        }
    }
}

TEST(IncludeGraph, ReachableFollowsIncludesTransitivelyThroughCycles)
{
    // a -> b -> c -> b, c -> d; e stands apart and includes a.
    TestFolder folder;
    const TreeFiles tree = {
        {"a.h", {{"b.h", false}, {"b.h", false}}},
        {"b.h", {{"c.h", false}}},
        {"c.h", {{"b.h", false}, {"d.h", true}}},
        {"d.h", {}},
        {"e.h", {{"a.h", false}}},
    };
    const IncludeGraph graph = graphOf(folder, tree);
    auto reached = [&](const char* from) {
        std::string names;
        const std::size_t source = *graph.find(folder / from);
        for (std::size_t file = 0; file < graph.size(); ++file)
            if (graph.reaches(source, file))
                names += tree[file].first.substr(0, 1);
        return names;
    };
    EXPECT_EQ(graph.directIncludes(*graph.find(folder / "a.h")).size(), 1u); // repeats dropped
    EXPECT_EQ(reached("a.h"), "bcd");
    EXPECT_EQ(reached("b.h"), "bcd"); // back to itself through c
    EXPECT_EQ(reached("d.h"), "");
    EXPECT_EQ(reached("e.h"), "abcd");
}

TEST(IncludeGraph, ContextIsTheRestOfTheUnitsTheFileIsIncludedIn)
{
    // top includes x, then all; all includes a, b, c; a includes d; d includes b.
    TestFolder folder;
    const TreeFiles tree = {
        {"top.h", {{"x.h", false}, {"all.h", false}}},
        {"all.h", {{"a.h", false}, {"b.h", false}, {"c.h", false}}},
        {"a.h", {{"d.h", false}}},
        {"b.h", {}},
        {"c.h", {}},
        {"d.h", {{"b.h", false}}},
        {"x.h", {}},
        {"alone.h", {}},
    };
    const IncludeGraph graph = graphOf(folder, tree);
    auto inOrder = [&](const char* of) { return contextOrder(graph, folder, tree, of); };
    // c.h is all.h's last include: all.h's own code comes before it.
    EXPECT_EQ(inOrder("c.h"), "all.h a.h d.h b.h x.h ");
    // b.h is d.h's last include; a.h leads to b.h through d.h, so all.h reads
    // nothing else before it; c.h comes after it.
    EXPECT_EQ(inOrder("b.h"), "d.h x.h c.h ");
    EXPECT_EQ(inOrder("top.h"), "");
    EXPECT_EQ(inOrder("alone.h"), "");
}

TEST(IncludeGraph, ContextReadsEachIncluderOnceWhateverTheOrderOfItsSteps)
{
    // top includes a, mid1, b, mid2, c; mid1 and mid2 both include f last.
    // However the includers are listed, top is read up to its furthest step
    // before f and to its end after it.
    struct Case {
        std::vector<const char*> order; // the order the files are given in
        const char* expected;
    };
    const Case cases[] = {
        {{"top.h", "mid1.h", "mid2.h", "a.h", "b.h", "c.h", "f.h"}, "mid1.h mid2.h a.h b.h c.h "},
        {{"top.h", "mid2.h", "mid1.h", "a.h", "b.h", "c.h", "f.h"}, "mid2.h mid1.h a.h b.h c.h "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order[1]);
        TestFolder folder;
        TreeFiles tree;
        for (const char* name : c.order) {
            std::vector<IncludeDirective> directives;
            if (std::string(name) == "top.h")
                for (const char* included : {"a.h", "mid1.h", "b.h", "mid2.h", "c.h"})
                    directives.push_back({included, false});
            if (std::string(name).rfind("mid", 0) == 0)
                directives.push_back({"f.h", false});
            tree.push_back({name, directives});
        }
        EXPECT_EQ(contextOrder(graphOf(folder, tree), folder, tree, "f.h"), c.expected);
    }
}

TEST(IncludeGraph, ReachableOverCondensedCyclesMatchesAWalkOfEveryInclude)
{
    // Random graphs dense enough for cycles of every size, self-includes and
    // components reached along several paths; the answer is checked against
    // a plain walk from each file.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Even rounds: any graph, cycles included. Odd rounds: layers, each
        // file including a few of the 30 before it, where the labels leave
        // most answers to the search.
        const bool layered = round % 2 != 0;
        const int count = layered ? 150 : 40;
        const int edges = layered ? 0 : int(random() % 120);
        std::vector<std::vector<std::size_t>> successors(count);
        for (int edge = 0; edge < edges; ++edge)
            successors[random() % count].push_back(random() % count);
        for (int file = 1; layered && file < count; ++file)
            for (long include = random() % 4; include > 0; --include)
                successors[file].push_back(file - 1 - random() % std::min(file, 30));
        TestFolder folder;
        TreeFiles tree;
        for (int file = 0; file < count; ++file) {
            std::vector<IncludeDirective> directives;
            for (std::size_t to : successors[file])
                directives.push_back({"f" + std::to_string(to) + ".h", false});
            tree.push_back({"f" + std::to_string(file) + ".h", directives});
        }
        const IncludeGraph graph = graphOf(folder, tree);
        for (int file = 0; file < count; ++file) {
            std::vector<bool> expected(count, false);
            std::vector<std::size_t> pending(successors[file]);
            while (!pending.empty()) {
                const std::size_t at = pending.back();
                pending.pop_back();
                if (expected[at])
                    continue;
                expected[at] = true;
                pending.insert(pending.end(), successors[at].begin(), successors[at].end());
            }
            std::vector<bool> got(count, false);
            const std::size_t source = *graph.find(folder / tree[file].first);
            for (int other = 0; other < count; ++other)
                got[other] = graph.reaches(source, *graph.find(folder / tree[other].first));
            EXPECT_EQ(got, expected) << "from f" << file;
        }
    }
}

TEST(IncludeGraph, ContextOfAFileIncludedFromThousandsOfPlacesIsCutNearestFirst)
{
    // 9000 includers, each including its own helper and then f: reading every
    // helper before f would take more steps than one file's context may walk.
    const std::size_t includers = 9000;
    const std::string root = FileSystem::Path::getFullFileSpec(".");
    auto full = [&](const std::string& name) { return FileSystem::Path::fileSpec(root, name); };
    IncludeGraph::FileIncludes files{{full("f.h"), {}}};
    for (std::size_t i = 0; i < includers; ++i) {
        files.push_back({full("i" + std::to_string(i) + ".h"), {{"h" + std::to_string(i) + ".h", false}, {"f.h", false}}});
        files.push_back({full("h" + std::to_string(i) + ".h"), {}});
    }
    const IncludeGraph graph(files, root, {});
    const auto order = graph.context(*graph.find(full("f.h")));
    EXPECT_LE(order.size(), files.size());
    EXPECT_NE(order.of(*graph.find(full("h0.h"))), 0u);
    EXPECT_NE(order.of(*graph.find(full("h5000.h"))), 0u);
    EXPECT_EQ(order.of(*graph.find(full("h8999.h"))), 0u);
    // Every includer's own code still comes before f, which each includes last.
    EXPECT_NE(order.of(*graph.find(full("i8999.h"))), 0u);
}
