/*
 * Checks the cuts of strongly connected groups, and the dependency answers built from the same
 * kind of graph, against slow searches that share no code with the implementation. The helpers
 * build seeded random graphs, list cycles by walking, test for acyclicity by peeling off nodes,
 * and find a least cut by trying subsets of arcs. The first test goes through answerDependencies
 * and must translate between its node indices and the file numbers of the generated arcs; the
 * others call the cut functions directly with arcs numbered from 0. Cuts on random graphs are
 * compared by weight, since several different cuts can be equally light.
 */
#include "DependencyGraph/AnswerDependencies.h"
#include "DependencyGraph/CycleCuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>

using namespace DependencyGraph;

namespace {

using Arcs = std::vector<WeightedArc>;

// Every simple cycle of at most `longest` nodes, each as its node set; a
// cycle is found from its lowest node only.
std::vector<std::vector<std::size_t>> bruteForceCycles(std::size_t nodeCount, const Arcs& arcs, std::size_t longest)
{
    std::vector<std::vector<std::size_t>> out(nodeCount);
    for (const auto& arc : arcs)
        out[arc.from].push_back(arc.to);
    std::vector<std::vector<std::size_t>> cycles;
    std::vector<std::size_t> path;
    std::vector<char> onPath(nodeCount, 0);
    // The lambda receives itself as `self` because a lambda has no name to recurse by. `path`
    // holds the nodes from start to v. With arcs 0->1, 1->2, 2->0 the walk from 0 records {0, 1,
    // 2}; the walk from 1 reaches 2 and then ignores 0, which is below its start, so the cycle is
    // not recorded again.
    auto walk = [&](auto&& self, std::size_t start, std::size_t v) -> void {
        for (std::size_t next : out[v]) {
            if (next == start) {
                cycles.push_back(path);
            } else if (next > start && !onPath[next] && path.size() < longest) {
                path.push_back(next);
                onPath[next] = 1;
                self(self, start, next);
                // Both the mark and the path entry are undone on the way back, so that another
                // branch may pass through the same node on a different cycle.
                onPath[next] = 0;
                path.pop_back();
            }
        }
    };
    for (std::size_t start = 0; start < nodeCount; ++start) {
        path.assign(1, start);
        onPath[start] = 1;
        walk(walk, start, start);
        onPath[start] = 0;
    }
    return cycles;
}

// Peels off nodes without incoming arcs, one after another. Nodes on a cycle keep an incoming arc
// and are never ready, nor is anything that lies behind them, so the count falls short of
// nodeCount. A self loop that is not removed counts as a cycle too, since it holds up its own
// node's in-degree.
bool acyclic(std::size_t nodeCount, const Arcs& arcs, const std::vector<char>& removed)
{
    std::vector<std::size_t> inDegree(nodeCount, 0);
    std::vector<std::vector<std::size_t>> out(nodeCount);
    for (std::size_t a = 0; a < arcs.size(); ++a)
        if (!removed[a]) {
            out[arcs[a].from].push_back(arcs[a].to);
            ++inDegree[arcs[a].to];
        }
    std::vector<std::size_t> ready;
    for (std::size_t v = 0; v < nodeCount; ++v)
        if (inDegree[v] == 0)
            ready.push_back(v);
    std::size_t done = 0;
    while (!ready.empty()) {
        const std::size_t v = ready.back();
        ready.pop_back();
        ++done;
        for (std::size_t next : out[v])
            if (--inDegree[next] == 0)
                ready.push_back(next);
    }
    return done == nodeCount;
}

// Turns arc indices into the flags that acyclic expects. The checked at() makes an index outside
// `arcs` throw, so a bad cut fails the test instead of writing out of bounds.
bool cutLeavesNoCycle(std::size_t nodeCount, const Arcs& arcs, const std::vector<std::size_t>& cut)
{
    std::vector<char> removed(arcs.size(), 0);
    for (std::size_t a : cut)
        removed.at(a) = 1;
    return acyclic(nodeCount, arcs, removed);
}

std::size_t weightOf(const Arcs& arcs, const std::vector<std::size_t>& cut)
{
    std::size_t total = 0;
    for (std::size_t a : cut)
        total += arcs[a].weight;
    return total;
}

// The least weight of any subset of the arcs whose removal leaves no cycle.
std::size_t bruteForceMinimumCut(std::size_t nodeCount, const Arcs& arcs)
{
    // The start value is sure to be replaced: the last subset removes every arc, which leaves no
    // cycle.
    std::size_t best = ~std::size_t(0);
    std::vector<char> removed(arcs.size());
    // Bit a of `subset` says whether arc a is removed, so the loop doubles with each arc: 16 arcs
    // already mean 65,536 graphs. Callers therefore keep to 16 arcs or fewer.
    for (std::size_t subset = 0; subset < (std::size_t(1) << arcs.size()); ++subset) {
        std::size_t weight = 0;
        for (std::size_t a = 0; a < arcs.size(); ++a) {
            removed[a] = (subset >> a) & 1;
            weight += removed[a] ? arcs[a].weight : 0;
        }
        // The weight is compared first, which spares the graph search for subsets that could not
        // improve the result.
        if (weight < best && acyclic(nodeCount, arcs, removed))
            best = weight;
    }
    return best;
}

// A strongly connected group: a ring through every node plus random chords.
Arcs randomStronglyConnected(std::size_t nodeCount, std::size_t chords, std::mt19937& random)
{
    Arcs arcs;
    std::set<std::pair<std::size_t, std::size_t>> seen;
    // Self loops and repeated pairs are dropped, so `chords` is an upper limit, not a count.
    // Weights run from 1 to 9.
    auto add = [&](std::size_t from, std::size_t to) {
        if (from != to && seen.emplace(from, to).second)
            arcs.push_back({from, to, 1 + random() % 9});
    };
    // The ring goes in before the chords, so a chord can never take the place of a ring arc with
    // its own draw of weight.
    for (std::size_t v = 0; v < nodeCount; ++v)
        add(v, (v + 1) % nodeCount);
    for (std::size_t c = 0; c < chords; ++c)
        add(random() % nodeCount, random() % nodeCount);
    return arcs;
}

// Position of a node within its group, for renumbering the group from 0. `members` must be
// ascending and contain the node: in {4, 7, 9}, node 7 becomes 1.
std::size_t localIndex(const std::vector<std::size_t>& members, std::size_t node)
{
    return std::size_t(std::lower_bound(members.begin(), members.end(), node) - members.begin());
}

FileEdge weightedEdge(std::size_t from, std::size_t to, std::size_t weight)
{
    FileEdge result{"/r/f" + std::to_string(from) + ".h", "/r/f" + std::to_string(to) + ".h", {"T"}, {}};
    Dependencies::TypeUse use{"T", {}};
    for (std::size_t line = 1; line <= weight; ++line)
        use.lines.push_back(std::uint32_t(line));
    result.evidence.uses.push_back(use);
    return result;
}

} // namespace

TEST(CycleCuts, RandomGraphAgreesWithABruteForceSearchForCycles)
{
    // 200 files in clusters of 8: random edges inside a cluster, and edges
    // between clusters only towards a lower cluster, so no cycle is longer
    // than 8 and the brute force (cycles of up to 10 files) finds them all.
    std::mt19937 random(2024);
    const std::size_t count = 200, cluster = 8;
    Arcs arcs;
    std::set<std::pair<std::size_t, std::size_t>> seen;
    for (std::size_t e = 0; e < 600; ++e) {
        const std::size_t from = random() % count;
        // Three draws in four stay in the source's cluster: from 43 the base is 43 / 8 * 8 = 40,
        // so the target lies in 40 to 47.
        const std::size_t to = random() % 4 == 0 ? random() % count
                                                 : from / cluster * cluster + random() % cluster;
        // An edge from 43 to 12 (cluster 5 to 1) is kept, one from 43 to 50 (cluster 5 to 6) is
        // dropped.
        if (from == to || (from / cluster != to / cluster && to / cluster > from / cluster))
            continue;
        if (seen.emplace(from, to).second)
            arcs.push_back({from, to, 1 + random() % 5});
    }
    std::vector<FileEdge> edges;
    for (const auto& arc : arcs)
        edges.push_back(weightedEdge(arc.from, arc.to, arc.weight));
    const DependencyAnswers answers = answerDependencies({}, edges, "/r", {Grouping::Kind::File, 0});

    // Node index -> the number in its file name.
    std::vector<std::size_t> numberOf(answers.nodes.size());
    // Drops the one character before the number; stoul then stops at the first character that is
    // no digit, so f12.h gives 12. Everything below compares by these numbers, not by the answer's
    // own node order.
    for (std::size_t n = 0; n < answers.nodes.size(); ++n)
        numberOf[n] = std::stoul(answers.nodes[n].name.substr(1));

    // Files on a common cycle are in one component (a union of the cycles found).
    std::vector<std::size_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0);
    // Finds the representative of v's set, shortening the path as it climbs.
    auto find = [&](std::size_t v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    const auto cycles = bruteForceCycles(count, arcs, 10);
    ASSERT_FALSE(cycles.empty());
    // Cycles that share a file merge into one set, which makes the sets the strongly connected
    // components.
    for (const auto& cycle : cycles)
        for (std::size_t v : cycle)
            parent[find(v)] = find(cycle.front());
    std::map<std::size_t, std::set<std::size_t>> expected;
    for (std::size_t v = 0; v < count; ++v)
        expected[find(v)].insert(v);
    // Sets of sets, so that neither the order of the cycles nor that of their members matters.
    std::set<std::set<std::size_t>> expectedCycles, reportedCycles;
    for (const auto& [representative, members] : expected)
        if (members.size() > 1)
            expectedCycles.insert(members);
    for (const auto& cycle : answers.cycles) {
        std::set<std::size_t> members;
        for (std::size_t node : cycle)
            members.insert(numberOf[node]);
        reportedCycles.insert(members);
    }
    EXPECT_EQ(reportedCycles, expectedCycles);
    // Keeps the comparison from passing on a graph with hardly any cycles.
    EXPECT_GE(expectedCycles.size(), 5u);

    // Levels and CCD against reachability found by a search from every file.
    std::vector<std::vector<char>> reaches(count, std::vector<char>(count, 0));
    std::vector<std::vector<std::size_t>> out(count);
    for (const auto& arc : arcs)
        out[arc.from].push_back(arc.to);
    // Sums, over all files, how many files each one reaches, itself included: a chain of three
    // gives 3 + 2 + 1 = 6.
    std::size_t ccd = 0;
    for (std::size_t v = 0; v < count; ++v) {
        std::vector<std::size_t> stack{v};
        reaches[v][v] = 1;
        while (!stack.empty()) {
            const std::size_t u = stack.back();
            stack.pop_back();
            for (std::size_t next : out[u])
                if (!reaches[v][next]) {
                    reaches[v][next] = 1;
                    stack.push_back(next);
                }
        }
        ccd += std::size_t(std::count(reaches[v].begin(), reaches[v].end(), 1));
    }
    std::vector<std::size_t> levels(count, 1);
    // Raises levels until nothing changes. Pairs that reach each other are skipped, so a cycle's
    // members share one level and the loop comes to an end. For a->b, b<->c, c->d, the levels are
    // d 1, b and c 2, a 3.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t v = 0; v < count; ++v)
            for (std::size_t w = 0; w < count; ++w)
                if (reaches[v][w] && !reaches[w][v] && levels[v] < levels[w] + 1) {
                    levels[v] = levels[w] + 1;
                    changed = true;
                }
    }
    EXPECT_EQ(answers.figures.ccd, ccd);
    for (std::size_t n = 0; n < answers.nodes.size(); ++n)
        EXPECT_EQ(answers.nodes[n].level, levels[numberOf[n]]) << answers.nodes[n].name;
    EXPECT_GT(answers.levels, 3u);

    // No cycle survives the cuts, and each cycle's cut is as light as any.
    std::set<std::pair<std::size_t, std::size_t>> cutPairs;
    for (const Cut& cut : answers.cuts)
        cutPairs.emplace(numberOf[answers.edges[cut.edge].from], numberOf[answers.edges[cut.edge].to]);
    Arcs kept;
    // A pair of file numbers identifies one arc, because repeated pairs were left out when the
    // graph was built.
    for (const auto& arc : arcs)
        if (!cutPairs.count({arc.from, arc.to}))
            kept.push_back(arc);
    EXPECT_TRUE(bruteForceCycles(count, kept, 10).empty());

    std::size_t checked = 0;
    for (std::size_t c = 0; c < answers.cycles.size(); ++c) {
        const auto& members = answers.cycles[c];
        Arcs inside;
        std::size_t reportedWeight = 0;
        // Both ends must be in the component; arcs that merely enter or leave it lie on none of
        // its cycles. The binary search relies on `members` being ascending.
        for (const NodeEdge& e : answers.edges)
            if (std::binary_search(members.begin(), members.end(), e.from) &&
                std::binary_search(members.begin(), members.end(), e.to))
                inside.push_back({localIndex(members, e.from), localIndex(members, e.to), e.weight});
        for (const Cut& cut : answers.cuts)
            if (cut.cycle == c)
                reportedWeight += answers.edges[cut.edge].weight;
        if (inside.size() > 16)
            continue;
        EXPECT_EQ(reportedWeight, bruteForceMinimumCut(members.size(), inside)) << "cycle " << c;
        ++checked;
    }
    // Components skipped for their size must not leave the weight comparison without cases.
    EXPECT_GE(checked, 5u);
}

TEST(CycleCuts, ExactMatchesBruteForceAndHeuristicIsAlwaysValid)
{
    std::mt19937 random(99);
    for (int round = 0; round < 30; ++round) {
        // Gives 3 to 7 nodes and up to 9 chords, hence at most 7 + 9 = 16 arcs, which the brute
        // force can still handle.
        const std::size_t nodes = 3 + random() % 5;
        const Arcs arcs = randomStronglyConnected(nodes, random() % 10, random);
        SCOPED_TRACE("round " + std::to_string(round));
        const auto exact = exactFeedbackArcs(nodes, arcs);
        EXPECT_TRUE(cutLeavesNoCycle(nodes, arcs, exact));
        EXPECT_TRUE(std::is_sorted(exact.begin(), exact.end()));
        if (arcs.size() <= 16) {
            EXPECT_EQ(weightOf(arcs, exact), bruteForceMinimumCut(nodes, arcs));
        }
        const auto heuristic = heuristicFeedbackArcs(nodes, arcs);
        EXPECT_TRUE(cutLeavesNoCycle(nodes, arcs, heuristic));
        // The heuristic may be heavier than the exact cut, but a lighter valid one would prove the
        // exact cut wrong.
        EXPECT_GE(weightOf(arcs, heuristic), weightOf(arcs, exact));
    }
    // At the exact limit, and a heuristic beyond it on larger groups.
    for (const std::size_t nodes : {std::size_t(20), std::size_t(60), std::size_t(400)}) {
        SCOPED_TRACE(nodes);
        const Arcs arcs = randomStronglyConnected(nodes, nodes * 3, random);
        const auto cut = minimumFeedbackArcs(nodes, arcs);
        EXPECT_TRUE(cutLeavesNoCycle(nodes, arcs, cut));
        EXPECT_FALSE(cut.empty());
        EXPECT_EQ(minimumFeedbackArcs(nodes, arcs), cut); // deterministic
        if (nodes == 20) {
            EXPECT_LE(weightOf(arcs, cut), weightOf(arcs, heuristicFeedbackArcs(nodes, arcs)));
        }
    }
    EXPECT_THROW(exactFeedbackArcs(exactCutLimit + 1, {}), std::invalid_argument);
}

TEST(CycleCuts, MinimumIsExactUpToTheLimitEvenWhenTheHeuristicIsTakenFirst)
{
    // From 13 nodes a heuristic cut is kept when a packing of cycles proves
    // it least; a bound set too high would keep a heavier cut than the exact one.
    std::mt19937 random(8); // a seed under which the heuristic misses twice
    std::size_t heuristicMisses = 0;
    // 13 is the first size at which the heuristic's cut is tried before the exact search, and 18
    // stays within exactCutLimit, so the exact weight is available for comparison.
    for (std::size_t nodes = 13; nodes <= 18; ++nodes)
        for (std::size_t density = 1; density <= 3; ++density) {
            SCOPED_TRACE(std::to_string(nodes) + " nodes, density " + std::to_string(density));
            const Arcs arcs = randomStronglyConnected(nodes, density * nodes, random);
            const auto cut = minimumFeedbackArcs(nodes, arcs);
            EXPECT_TRUE(cutLeavesNoCycle(nodes, arcs, cut));
            const std::size_t exact = weightOf(arcs, exactFeedbackArcs(nodes, arcs));
            EXPECT_EQ(weightOf(arcs, cut), exact);
            heuristicMisses += weightOf(arcs, heuristicFeedbackArcs(nodes, arcs)) > exact;
        }
    EXPECT_GT(heuristicMisses, 0u); // so that the exact fallback was needed somewhere
}

TEST(CycleCuts, SpecialShapes)
{
    // A long ring: the heuristic cuts only its lightest arc.
    Arcs ring;
    // Removing any one arc opens the ring, so the least cut is the single arc 31 of weight 1. With
    // 50 nodes both calls below rely on the heuristic.
    for (std::size_t v = 0; v < 50; ++v)
        ring.push_back({v, (v + 1) % 50, v == 31 ? 1u : 3u});
    EXPECT_EQ(heuristicFeedbackArcs(50, ring), (std::vector<std::size_t>{31}));
    EXPECT_EQ(minimumFeedbackArcs(50, ring), (std::vector<std::size_t>{31}));

    // A self loop is always cut; an acyclic group needs no cut.
    const Arcs loop = {{0, 1, 1}, {1, 1, 4}};
    EXPECT_EQ(exactFeedbackArcs(2, loop), (std::vector<std::size_t>{1}));
    EXPECT_EQ(heuristicFeedbackArcs(2, loop), (std::vector<std::size_t>{1}));
    // All arcs run from higher to lower numbers, so the order 0, 1, 2 would make each of them
    // backward; an empty cut requires finding the order 2, 1, 0.
    const Arcs chain = {{2, 1, 1}, {1, 0, 1}, {2, 0, 1}};
    EXPECT_TRUE(exactFeedbackArcs(3, chain).empty());
    EXPECT_TRUE(heuristicFeedbackArcs(3, chain).empty());

    // Two opposite arcs: the lighter goes, whichever node comes first.
    EXPECT_EQ(exactFeedbackArcs(2, {{0, 1, 5}, {1, 0, 2}}), (std::vector<std::size_t>{1}));
    // Order 0, 1 would cut the arc of weight 5, order 1, 0 the one of weight 2, so index 0 is
    // expected.
    EXPECT_EQ(exactFeedbackArcs(2, {{0, 1, 2}, {1, 0, 5}}), (std::vector<std::size_t>{0}));
    EXPECT_EQ(heuristicFeedbackArcs(2, {{0, 1, 2}, {1, 0, 5}}), (std::vector<std::size_t>{0}));
}
