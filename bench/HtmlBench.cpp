// Writes the HTML dependency report of a synthetic graph and prints its size
// and the time it took: 100,000 files in 2,000 folders over 20 levels, each
// header using two headers of lower folders and each source its own header,
// with ten two-folder cycles; grouped by folder or by component.
//
// Usage: orrisgate-html-bench folder|component OUTPUT.html
// Prints: bytes=N write_ms=T nodes=N edges=N

#include "Analyze/HtmlReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace DependencyGraph;

// The generator leans on these values fitting together. folders / levels is 100 folders per level
// and must divide evenly, or the last folders would get a level above `levels`. The cycle pairs
// use folders 0 to 2 * cycles - 1, here 0 to 19, which have to fit in one level.
constexpr std::size_t folders = 2000, componentsPerFolder = 25, levels = 20, cycles = 10;
const std::string root = "/bench";

// The number after "mod" keeps names unique; f = 1234 gives "lib34/mod1234" on level 13.
std::string folderName(std::size_t f) { return "lib" + std::to_string(f % 100) + "/mod" + std::to_string(f); }
std::size_t folderLevel(std::size_t f) { return 1 + f / (folders / levels); }

// Positions in `files` carry meaning: each source sits at an even index with its header right
// after it. `folderOf` runs parallel to `files`.
struct Synthetic {
    std::vector<std::string> files;   // relative, sorted by construction order below
    std::vector<std::size_t> folderOf;
    std::vector<FileEdge> edges;
};

Synthetic make()
{
    Synthetic s;
    for (std::size_t f = 0; f < folders; ++f)
        for (std::size_t c = 0; c < componentsPerFolder; ++c)
            for (const char* ext : {".cpp", ".h"}) {
                s.files.push_back(folderName(f) + "/part" + std::to_string(c) + ext);
                s.folderOf.push_back(f);
            }
    // A fixed seed makes every run build the same graph, so sizes and times can be compared.
    std::mt19937 random(7);
    // Index of a header in `files`, with its source one below: folder 1, part 3 gives (25 + 3) * 2
    // + 1 = 57, and the source is 56.
    const auto header = [](std::size_t f, std::size_t c) { return (f * componentsPerFolder + c) * 2 + 1; };
    const auto edge = [&](std::size_t from, std::size_t to, const std::string& type) {
        FileEdge e;
        e.from = root + "/" + s.files[from];
        e.to = root + "/" + s.files[to];
        e.types = {type};
        e.evidence.uses = {{type, {7, 19}}};
        // Copies both paths, so `from` and `to` must be set by now.
        e.evidence.via = Dependencies::IncludeVia{3, {e.from, e.to}};
        s.edges.push_back(std::move(e));
    };
    for (std::size_t f = 0; f < folders; ++f)
        for (std::size_t c = 0; c < componentsPerFolder; ++c) {
            const std::string type = "ns" + std::to_string(f) + "::Part" + std::to_string(c);
            edge(header(f, c) - 1, header(f, c), type);
            // Number of folders on strictly lower levels: folder 250 is on level 3, so targets
            // come from folders 0 to 199. Level 1 gets 0, which skips the loop and also avoids a
            // modulo by zero. These edges therefore never close a cycle.
            const std::size_t below = (folderLevel(f) - 1) * (folders / levels);
            for (int k = 0; k < 2 && below > 0; ++k) {
                const std::size_t g = random() % below, d = random() % componentsPerFolder;
                edge(header(f, c), header(g, d), "ns" + std::to_string(g) + "::Part" + std::to_string(d));
            }
        }
    // Cycles: the first header of folder 2i+1 uses the first header of folder 2i (same level).
    for (std::size_t i = 0; i < cycles; ++i) {
        edge(header(2 * i, 0), header(2 * i + 1, 0), "ns" + std::to_string(2 * i + 1) + "::Part0");
        edge(header(2 * i + 1, 0), header(2 * i, 0), "ns" + std::to_string(2 * i) + "::Part0");
    }
    // Must happen before group() runs, because node edges refer to file edges by their position in
    // this order.
    std::sort(s.edges.begin(), s.edges.end(), [](const FileEdge& a, const FileEdge& b) {
        return a.from != b.from ? a.from < b.from : a.to < b.to;
    });
    return s;
}

// Nodes by `groupOf` (names given), edges aggregated from the file edges;
// levels from the folders' levels, cycles from the folder pairs above.
DependencyAnswers group(const Synthetic& s, Grouping::Kind kind, const std::vector<std::size_t>& groupOf,
                        const std::vector<std::string>& names, const std::vector<std::size_t>& level)
{
    DependencyAnswers a;
    a.grouping.kind = kind;
    a.fileEdges = s.edges;
    std::map<std::string, std::size_t> fileIndex;
    for (std::size_t i = 0; i < s.files.size(); ++i)
        fileIndex[root + "/" + s.files[i]] = i;
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Nodes are laid out by name, while callers number groups in their own order. `rank` is the
    // inverse of `order`: names {"b", "a"} give order {1, 0}, so group 0 becomes node 1.
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return names[x] < names[y]; });
    std::vector<std::size_t> rank(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        rank[order[i]] = i;
        a.nodes.push_back({names[order[i]], {}, level[order[i]]});
        a.levels = std::max(a.levels, level[order[i]]);
    }
    for (std::size_t i = 0; i < s.files.size(); ++i)
        a.nodes[rank[groupOf[i]]].files.push_back(root + "/" + s.files[i]);
    // The ordered key merges parallel file edges and yields node edges sorted by `from`, then
    // `to`.
    std::map<std::pair<std::size_t, std::size_t>, NodeEdge> edges;
    for (std::size_t i = 0; i < s.edges.size(); ++i) {
        // Every edge path was built from `files` with the same root, so the lookup always finds an
        // entry; an unknown path would silently map to file 0.
        const std::size_t from = rank[groupOf[fileIndex[s.edges[i].from]]], to = rank[groupOf[fileIndex[s.edges[i].to]]];
        // Drops edges inside one group, such as a source using its own header once both share a
        // folder or component.
        if (from == to)
            continue;
        NodeEdge& e = edges[{from, to}];
        e.from = from;
        e.to = to;
        // One entry per file edge, in step with `fileEdges`, so a type can repeat.
        e.types.push_back(s.edges[i].types[0]);
        e.fileEdges.push_back(i);
        e.weight += s.edges[i].weight();
    }
    for (auto& [key, e] : edges)
        a.edges.push_back(std::move(e));
    // Filled in from the node count and constants, not computed from the edges.
    a.figures = {a.nodes.size() * 3, 3, 1.2};
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "folder") != 0 && std::strcmp(argv[1], "component") != 0)) {
        std::fprintf(stderr, "usage: orrisgate-html-bench folder|component OUTPUT.html\n");
        return 2;
    }
    const bool byFolder = std::strcmp(argv[1], "folder") == 0;
    const Synthetic s = make();
    std::vector<std::size_t> fileGroup(s.files.size()), fileLevel(s.files.size());
    std::vector<std::string> fileNames = s.files;
    for (std::size_t i = 0; i < s.files.size(); ++i) {
        fileGroup[i] = i;
        // Splits each folder level in two so that a source stands above its header: level 3 gives
        // 6 for the source and 5 for the header, still above the 4 of a level 2 source.
        fileLevel[i] = 2 * folderLevel(s.folderOf[i]) - (i % 2);
    }
    const DependencyAnswers files = group(s, Grouping::Kind::File, fileGroup, fileNames, fileLevel);
    std::vector<std::size_t> groupOf(s.files.size()), level;
    std::vector<std::string> names;
    if (byFolder) {
        for (std::size_t f = 0; f < folders; ++f) {
            names.push_back(folderName(f));
            level.push_back(folderLevel(f));
        }
        for (std::size_t i = 0; i < s.files.size(); ++i)
            groupOf[i] = s.folderOf[i];
    } else {
        for (std::size_t i = 0; i < s.files.size(); i += 2) {
            // Cuts the four characters of ".cpp"; stepping by two visits sources only.
            names.push_back(s.files[i].substr(0, s.files[i].size() - 4));
            level.push_back(folderLevel(s.folderOf[i]));
            groupOf[i] = groupOf[i + 1] = i / 2;
        }
    }
    DependencyAnswers grouped = group(s, byFolder ? Grouping::Kind::Folder : Grouping::Kind::Component, groupOf, names,
                                      level);
    // The cycles: each pair of folders (or their first components) joined by the extra edges.
    for (std::size_t e = 0; e < grouped.edges.size(); ++e) {
        const NodeEdge& edge = grouped.edges[e];
        // Other edges between groups go to a lower level, so equal levels mark the cycle pairs.
        // Each pair has an edge both ways, and `from < to` keeps one of them, recorded as the cut
        // of the cycle just added.
        if (grouped.nodes[edge.from].level == grouped.nodes[edge.to].level && edge.from < edge.to) {
            grouped.cycles.push_back({edge.from, edge.to});
            grouped.cuts.push_back({e, grouped.cycles.size() - 1});
        }
    }
    Analyze::HtmlSummary summary;
    summary.root = root;
    summary.filesAnalysed = s.files.size();
    std::ofstream out(argv[2], std::ios::binary);
    const auto begin = std::chrono::steady_clock::now();
    Analyze::writeDependenciesHtml(out, grouped, files, summary);
    // Flushed inside the timed span so that buffered output counts too.
    out.flush();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    std::printf("bytes=%lld write_ms=%.0f nodes=%zu edges=%zu files=%zu file_edges=%zu\n",
                static_cast<long long>(out.tellp()), ms, grouped.nodes.size(), grouped.edges.size(), files.nodes.size(),
                files.fileEdges.size());
    // A failed open or write ends in exit code 1, and tellp() then reports -1 bytes.
    return out ? 0 : 1;
}
