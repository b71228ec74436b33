/*
 * Writes the dependency report as one HTML page with its styles, data and script put into it. The
 * data come from two sets of answers, one under the chosen grouping and one by file, which are
 * turned into a single JSON object and placed at a marker in the page template. Files, types and
 * edges are listed once and referred to by index elsewhere, so the index tables are built first
 * and the lists must be written in the same order. Indices of the grouped answers' file edges are
 * translated to those of the by-file answers, the only ones the page gets.
 */
#include "Analyze/HtmlReport.h"

#include "Analyze/DependencyReport.h"
#include "Analyze/HtmlPage.h"
#include "Escaping/JsonString.h"
#include "Platform/PathSeparator.h"

#include <cstdio>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Analyze {

namespace {

using DependencyGraph::DependencyAnswers;

// The JSON of the page's data, gathered in one string. "<" never occurs in
// JSON outside strings, so writing every "<" as \u003c at the end keeps the
// text valid JSON and leaves nothing that could close the script element.
class JsonText {
public:
    // Open to the callers, who add braces and commas themselves; the methods add only values, keys
    // and whole lists.
    std::string text;

    void string(std::string_view bytes) { Escaping::appendJsonString(text, bytes); }
    void number(std::size_t n) { text += std::to_string(n); }
    // Four significant digits, so 12.3456 becomes 12.35. The value must be finite, as JSON has no
    // form for infinity or NaN.
    void real(double d)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.4g", d);
        text += buffer;
    }
    // The name is not escaped, so it must be plain text without quotes or backslashes, as the
    // literals here are.
    void key(const char* name)
    {
        text += '"';
        text += name;
        text += "\":";
    }
    // Puts a comma before each item but the first, so 3 and 5 give [3,5] and no items give []. The
    // callback must append exactly one JSON value to this same text.
    template <class List, class Write> void list(const List& items, Write write)
    {
        text += '[';
        bool first = true;
        for (const auto& item : items) {
            if (!first)
                text += ',';
            first = false;
            write(item);
        }
        text += ']';
    }
    void numbers(const std::vector<std::size_t>& items)
    {
        list(items, [this](std::size_t n) { number(n); });
    }
    std::string escaped() const
    {
        std::string out;
        // A "<" grows from one byte to six. The extra sixteenth is room for some of them, and the
        // string still grows if there are more.
        out.reserve(text.size() + text.size() / 16);
        for (char c : text) {
            if (c == '<')
                out += "\\u003c";
            else
                out += c;
        }
        return out;
    }
};

// Each kind has its own case and there is no default, so a compiler can warn when a kind is added.
// File leaves the switch for the last return.
const char* groupingName(DependencyGraph::Grouping::Kind kind)
{
    switch (kind) {
    case DependencyGraph::Grouping::Kind::Folder: return "folder";
    case DependencyGraph::Grouping::Kind::Component: return "component";
    case DependencyGraph::Grouping::Kind::File: break;
    }
    return "file";
}

// Called for the grouped and for the by-file answers, so both objects have the same keys.
void writeFigures(JsonText& json, const DependencyAnswers& answers)
{
    json.text += '{';
    json.key("nodes");
    json.number(answers.nodes.size());
    json.text += ',';
    json.key("edges");
    json.number(answers.edges.size());
    json.text += ',';
    json.key("cycles");
    json.number(answers.cycles.size());
    json.text += ',';
    json.key("levels");
    json.number(answers.levels);
    json.text += ',';
    json.key("ccd");
    json.number(answers.figures.ccd);
    json.text += ',';
    json.key("acd");
    json.real(answers.figures.acd);
    json.text += ',';
    json.key("nccd");
    json.real(answers.figures.nccd);
    json.text += '}';
}

// Everything the page reads, by index: files are byFile's nodes, file edges
// are byFile's file edges, type names are listed once.
std::string pageData(const DependencyAnswers& grouped, const DependencyAnswers& byFile, const HtmlSummary& summary)
{
    // The keys are views into byFile's strings, which must stay unchanged while the table is in
    // use. If a path came up twice, the first index would stay.
    std::unordered_map<std::string_view, std::size_t> fileIndex;
    for (std::size_t i = 0; i < byFile.nodes.size(); ++i)
        for (const std::string& path : byFile.nodes[i].files)
            fileIndex.emplace(path, i);
    // The key is the pair in order, since a dependency from a to b differs from one back. A map
    // serves because the standard library has no hash for pairs.
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> fileEdgeIndex;
    for (std::size_t i = 0; i < byFile.fileEdges.size(); ++i)
        fileEdgeIndex.emplace(std::make_pair(std::string_view(byFile.fileEdges[i].from),
                                             std::string_view(byFile.fileEdges[i].to)), i);
    // Collects the distinct names first and numbers them afterwards in sorted order, so that a
    // type's number is its position in the list the page gets: B, A, B gives A 0 and B 1.
    std::map<std::string_view, std::size_t> typeIndex;
    for (const DependencyGraph::FileEdge& edge : byFile.fileEdges)
        for (const std::string& type : edge.types)
            typeIndex.emplace(type, 0);
    std::vector<std::string_view> types;
    for (auto& [name, index] : typeIndex) {
        index = types.size();
        types.push_back(name);
    }
    // One entry for each by-file node, holding the index of its group. Paths that by-file nodes do
    // not list are passed over.
    std::vector<std::size_t> fileGroup(byFile.nodes.size(), 0);
    for (std::size_t g = 0; g < grouped.nodes.size(); ++g)
        for (const std::string& path : grouped.nodes[g].files) {
            const auto found = fileIndex.find(path);
            if (found != fileIndex.end())
                fileGroup[found->second] = g;
        }
    // Gives the number of nodes, one past the last index, for a path that is no node; callers can
    // test for that.
    const auto fileOf = [&](const std::string& path) {
        const auto found = fileIndex.find(path);
        return found == fileIndex.end() ? byFile.nodes.size() : found->second;
    };

    JsonText json;
    // An estimate that saves repeated growth; the text may become longer.
    json.text.reserve(64 * byFile.fileEdges.size() + 64 * byFile.nodes.size() + 4096);
    json.text += '{';
    json.key("root");
    json.string(summary.root);
    json.text += ',';
    json.key("grouping");
    json.string(groupingName(grouped.grouping.kind));
    json.text += ',';
    json.key("run");
    json.text += '{';
    json.key("filesAnalysed");
    json.number(summary.filesAnalysed);
    json.text += ',';
    json.key("unreadable");
    json.number(summary.unreadable);
    json.text += ',';
    json.key("unlisted");
    json.number(summary.unlisted);
    json.text += "},";
    json.key("figures");
    writeFigures(json, grouped);
    json.text += ',';
    json.key("fileFigures");
    writeFigures(json, byFile);
    json.text += ',';
    json.key("types");
    json.list(types, [&](std::string_view name) { json.string(name); });
    json.text += ',';

    json.key("files");
    // This order is the one that fileOf's indices mean; fileLevel and fileGroup run parallel to
    // it.
    json.list(byFile.nodes, [&](const DependencyGraph::Node& node) { json.string(node.name); });
    json.text += ',';
    json.key("fileLevel");
    json.list(byFile.nodes, [&](const DependencyGraph::Node& node) { json.number(node.level); });
    json.text += ',';
    json.key("fileGroup");
    json.numbers(fileGroup);
    json.text += ',';
    // Each file edge: [from, to, weight, [types], [[type, lines...], ...], via line (0: none), [chain]];
    // a chain entry is a file index, or a name when the file is no node.
    json.key("fileEdges");
    json.list(byFile.fileEdges, [&](const DependencyGraph::FileEdge& edge) {
        json.text += '[';
        json.number(fileOf(edge.from));
        json.text += ',';
        json.number(fileOf(edge.to));
        json.text += ',';
        json.number(edge.weight());
        json.text += ',';
        // The lookup cannot add an entry, since the types of every one of these edges were entered
        // above.
        json.list(edge.types, [&](const std::string& type) { json.number(typeIndex[type]); });
        json.text += ',';
        json.list(edge.evidence.uses, [&](const Dependencies::TypeUse& use) {
            json.text += '[';
            // Searched with find, because the evidence is a list apart from the edge's types.
            // operator[] would enter an unknown name with index 0 and so point the page at another
            // type; the name itself is written instead.
            const auto found = typeIndex.find(use.type);
            if (found != typeIndex.end())
                json.number(found->second);
            else
                json.string(use.type);
            for (std::uint32_t line : use.lines) {
                json.text += ',';
                json.number(line);
            }
            json.text += ']';
        });
        json.text += ',';
        json.number(edge.evidence.via ? edge.evidence.via->line : 0);
        json.text += ',';
        json.list(edge.evidence.via ? edge.evidence.via->chain : std::vector<std::string>{},
                  [&](const std::string& path) {
                      const std::size_t file = fileOf(path);
                      // An index below the number of nodes is a real one; for other files the name
                      // relative to the root is written.
                      if (file < byFile.nodes.size())
                          json.number(file);
                      else
                          json.string(relativeName(path, summary.root));
                  });
        json.text += ']';
    });
    json.text += ',';
    json.key("fileCycles");
    json.list(byFile.cycles, [&](const std::vector<std::size_t>& cycle) { json.numbers(cycle); });
    json.text += ',';
    // A file-level cut named by its file edge, so that the page can find it under any grouping.
    json.key("fileCuts");
    json.list(byFile.cuts, [&](const DependencyGraph::Cut& cut) {
        const DependencyGraph::NodeEdge& edge = byFile.edges[cut.edge];
        // The cut refers to a node edge, and the first file edge behind it stands for it. Without
        // one, the number of file edges is written, an index past the end.
        json.number(edge.fileEdges.empty() ? byFile.fileEdges.size() : edge.fileEdges.front());
    });
    json.text += ',';

    json.key("nodes");
    json.list(grouped.nodes, [&](const DependencyGraph::Node& node) { json.string(node.name); });
    json.text += ',';
    json.key("nodeLevel");
    json.list(grouped.nodes, [&](const DependencyGraph::Node& node) { json.number(node.level); });
    json.text += ',';
    json.key("nodeFileCount");
    json.list(grouped.nodes, [&](const DependencyGraph::Node& node) { json.number(node.files.size()); });
    json.text += ',';
    // Each edge: [from, to, weight, [file edges as indices into fileEdges]].
    json.key("edges");
    json.list(grouped.edges, [&](const DependencyGraph::NodeEdge& edge) {
        json.text += '[';
        json.number(edge.from);
        json.text += ',';
        json.number(edge.to);
        json.text += ',';
        json.number(edge.weight);
        json.text += ',';
        json.list(edge.fileEdges, [&](std::size_t f) {
            // f counts in the grouped answers' own list of file edges, whose order need not match
            // byFile's. The edge is therefore looked up by its two paths: index 0 here may be 3
            // there.
            const DependencyGraph::FileEdge& fileEdge = grouped.fileEdges[f];
            const auto found = fileEdgeIndex.find({fileEdge.from, fileEdge.to});
            json.number(found == fileEdgeIndex.end() ? byFile.fileEdges.size() : found->second);
        });
        json.text += ']';
    });
    json.text += ',';
    json.key("cycles");
    json.list(grouped.cycles, [&](const std::vector<std::size_t>& cycle) { json.numbers(cycle); });
    json.text += ',';
    json.key("cuts");
    // Each cut is a pair of indices, into the edges and the cycles written just above.
    json.list(grouped.cuts, [&](const DependencyGraph::Cut& cut) {
        json.text += '[';
        json.number(cut.edge);
        json.text += ',';
        json.number(cut.cycle);
        json.text += ']';
    });
    json.text += '}';
    // Replaced only now that the object is complete, so names, paths and types are all covered in
    // one place.
    return json.escaped();
}

// Writes by length, because the embedded parts do not end with a null byte.
void write(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

void writeDependenciesHtml(std::ostream& out, const DependencyAnswers& grouped, const DependencyAnswers& byFile,
                           const HtmlSummary& summary)
{
    // The page template holds three markers, replaced in this order by the
    // styles, the data and the script.
    const std::string_view page(htmlPage, htmlPageSize);
    const std::string_view markers[] = {"@STYLE@", "@DATA@", "@SCRIPT@"};
    // Must be a named variable: parts below holds only a view of it, which would dangle if the
    // string were a temporary.
    const std::string data = pageData(grouped, byFile, summary);
    const std::string_view parts[] = {std::string_view(htmlStyle, htmlStyleSize), data,
                                      std::string_view(htmlScript, htmlScriptSize)};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // The search runs in the template alone and goes on after the last marker, so text in the
        // data that looks like a marker is copied and not replaced.
        const std::size_t marker = page.find(markers[i], at);
        // Without this marker the rest of the template is copied as it is, and this part and the
        // later ones are left out.
        if (marker == std::string_view::npos)
            break;
        write(out, page.substr(at, marker - at));
        write(out, parts[i]);
        at = marker + markers[i].size();
    }
    write(out, page.substr(at));
    // Hands buffered text on before returning, so that a failed write shows in the stream's state
    // by then.
    out.flush();
}

} // namespace Analyze
