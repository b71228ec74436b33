#include "DependencyGraph/CycleCuts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <functional>
#include <tuple>

namespace DependencyGraph {

namespace {

using Weight = std::uint64_t;

// The arcs whose source comes after their target in `position`, and self loops.
std::vector<std::size_t> backwardArcs(const std::vector<std::size_t>& position, const std::vector<WeightedArc>& arcs)
{
    std::vector<std::size_t> cut;
    for (std::size_t a = 0; a < arcs.size(); ++a)
        if (position[arcs[a].from] >= position[arcs[a].to])
            cut.push_back(a);
    return cut;
}

struct Incidence {
    std::vector<std::vector<std::size_t>> out; // node -> arc indices leaving it (no self loops)
    std::vector<std::vector<std::size_t>> in;  // node -> arc indices entering it (no self loops)
};

Incidence incidence(std::size_t nodeCount, const std::vector<WeightedArc>& arcs)
{
    Incidence result;
    result.out.resize(nodeCount);
    result.in.resize(nodeCount);
    for (std::size_t a = 0; a < arcs.size(); ++a) {
        if (arcs[a].from == arcs[a].to)
            continue;
        result.out[arcs[a].from].push_back(a);
        result.in[arcs[a].to].push_back(a);
    }
    return result;
}

// Sinks to the back, sources to the front, else the node of greatest
// outgoing minus incoming weight (the lowest index among equals) to the front.
std::vector<std::size_t> greedyOrder(std::size_t nodeCount, const std::vector<WeightedArc>& arcs,
                                     const Incidence& graph)
{
    std::vector<std::size_t> outCount(nodeCount), inCount(nodeCount);
    std::vector<long long> balance(nodeCount, 0); // outgoing - incoming weight among the remaining nodes
    for (std::size_t v = 0; v < nodeCount; ++v) {
        outCount[v] = graph.out[v].size();
        inCount[v] = graph.in[v].size();
        for (std::size_t a : graph.out[v])
            balance[v] += static_cast<long long>(arcs[a].weight);
        for (std::size_t a : graph.in[v])
            balance[v] -= static_cast<long long>(arcs[a].weight);
    }
    std::vector<char> removed(nodeCount, 0);
    std::queue<std::size_t> sinks, sources;
    using Entry = std::tuple<long long, std::size_t, std::size_t>; // balance, nodeCount - v, v
    std::priority_queue<Entry> byBalance;
    for (std::size_t v = 0; v < nodeCount; ++v) {
        if (outCount[v] == 0)
            sinks.push(v);
        else if (inCount[v] == 0)
            sources.push(v);
        byBalance.emplace(balance[v], nodeCount - v, v);
    }

    std::vector<std::size_t> front, back;
    auto remove = [&](std::size_t v) {
        removed[v] = 1;
        for (std::size_t a : graph.out[v]) {
            const std::size_t to = arcs[a].to;
            if (removed[to])
                continue;
            balance[to] += static_cast<long long>(arcs[a].weight);
            byBalance.emplace(balance[to], nodeCount - to, to);
            if (--inCount[to] == 0 && outCount[to] != 0)
                sources.push(to);
        }
        for (std::size_t a : graph.in[v]) {
            const std::size_t from = arcs[a].from;
            if (removed[from])
                continue;
            balance[from] -= static_cast<long long>(arcs[a].weight);
            byBalance.emplace(balance[from], nodeCount - from, from);
            if (--outCount[from] == 0)
                sinks.push(from);
        }
    };
    for (std::size_t left = nodeCount; left > 0; --left) {
        std::size_t next = nodeCount;
        bool toBack = false;
        while (next == nodeCount && !sinks.empty()) {
            if (!removed[sinks.front()])
                next = sinks.front(), toBack = true;
            sinks.pop();
        }
        while (next == nodeCount && !sources.empty()) {
            if (!removed[sources.front()] && outCount[sources.front()] != 0 && inCount[sources.front()] == 0)
                next = sources.front();
            sources.pop();
        }
        while (next == nodeCount) {
            const auto [value, key, v] = byBalance.top();
            byBalance.pop();
            if (!removed[v] && value == balance[v])
                next = v;
        }
        (toBack ? back : front).push_back(next);
        remove(next);
    }
    front.insert(front.end(), back.rbegin(), back.rend());
    return front;
}

// Moves single nodes to the place that lowers the backward weight the most,
// pass after pass, until a pass moves none (or after a bounded number).
void improveByMoves(std::vector<std::size_t>& order, const std::vector<WeightedArc>& arcs, const Incidence& graph)
{
    const std::size_t n = order.size();
    std::vector<std::size_t> position(n);
    for (std::size_t i = 0; i < n; ++i)
        position[order[i]] = i;
    const auto at = [&order](std::size_t index) { return order.begin() + std::ptrdiff_t(index); };
    std::vector<std::pair<std::size_t, long long>> events; // gap, change of cost there
    const int maxPasses = 64;
    for (int pass = 0; pass < maxPasses; ++pass) {
        bool moved = false;
        for (std::size_t v = 0; v < n; ++v) {
            const std::size_t p = position[v];
            // With v taken out, the others keep their order; v goes in gap g
            // (g others before it). Its arcs' backward weight as g grows:
            // an outgoing arc becomes backward once its target is before v,
            // an incoming arc stops being backward once its source is.
            events.clear();
            long long cost = 0;
            for (std::size_t a : graph.in[v]) {
                const std::size_t q = position[arcs[a].from];
                cost += static_cast<long long>(arcs[a].weight);
                events.emplace_back((q < p ? q : q - 1) + 1, -static_cast<long long>(arcs[a].weight));
            }
            for (std::size_t a : graph.out[v]) {
                const std::size_t q = position[arcs[a].to];
                events.emplace_back((q < p ? q : q - 1) + 1, static_cast<long long>(arcs[a].weight));
            }
            std::sort(events.begin(), events.end());
            long long currentCost = 0, bestCost = cost;
            std::size_t bestGap = 0;
            bool currentSeen = p == 0;
            if (currentSeen)
                currentCost = cost;
            for (std::size_t e = 0; e < events.size();) {
                const std::size_t gap = events[e].first;
                if (!currentSeen && gap > p) {
                    currentCost = cost;
                    currentSeen = true;
                }
                for (; e < events.size() && events[e].first == gap; ++e)
                    cost += events[e].second;
                if (!currentSeen && gap == p) {
                    currentCost = cost;
                    currentSeen = true;
                }
                if (cost < bestCost) {
                    bestCost = cost;
                    bestGap = gap;
                }
            }
            if (!currentSeen)
                currentCost = cost;
            if (bestCost >= currentCost)
                continue;
            // Move v from p to index bestGap of the new order.
            if (bestGap < p) {
                std::rotate(at(bestGap), at(p), at(p + 1));
                for (std::size_t i = bestGap; i <= p; ++i)
                    position[order[i]] = i;
            } else {
                std::rotate(at(p), at(p + 1), at(bestGap + 1));
                for (std::size_t i = p; i <= bestGap; ++i)
                    position[order[i]] = i;
            }
            moved = true;
        }
        if (!moved)
            break;
    }
}

// Gives back the cut arcs (heaviest first) that close no cycle among the
// kept ones; what stays cut still breaks every cycle.
std::vector<std::size_t> returnNeedlessCuts(std::size_t nodeCount, const std::vector<WeightedArc>& arcs,
                                            std::vector<std::size_t> cut)
{
    std::vector<char> isCut(arcs.size(), 0);
    for (std::size_t a : cut)
        isCut[a] = 1;
    std::vector<std::vector<std::size_t>> kept(nodeCount);
    for (std::size_t a = 0; a < arcs.size(); ++a)
        if (!isCut[a])
            kept[arcs[a].from].push_back(arcs[a].to);
    std::vector<std::size_t> byWeight = cut;
    std::stable_sort(byWeight.begin(), byWeight.end(),
                     [&](std::size_t x, std::size_t y) { return arcs[x].weight > arcs[y].weight; });
    std::vector<std::size_t> stamp(nodeCount, 0);
    std::vector<std::size_t> stack;
    std::size_t search = 0;
    for (std::size_t a : byWeight) {
        const std::size_t from = arcs[a].from, to = arcs[a].to;
        if (from == to)
            continue;
        // Does `to` reach `from` through kept arcs?
        ++search;
        bool reaches = false;
        stack.assign(1, to);
        stamp[to] = search;
        while (!stack.empty() && !reaches) {
            const std::size_t v = stack.back();
            stack.pop_back();
            for (std::size_t next : kept[v]) {
                if (next == from) {
                    reaches = true;
                    break;
                }
                if (stamp[next] != search) {
                    stamp[next] = search;
                    stack.push_back(next);
                }
            }
        }
        if (!reaches) {
            isCut[a] = 0;
            kept[from].push_back(to);
        }
    }
    cut.clear();
    for (std::size_t a = 0; a < arcs.size(); ++a)
        if (isCut[a])
            cut.push_back(a);
    return cut;
}

// Each node's index in `order`.
std::vector<std::size_t> positionsOf(const std::vector<std::size_t>& order)
{
    std::vector<std::size_t> position(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        position[order[i]] = i;
    return position;
}

Weight weightOf(const std::vector<WeightedArc>& arcs, const std::vector<std::size_t>& cut)
{
    Weight total = 0;
    for (std::size_t a : cut)
        total += arcs[a].weight;
    return total;
}

// A topological order of the arcs not cut (they must be acyclic), taking the
// node earliest in `position` whenever several are ready.
std::vector<std::size_t> orderKeeping(std::size_t nodeCount, const std::vector<WeightedArc>& arcs,
                                      const std::vector<std::size_t>& cut, const std::vector<std::size_t>& position)
{
    std::vector<char> isCut(arcs.size(), 0);
    for (std::size_t a : cut)
        isCut[a] = 1;
    std::vector<std::vector<std::size_t>> out(nodeCount);
    std::vector<std::size_t> inDegree(nodeCount, 0);
    for (std::size_t a = 0; a < arcs.size(); ++a)
        if (!isCut[a] && arcs[a].from != arcs[a].to) {
            out[arcs[a].from].push_back(arcs[a].to);
            ++inDegree[arcs[a].to];
        }
    using Ready = std::pair<std::size_t, std::size_t>; // position, node
    std::priority_queue<Ready, std::vector<Ready>, std::greater<Ready>> ready;
    for (std::size_t v = 0; v < nodeCount; ++v)
        if (inDegree[v] == 0)
            ready.emplace(position[v], v);
    std::vector<std::size_t> order;
    order.reserve(nodeCount);
    while (!ready.empty()) {
        const std::size_t v = ready.top().second;
        ready.pop();
        order.push_back(v);
        for (std::size_t next : out[v])
            if (--inDegree[next] == 0)
                ready.emplace(position[next], next);
    }
    return order;
}

// A lower bound on the weight of any cut: cycles are packed greedily, each
// taking the least weight left on its arcs from all of them, and every cut
// must pay at least what the packed cycles took (each one loses an arc).
// Each cycle is the shortest through an arc that still has weight, found by
// a search from the arc's target back to its source.
Weight cyclePackingBound(std::size_t nodeCount, const std::vector<WeightedArc>& arcs, const Incidence& graph)
{
    std::vector<Weight> left(arcs.size());
    for (std::size_t a = 0; a < arcs.size(); ++a)
        left[a] = arcs[a].weight;
    Weight bound = 0;
    std::vector<std::size_t> via(nodeCount), queue;
    std::vector<char> seen(nodeCount);
    for (std::size_t a = 0; a < arcs.size(); ++a) {
        if (arcs[a].from == arcs[a].to) {
            bound += left[a];
            left[a] = 0;
        }
        while (left[a] > 0) {
            std::fill(seen.begin(), seen.end(), 0);
            queue.assign(1, arcs[a].to);
            seen[arcs[a].to] = 1;
            for (std::size_t head = 0; head < queue.size() && !seen[arcs[a].from]; ++head)
                for (std::size_t next : graph.out[queue[head]])
                    if (left[next] > 0 && !seen[arcs[next].to]) {
                        seen[arcs[next].to] = 1;
                        via[arcs[next].to] = next;
                        queue.push_back(arcs[next].to);
                    }
            if (!seen[arcs[a].from])
                break;
            Weight least = left[a];
            for (std::size_t v = arcs[a].from; v != arcs[a].to; v = arcs[via[v]].from)
                least = std::min(least, left[via[v]]);
            left[a] -= least;
            for (std::size_t v = arcs[a].from; v != arcs[a].to; v = arcs[via[v]].from)
                left[via[v]] -= least;
            bound += least;
        }
    }
    return bound;
}

} // namespace

std::vector<std::size_t> exactFeedbackArcs(std::size_t nodeCount, const std::vector<WeightedArc>& arcs)
{
    if (nodeCount > exactCutLimit)
        throw std::invalid_argument("exactFeedbackArcs: more than exactCutLimit nodes");
    if (nodeCount == 0)
        return {};
    // best[S]: the least backward weight of an order whose first nodes are
    // the set S. With v last among them, v's arcs into the others are
    // backward; their weight is read from two tables, one per half of S's
    // bits (v's own bit adds nothing: self loops are left out), laid out so
    // that one set's row holds every node's weight.
    const std::size_t lowBits = std::min<std::size_t>(nodeCount, 10);
    const std::size_t highBits = nodeCount - lowBits;
    const std::size_t lowMask = (std::size_t(1) << lowBits) - 1;
    std::vector<Weight> lowTable((std::size_t(1) << lowBits) * nodeCount, 0);
    std::vector<Weight> highTable((std::size_t(1) << highBits) * nodeCount, 0);
    for (const auto& arc : arcs) {
        if (arc.from == arc.to)
            continue;
        if (arc.to < lowBits)
            lowTable[(std::size_t(1) << arc.to) * nodeCount + arc.from] += arc.weight;
        else
            highTable[(std::size_t(1) << (arc.to - lowBits)) * nodeCount + arc.from] += arc.weight;
    }
    for (auto* table : {&lowTable, &highTable})
        for (std::size_t set = 1; set < table->size() / nodeCount; ++set) {
            const std::size_t lowest = set & (~set + 1);
            if (lowest == set)
                continue;
            Weight* row = &(*table)[set * nodeCount];
            const Weight* rest = &(*table)[(set ^ lowest) * nodeCount];
            const Weight* single = &(*table)[lowest * nodeCount];
            for (std::size_t v = 0; v < nodeCount; ++v)
                row[v] = rest[v] + single[v];
        }

    const std::size_t full = (std::size_t(1) << nodeCount) - 1;
    std::vector<Weight> best(full + 1, 0);
    std::vector<std::uint8_t> last(full + 1, 0);
    for (std::size_t set = 1; set <= full; ++set) {
        const Weight* lowRow = &lowTable[(set & lowMask) * nodeCount];
        const Weight* highRow = &highTable[(set >> lowBits) * nodeCount];
        Weight least = ~Weight(0);
        std::size_t chosen = 0;
        for (std::size_t rest = set; rest != 0; rest &= rest - 1) {
            const std::size_t v = std::size_t(__builtin_ctzll(rest));
            const Weight cost = best[set ^ (std::size_t(1) << v)] + lowRow[v] + highRow[v];
            if (cost < least) {
                least = cost;
                chosen = v;
            }
        }
        best[set] = least;
        last[set] = static_cast<std::uint8_t>(chosen);
    }
    std::vector<std::size_t> position(nodeCount);
    for (std::size_t set = full, index = nodeCount; set != 0; --index) {
        const std::size_t v = last[set];
        position[v] = index - 1;
        set ^= std::size_t(1) << v;
    }
    return backwardArcs(position, arcs);
}

std::vector<std::size_t> heuristicFeedbackArcs(std::size_t nodeCount, const std::vector<WeightedArc>& arcs)
{
    const Incidence graph = incidence(nodeCount, arcs);
    std::vector<std::size_t> best, bestOrder;
    Weight bestWeight = ~Weight(0);
    // Moves, then the cut arcs that close no cycle given back; the kept arcs'
    // order (closest to the last one) starts the next round, while that helps.
    auto descend = [&](std::vector<std::size_t> order) {
        for (int round = 0; round < 8; ++round) {
            improveByMoves(order, arcs, graph);
            std::vector<std::size_t> position = positionsOf(order);
            std::vector<std::size_t> cut = returnNeedlessCuts(nodeCount, arcs, backwardArcs(position, arcs));
            order = orderKeeping(nodeCount, arcs, cut, position);
            const Weight weight = weightOf(arcs, cut);
            if (weight < bestWeight) {
                bestWeight = weight;
                best = std::move(cut);
                bestOrder = order;
            } else {
                break;
            }
        }
    };
    // From the greedy order of the arcs as given, and of the arcs reversed
    // (its order read backwards): the two often end in different optima.
    descend(greedyOrder(nodeCount, arcs, graph));
    std::vector<WeightedArc> reversed = arcs;
    for (auto& arc : reversed)
        std::swap(arc.from, arc.to);
    std::vector<std::size_t> backwards = greedyOrder(nodeCount, reversed, incidence(nodeCount, reversed));
    std::reverse(backwards.begin(), backwards.end());
    descend(backwards);
    // Then kicks from the best order so far: a few nodes sent to random
    // places (from a fixed seed, so the answer stays the same), and a descent.
    const std::size_t size = nodeCount + arcs.size();
    const std::size_t kicks = std::min<std::size_t>(64, std::max<std::size_t>(2, 100000 / (size + 1)));
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state](std::size_t bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return std::size_t((state >> 33) % bound);
    };
    for (std::size_t kick = 0; kick < kicks && nodeCount > 2 && bestWeight > 0; ++kick) {
        std::vector<std::size_t> order = bestOrder;
        for (std::size_t moved = 0; moved < 2 + next(4); ++moved) {
            const std::size_t from = next(nodeCount), to = next(nodeCount);
            const std::size_t v = order[from];
            order.erase(order.begin() + std::ptrdiff_t(from));
            order.insert(order.begin() + std::ptrdiff_t(to), v);
        }
        descend(std::move(order));
    }
    return best;
}

std::vector<std::size_t> minimumFeedbackArcs(std::size_t nodeCount, const std::vector<WeightedArc>& arcs)
{
    if (nodeCount > exactCutLimit)
        return heuristicFeedbackArcs(nodeCount, arcs);
    // The subsets cost 2^n x n steps; a heuristic cut that weighs no more
    // than the packing bound is a least one too, and much cheaper.
    if (nodeCount > 12) {
        std::vector<std::size_t> cut = heuristicFeedbackArcs(nodeCount, arcs);
        if (weightOf(arcs, cut) <= cyclePackingBound(nodeCount, arcs, incidence(nodeCount, arcs)))
            return cut;
    }
    return exactFeedbackArcs(nodeCount, arcs);
}

} // namespace DependencyGraph
