// Measures the dependency answers on synthetic graphs: the whole of
// answerDependencies and the cycle cuts alone on 10,000 files with cycles of
// hundreds to thousands of files; how far the heuristic cut is from the exact
// one on random groups of 12 to 20 nodes; and the design figures on 100,000
// nodes. Prints one line of key=value pairs per figure.

#include "DependencyGraph/AnswerDependencies.h"
#include "DependencyGraph/CycleCuts.h"
#include "DependencyGraph/Levels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>

using namespace DependencyGraph;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string fileName(std::size_t module, std::size_t index)
{
    return "/src/m" + std::to_string(module) + "/f" + std::to_string(index) + ".h";
}

// Modules of 200 to 2,500 files. Inside a module, files sit in layers of 25
// and depend on the layer below; back edges (from a third of the files, and
// two between each pair of layers) to the layers above make most of the
// module one cycle. Modules depend only on the module before.
std::vector<FileEdge> largeCycles(std::size_t files, std::mt19937& random)
{
    const std::size_t sizes[] = {2500, 1800, 1500, 1200, 1000, 800, 600, 400, 200};
    std::vector<FileEdge> edges;
    std::set<std::pair<std::string, std::string>> seen;
    auto add = [&](const std::string& from, const std::string& to) {
        if (from == to || !seen.emplace(from, to).second)
            return;
        FileEdge edge{from, to, {"T"}, {}};
        Dependencies::TypeUse use{"T", {}};
        const std::size_t lines = 1 + random() % 8;
        for (std::size_t line = 1; line <= lines; ++line)
            use.lines.push_back(std::uint32_t(line));
        edge.evidence.uses.push_back(std::move(use));
        edges.push_back(std::move(edge));
    };
    std::size_t made = 0;
    for (std::size_t module = 0; made < files; ++module) {
        const std::size_t size = std::min(sizes[module % 9], files - made);
        const std::size_t layerWidth = 25;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t layer = i / layerWidth;
            for (int k = 0; k < 3; ++k) // three dependencies on the layer below
                if (layer > 0)
                    add(fileName(module, i), fileName(module, (layer - 1) * layerWidth + random() % layerWidth));
            if (random() % 3 == 0) // a back edge to one of the next two layers
                add(fileName(module, i),
                    fileName(module, std::min(size - 1, (layer + 1) * layerWidth + random() % (2 * layerWidth))));
            if (module > 0 && random() % 4 == 0)
                add(fileName(module, i), fileName(module - 1, random() % sizes[(module - 1) % 9]));
        }
        // Ring the module's layers together so that most of it is one cycle.
        for (std::size_t layer = 0; (layer + 1) * layerWidth < size; ++layer) {
            const std::size_t above = (layer + 1) * layerWidth, aboveWidth = std::min(layerWidth, size - above);
            for (int k = 0; k < 2; ++k)
                add(fileName(module, layer * layerWidth + random() % layerWidth),
                    fileName(module, above + random() % aboveWidth));
        }
        made += size;
    }
    return edges;
}

void measureAnswers()
{
    std::mt19937 random(1);
    const std::vector<FileEdge> edges = largeCycles(10000, random);
    const auto start = Clock::now();
    const DependencyAnswers answers = answerDependencies({}, edges, "/src", {Grouping::Kind::File, 0});
    const double total = seconds(start);

    // The cuts alone, on the same cycles.
    std::vector<std::size_t> cycleOf(answers.nodes.size(), answers.cycles.size()), local(answers.nodes.size());
    for (std::size_t c = 0; c < answers.cycles.size(); ++c)
        for (std::size_t i = 0; i < answers.cycles[c].size(); ++i)
            cycleOf[answers.cycles[c][i]] = c, local[answers.cycles[c][i]] = i;
    std::vector<std::vector<WeightedArc>> arcs(answers.cycles.size());
    for (const NodeEdge& edge : answers.edges)
        if (cycleOf[edge.from] < answers.cycles.size() && cycleOf[edge.from] == cycleOf[edge.to])
            arcs[cycleOf[edge.from]].push_back({local[edge.from], local[edge.to], edge.weight});
    const auto cutStart = Clock::now();
    std::size_t cutArcs = 0, cutWeight = 0, insideWeight = 0;
    for (std::size_t c = 0; c < answers.cycles.size(); ++c) {
        const auto cut = minimumFeedbackArcs(answers.cycles[c].size(), arcs[c]);
        cutArcs += cut.size();
        for (std::size_t a : cut)
            cutWeight += arcs[c][a].weight;
        for (const auto& arc : arcs[c])
            insideWeight += arc.weight;
    }
    const double cuts = seconds(cutStart);
    std::size_t largest = 0, inCycles = 0, insideArcs = 0;
    for (const auto& cycle : answers.cycles)
        largest = std::max(largest, cycle.size()), inCycles += cycle.size();
    for (const auto& group : arcs)
        insideArcs += group.size();
    std::printf("nodes=%zu edges=%zu cycles=%zu in_cycles=%zu largest=%zu arcs_in_cycles=%zu cut_arcs=%zu "
                "cut_weight=%zu weight_in_cycles=%zu levels=%zu answers_s=%.3f cuts_s=%.3f\n",
                answers.nodes.size(), answers.edges.size(), answers.cycles.size(), inCycles, largest, insideArcs,
                cutArcs, cutWeight, insideWeight, answers.levels, total, cuts);
}

void measureGap()
{
    std::mt19937 random(2);
    const int instances = 90;
    int optimal = 0;
    double sumGap = 0, maxGap = 0;
    double exactSeconds = 0;
    for (int i = 0; i < instances; ++i) {
        const std::size_t n = 12 + std::size_t(i) % 9;
        std::vector<WeightedArc> arcs;
        std::set<std::pair<std::size_t, std::size_t>> seen;
        auto add = [&](std::size_t from, std::size_t to) {
            if (from != to && seen.emplace(from, to).second)
                arcs.push_back({from, to, 1 + random() % 9});
        };
        for (std::size_t v = 0; v < n; ++v)
            add(v, (v + 1) % n);
        for (std::size_t c = 0; c < 2 * n; ++c)
            add(random() % n, random() % n);
        const auto weight = [&](const std::vector<std::size_t>& cut) {
            std::size_t total = 0;
            for (std::size_t a : cut)
                total += arcs[a].weight;
            return total;
        };
        const auto start = Clock::now();
        const std::size_t exact = weight(exactFeedbackArcs(n, arcs));
        exactSeconds += seconds(start);
        const std::size_t heuristic = weight(heuristicFeedbackArcs(n, arcs));
        const double gap = double(heuristic - exact) / double(exact);
        optimal += heuristic == exact;
        sumGap += gap;
        maxGap = std::max(maxGap, gap);
    }
    std::printf("gap_instances=%d gap_nodes=12-20 heuristic_optimal=%d mean_gap=%.4f max_gap=%.4f exact_mean_s=%.4f\n",
                instances, optimal, sumGap / instances, maxGap, exactSeconds / instances);
}

void measureFigures()
{
    // 100,000 nodes: a layered graph, each node depending on three of the
    // 200 nodes before it, and small cycles every 100 nodes.
    std::mt19937 random(3);
    const std::size_t n = 100000;
    std::vector<std::vector<std::size_t>> successors(n);
    std::size_t edges = 0;
    for (std::size_t v = 1; v < n; ++v)
        for (int k = 0; k < 3; ++k, ++edges)
            successors[v].push_back(v - 1 - random() % std::min<std::size_t>(v, 200));
    for (std::size_t v = 0; v + 1 < n; v += 100, ++edges)
        successors[v].push_back(v + 1);
    const auto start = Clock::now();
    const auto levels = nodeLevels(successors);
    const double levelSeconds = seconds(start);
    const auto figuresStart = Clock::now();
    const DesignFigures figures = designFigures(successors);
    const double figureSeconds = seconds(figuresStart);
    std::printf("figure_nodes=%zu figure_edges=%zu levels=%zu levels_s=%.3f ccd=%zu nccd=%.2f figures_s=%.3f\n", n,
                edges, *std::max_element(levels.begin(), levels.end()), levelSeconds, figures.ccd, figures.nccd,
                figureSeconds);
}

} // namespace

int main()
{
    measureAnswers();
    measureGap();
    measureFigures();
}
