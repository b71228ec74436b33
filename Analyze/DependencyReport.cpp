#include "Analyze/DependencyReport.h"

#include "Analyze/EdgeEvidence.h"
#include "Analyze/JsonString.h"
#include "Analyze/ReportStream.h"
#include "Analyze/SummaryText.h"
#include "Analyze/Utf8.h"
#include "Platform/PathSeparator.h"

#include <map>

namespace Analyze {

namespace {

void appendJsonList(std::string& line, const std::vector<std::string>& items)
{
    line += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            line += ", ";
        appendJsonString(line, items[i]);
    }
    line += ']';
}

// A quoted Graphviz string: the quote and the backslash escaped (a lone
// backslash would start one of Graphviz's label escapes), control bytes
// (line ends among them) as blanks, bytes that are not UTF-8 as U+FFFD,
// which Graphviz reads as text.
void appendDotId(std::string& out, const std::string& name)
{
    out += '"';
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        const std::size_t n = utf8SequenceLength(name, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        out += control ? ' ' : c;
        if (n > 1)
            out.append(name, i + 1, n - 1);
        i += n;
    }
    out += '"';
}

} // namespace

std::string relativeName(const std::string& file, const std::string& root)
{
    const char separator = pathSeparator[0];
    const auto isSeparator = [separator](char c) { return c == separator || c == '/'; };
    std::string name = file;
    if (file.size() > root.size() && file.compare(0, root.size(), root) == 0) {
        std::size_t start = root.size();
        if (isSeparator(file[start]))
            ++start;
        else if (!root.empty() && !isSeparator(root.back()))
            start = 0; // "/a/bc" is not below "/a/b"
        name = file.substr(start);
    }
    for (char& c : name)
        if (c == separator)
            c = '/';
    return name;
}

void writeDependenciesJson(std::ostream& out, const DependencyGraph::FileGraph& graph, const Cycles& cycles)
{
    ReportStream report(out);
    std::string& line = report.buffer();
    for (const DependencyGraph::FileEdge& edge : graph.edges()) {
        line += "{\"from\": ";
        appendJsonString(line, edge.from);
        line += ", \"to\": ";
        appendJsonString(line, edge.to);
        line += ", \"types\": ";
        appendJsonList(line, edge.types);
        appendEdgeEvidenceJson(line, edge);
        line += '}';
        report.endLine();
    }
    for (const std::vector<std::string>& cycle : cycles) {
        line += "{\"cycle\": ";
        appendJsonList(line, cycle);
        line += '}';
        report.endLine();
    }
}

void writeDependenciesText(std::ostream& out, const DependencyGraph::FileGraph& graph, const Cycles& cycles,
                           const DependencySummary& summary, NameStyle names)
{
    ReportStream report(out);
    std::string& line = report.buffer();
    const std::vector<DependencyGraph::FileEdge> edges = graph.edges();
    std::size_t dependentFiles = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (i == 0 || edges[i].from != edges[i - 1].from) {
            if (i != 0)
                report.endLine();
            appendName(line, edges[i].from, names);
            report.endLine();
            ++dependentFiles;
        }
        line += "    ";
        appendName(line, edges[i].to, names);
        line += ": ";
        appendEdgeEvidenceText(line, edges[i], names);
        report.endLine();
    }
    if (!edges.empty())
        report.endLine();
    for (std::size_t c = 0; c < cycles.size(); ++c) {
        line += "Cycle " + std::to_string(c + 1) + " of " + std::to_string(cycles.size()) + ", " +
                countOf(cycles[c].size(), "file", "files") + ":";
        report.endLine();
        for (const std::string& file : cycles[c]) {
            line += "    ";
            appendName(line, file, names);
            report.endLine();
        }
        report.endLine();
    }
    line += countOf(summary.filesAnalysed, "file", "files") + " analysed, " +
            countOf(edges.size(), "dependency", "dependencies") + " from " +
            countOf(dependentFiles, "file", "files") + ", " + countOf(cycles.size(), "cycle", "cycles") + ", " +
            secondsText(summary.typesSeconds + summary.dependencySeconds) + " (types " +
            secondsText(summary.typesSeconds) + ", dependencies " + secondsText(summary.dependencySeconds) + ")";
    line += problemsText(summary.unreadable, summary.unlisted);
    report.endLine();
}

void writeDependenciesDot(std::ostream& out, const DependencyGraph::FileGraph& graph, const Cycles& cycles,
                          const std::string& root)
{
    const std::map<std::string, std::size_t> inCycle = DependencyGraph::cycleMembership(cycles);
    // Labels may coincide (two names that differ in a line end or in bytes
    // that are not UTF-8); identifiers never do.
    const std::vector<std::string> files = graph.files();
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < files.size(); ++i)
        index.emplace(files[i], i);
    const auto appendNodeId = [&index](std::string& line, const std::string& file) {
        line += 'n';
        line += std::to_string(index.at(file));
    };
    const auto appendNode = [&](std::string& line, const std::string& file) {
        appendNodeId(line, file);
        line += " [label=";
        appendDotId(line, relativeName(file, root));
        line += "];";
    };

    ReportStream report(out);
    std::string& line = report.buffer();
    line += "digraph dependencies {";
    report.endLine();
    line += "    rankdir=LR;";
    report.endLine();
    line += "    node [shape=box, fontname=\"Helvetica\", fontsize=10];";
    report.endLine();
    for (std::size_t c = 0; c < cycles.size(); ++c) {
        line += "    subgraph cluster_cycle" + std::to_string(c + 1) + " {";
        report.endLine();
        line += "        label=\"cycle " + std::to_string(c + 1) + "\"; color=red; fontcolor=red;";
        report.endLine();
        for (const std::string& file : cycles[c]) {
            line += "        ";
            appendNode(line, file);
            report.endLine();
        }
        line += "    }";
        report.endLine();
    }
    for (const std::string& file : files) {
        if (inCycle.count(file) != 0)
            continue;
        line += "    ";
        appendNode(line, file);
        report.endLine();
    }
    for (const DependencyGraph::FileEdge& edge : graph.edges()) {
        line += "    ";
        appendNodeId(line, edge.from);
        line += " -> ";
        appendNodeId(line, edge.to);
        const auto from = inCycle.find(edge.from), to = inCycle.find(edge.to);
        if (from != inCycle.end() && to != inCycle.end() && from->second == to->second)
            line += " [color=red]";
        line += ';';
        report.endLine();
    }
    line += '}';
    report.endLine();
}

} // namespace Analyze
