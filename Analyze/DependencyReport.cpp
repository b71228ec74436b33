/*
 * Writes the answers of one grouping as JSON Lines, as indented text or as a Graphviz graph. The
 * writers follow indices through the answers: a node edge refers to its nodes and its file edges,
 * a cycle lists nodes, and a cut refers to an edge and a cycle. Small helpers for node names,
 * counts and single edges are shared, and they branch on whether the grouping is by file. Each
 * writer appends to the one buffer of its ReportStream and calls endLine() to finish a line before
 * it starts the next. Order comes from the answers: nothing is sorted here, and the text report
 * relies on how edges and cuts are already ordered.
 */
#include "Analyze/DependencyReport.h"

#include "Analyze/EdgeEvidence.h"
#include "Escaping/JsonString.h"
#include "Analyze/ReportStream.h"
#include "Analyze/SummaryText.h"
#include "Escaping/Utf8.h"
#include "Platform/PathSeparator.h"

#include <cstdio>

namespace Analyze {

namespace {

// Appends to whatever the line already holds. An empty list gives `[]`, and two items a and b give
// `["a", "b"]`.
void appendJsonList(std::string& line, const std::vector<std::string>& items)
{
    line += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            line += ", ";
        Escaping::appendJsonString(line, items[i]);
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
    // The index moves by whole UTF-8 sequences, so the tests below only ever see the first byte of
    // a character.
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        const std::size_t n = Escaping::utf8SequenceLength(name, i);
        // Length 0 marks a byte that starts no valid sequence. Only that byte is replaced and
        // skipped, so a valid character right after it is still read from its own first byte.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        // Without the cast, a platform with signed char would see the bytes from 0x80 up as
        // negative, hence below 0x20, and would blank the first byte of every non-ASCII character.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        out += control ? ' ' : c;
        // The continuation bytes are copied as they are; the first byte has already been written
        // above.
        if (n > 1)
            out.append(name, i + 1, n - 1);
        i += n;
    }
    out += '"';
}

} // namespace


namespace {

using DependencyGraph::DependencyAnswers;
using DependencyGraph::FileEdge;
using DependencyGraph::Grouping;

bool byFile(const DependencyAnswers& answers)
{
    // By file, the edge writers take the first file edge of a node edge as the whole edge, so such
    // an edge must have one.
    return answers.grouping.kind == Grouping::Kind::File;
}

// How the reports name a node: by file, the file's full path (as every
// report named files before there were groupings); else the node's name.
const std::string& nodeLabel(const DependencyAnswers& answers, std::size_t node)
{
    const DependencyGraph::Node& n = answers.nodes[node];
    // Emptiness is tested before front(), which is undefined on an empty list. Both choices refer
    // to strings inside `answers`, so the returned reference is valid only as long as `answers`
    // is.
    return byFile(answers) && !n.files.empty() ? n.files.front() : n.name;
}

// "file"/"files", "folder"/"folders" or "component"/"components".
std::string nodeCount(const DependencyAnswers& answers, std::size_t n)
{
    // The file case leaves the switch and is served by the final return, so every path returns a
    // value.
    switch (answers.grouping.kind) {
    case Grouping::Kind::Folder:
        return countOf(n, "folder", "folders");
    case Grouping::Kind::Component:
        return countOf(n, "component", "components");
    case Grouping::Kind::File:
        break;
    }
    return countOf(n, "file", "files");
}

// No separator is written before the evidence, because appendEdgeEvidenceJson() starts with its
// own comma. The closing brace has to come after it.
void appendFileEdgeJson(std::string& line, const FileEdge& edge)
{
    line += "{\"from\": ";
    Escaping::appendJsonString(line, edge.from);
    line += ", \"to\": ";
    Escaping::appendJsonString(line, edge.to);
    line += ", \"types\": ";
    appendJsonList(line, edge.types);
    appendEdgeEvidenceJson(line, edge);
    line += '}';
}

void appendFileEdgeText(std::string& line, const FileEdge& edge, Escaping::NameStyle names)
{
    Escaping::appendName(line, edge.from, names);
    line += " -> ";
    Escaping::appendName(line, edge.to, names);
    line += ": ";
    appendEdgeEvidenceText(line, edge, names);
}

// The lines of one node edge in the text report, after `indent`; the
// depending node is named too when `withFrom` says so.
void writeEdgeText(ReportStream& report, const DependencyAnswers& answers, std::size_t e, const std::string& indent,
                   Escaping::NameStyle names, bool withFrom = false)
{
    std::string& line = report.buffer();
    const DependencyGraph::NodeEdge& edge = answers.edges[e];
    line += indent;
    if (withFrom) {
        Escaping::appendName(line, nodeLabel(answers, edge.from), names);
        line += " -> ";
    }
    if (byFile(answers)) {
        // The target is taken from the file edge and not through nodeLabel(); the evidence that
        // follows belongs to the same file edge.
        const FileEdge& file = answers.fileEdges[edge.fileEdges.front()];
        Escaping::appendName(line, file.to, names);
        line += ": ";
        appendEdgeEvidenceText(line, file, names);
        report.endLine();
        return;
    }
    Escaping::appendName(line, nodeLabel(answers, edge.to), names);
    // A grouped edge to node b with two file edges and the types T and U reads `b: 2 file edges;
    // T, U`, and the file edges follow on lines of their own, four blanks deeper.
    line += ": " + countOf(edge.fileEdges.size(), "file edge", "file edges") + "; ";
    for (std::size_t t = 0; t < edge.types.size(); ++t) {
        if (t != 0)
            line += ", ";
        Escaping::appendName(line, edge.types[t], names);
    }
    report.endLine();
    for (std::size_t f : edge.fileEdges) {
        line += indent + "    ";
        appendFileEdgeText(line, answers.fileEdges[f], names);
        report.endLine();
    }
}

// Gives exactly two decimals, so 3.4286 becomes `3.43`. snprintf is told the size of the array and
// cuts a longer text instead of writing past its end.
std::string fixed2(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

// The line is left open, so the object can stand alone or be nested, as it is for the value of
// "cut" below.
void appendEdgeJson(std::string& line, const DependencyAnswers& answers, std::size_t e)
{
    const DependencyGraph::NodeEdge& edge = answers.edges[e];
    if (byFile(answers)) {
        appendFileEdgeJson(line, answers.fileEdges[edge.fileEdges.front()]);
        return;
    }
    line += "{\"from\": ";
    Escaping::appendJsonString(line, nodeLabel(answers, edge.from));
    line += ", \"to\": ";
    Escaping::appendJsonString(line, nodeLabel(answers, edge.to));
    line += ", \"count\": " + std::to_string(edge.fileEdges.size()) + ", \"types\": ";
    appendJsonList(line, edge.types);
    line += ", \"edges\": [";
    for (std::size_t i = 0; i < edge.fileEdges.size(); ++i) {
        if (i != 0)
            line += ", ";
        appendFileEdgeJson(line, answers.fileEdges[edge.fileEdges[i]]);
    }
    line += "]}";
}

// The ccd is printed as it is stored, the other two figures with two decimals.
std::string figuresText(const DependencyAnswers& answers)
{
    return countOf(answers.levels, "level", "levels") + "; CCD " + std::to_string(answers.figures.ccd) + ", ACD " +
           fixed2(answers.figures.acd) + ", NCCD " + fixed2(answers.figures.nccd);
}

// The sections follow one another without headings, so a reader tells them apart by the first key
// of each object. With no edges, cycles or cuts those sections are simply absent; the summary line
// is still written.
void writeDependenciesJson(std::ostream& out, const DependencyAnswers& answers)
{
    ReportStream report(out);
    std::string& line = report.buffer();
    for (std::size_t e = 0; e < answers.edges.size(); ++e) {
        appendEdgeJson(line, answers, e);
        report.endLine();
    }
    for (const std::vector<std::size_t>& cycle : answers.cycles) {
        line += "{\"cycle\": [";
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            if (i != 0)
                line += ", ";
            Escaping::appendJsonString(line, nodeLabel(answers, cycle[i]));
        }
        line += "]}";
        report.endLine();
    }
    for (std::size_t n = 0; n < answers.nodes.size(); ++n) {
        line += "{\"node\": ";
        Escaping::appendJsonString(line, nodeLabel(answers, n));
        line += ", \"level\": " + std::to_string(answers.nodes[n].level) + ", \"files\": ";
        appendJsonList(line, answers.nodes[n].files);
        line += '}';
        report.endLine();
    }
    for (const DependencyGraph::Cut& cut : answers.cuts) {
        line += "{\"cut\": ";
        appendEdgeJson(line, answers, cut.edge);
        // Cycles are indexed from 0 in the answers and numbered from 1 in the report: a cut with
        // cycle 0 belongs to the first cycle line above.
        line += ", \"cycle\": " + std::to_string(cut.cycle + 1) + '}';
        report.endLine();
    }
    line += "{\"summary\": {\"nodes\": " + std::to_string(answers.nodes.size()) +
            ", \"edges\": " + std::to_string(answers.edges.size()) +
            ", \"cycles\": " + std::to_string(answers.cycles.size()) +
            ", \"levels\": " + std::to_string(answers.levels) + ", \"ccd\": " + std::to_string(answers.figures.ccd) +
            ", \"acd\": " + fixed2(answers.figures.acd) + ", \"nccd\": " + fixed2(answers.figures.nccd) + "}}";
    report.endLine();
}

void writeDependenciesText(std::ostream& out, const DependencyAnswers& answers, const DependencySummary& summary,
                           Escaping::NameStyle names)
{
    ReportStream report(out);
    std::string& line = report.buffer();
    // Counts the headings written, which is the number of nodes that depend on others, for the
    // summary line.
    std::size_t dependents = 0;
    for (std::size_t e = 0; e < answers.edges.size(); ++e) {
        const std::size_t from = answers.edges[e].from;
        // A heading starts wherever the depending node changes, so the edges of one node must be
        // adjacent. Edges from nodes 0, 0 and 2 give headings at the first and third edge and a
        // count of 2; were they ordered 0, 2, 0, node 0 would be headed and counted twice.
        if (e == 0 || from != answers.edges[e - 1].from) {
            if (e != 0)
                report.endLine();
            Escaping::appendName(line, nodeLabel(answers, from), names);
            report.endLine();
            ++dependents;
        }
        writeEdgeText(report, answers, e, "    ", names);
    }
    // Closes the last group with a blank line; without edges there is no group to close.
    if (!answers.edges.empty())
        report.endLine();
    // One cursor runs through the cuts across all cycles and is never set back. The cuts must
    // therefore be ordered by cycle: one out of place would stop the cursor, and the cuts behind
    // it could go missing from the report.
    std::size_t nextCut = 0;
    for (std::size_t c = 0; c < answers.cycles.size(); ++c) {
        line += "Cycle " + std::to_string(c + 1) + " of " + std::to_string(answers.cycles.size()) + ", " +
                nodeCount(answers, answers.cycles[c].size()) + ":";
        report.endLine();
        for (std::size_t node : answers.cycles[c]) {
            line += "    ";
            Escaping::appendName(line, nodeLabel(answers, node), names);
            report.endLine();
        }
        bool first = true;
        for (; nextCut < answers.cuts.size() && answers.cuts[nextCut].cycle == c; ++nextCut) {
            // The heading waits for the first cut, so a cycle without cuts gets none.
            if (first) {
                line += "  Cut to break it:";
                report.endLine();
                first = false;
            }
            // The depending node is named here because the heading above is the cycle's and not
            // that node's.
            writeEdgeText(report, answers, answers.cuts[nextCut].edge, "    ", names, true);
        }
        report.endLine();
    }
    if (answers.levels != 0) {
        // Levels count from 1, so slot 0 stays unused and the extra slot makes the highest level a
        // valid index. A node's level must not exceed `answers.levels`.
        std::vector<std::vector<std::size_t>> byLevel(answers.levels + 1);
        for (std::size_t n = 0; n < answers.nodes.size(); ++n)
            byLevel[answers.nodes[n].level].push_back(n);
        // The counter is unsigned: the loop ends when it reaches 0, before a further step down
        // could wrap around.
        for (std::size_t level = answers.levels; level >= 1; --level) {
            line += "Level " + std::to_string(level) + ", " + nodeCount(answers, byLevel[level].size()) + ":";
            report.endLine();
            for (std::size_t n : byLevel[level]) {
                line += "    ";
                Escaping::appendName(line, nodeLabel(answers, n), names);
                report.endLine();
            }
        }
        report.endLine();
    }
    line += figuresText(answers);
    report.endLine();
    // The dependencies counted are edges of the grouping, not file edges, while the analysed count
    // is of files whatever the grouping. The first time is the sum of the two in brackets: 1.5 and
    // 0.5 seconds give a total of 2.
    line += countOf(summary.filesAnalysed, "file", "files") + " analysed, " +
            countOf(answers.edges.size(), "dependency", "dependencies") + " from " +
            nodeCount(answers, dependents) + ", " + countOf(answers.cycles.size(), "cycle", "cycles") + ", " +
            secondsText(summary.typesSeconds + summary.dependencySeconds) + " (types " +
            secondsText(summary.typesSeconds) + ", dependencies " + secondsText(summary.dependencySeconds) + ")";
    line += problemsText(summary.unreadable, summary.unlisted);
    report.endLine();
}

void writeDependenciesDot(std::ostream& out, const DependencyAnswers& answers)
{
    // Labels may coincide (two names that differ in a line end or in bytes
    // that are not UTF-8); identifiers never do.
    std::vector<std::size_t> cycleOf(answers.nodes.size(), answers.cycles.size());
    // A node in no cycle keeps the starting value, the number of cycles, which is no valid cycle
    // index. With two cycles the entries are 0 or 1 for members and 2 for the rest.
    for (std::size_t c = 0; c < answers.cycles.size(); ++c)
        for (std::size_t node : answers.cycles[c])
            cycleOf[node] = c;
    // One flag per edge, so that the edge loop below need not search the cuts.
    std::vector<bool> cut(answers.edges.size(), false);
    for (const DependencyGraph::Cut& c : answers.cuts)
        cut[c.edge] = true;
    const auto appendNode = [&](std::string& line, std::size_t node) {
        // The identifier is built from the index, and the edges below must spell it the same way
        // to meet this node.
        line += 'n' + std::to_string(node) + " [label=";
        appendDotId(line, answers.nodes[node].name);
        line += "];";
    };
    const auto appendRank = [&](ReportStream& report, const std::string& indent, const std::vector<std::size_t>& nodes) {
        std::string& line = report.buffer();
        line += indent + "{rank=same;";
        for (std::size_t node : nodes)
            line += " n" + std::to_string(node) + ';';
        line += '}';
        report.endLine();
    };

    ReportStream report(out);
    std::string& line = report.buffer();
    line += "digraph dependencies {";
    report.endLine();
    line += "    node [shape=box, fontname=\"Helvetica\", fontsize=10];";
    report.endLine();
    // Graphviz draws a subgraph as a box only when its name starts with `cluster`. The members are
    // declared inside it, and the edges come after all nodes, so that no node is first created by
    // an edge outside its cluster.
    for (std::size_t c = 0; c < answers.cycles.size(); ++c) {
        line += "    subgraph cluster_cycle" + std::to_string(c + 1) + " {";
        report.endLine();
        line += "        label=\"cycle " + std::to_string(c + 1) + "\"; color=red; fontcolor=red;";
        report.endLine();
        for (std::size_t node : answers.cycles[c]) {
            line += "        ";
            appendNode(line, node);
            report.endLine();
        }
        appendRank(report, "        ", answers.cycles[c]);
        line += "    }";
        report.endLine();
    }
    // One rank per level, outside the cycles' clusters (a cycle's members
    // share a level and are ranked inside their cluster).
    std::vector<std::vector<std::size_t>> byLevel(answers.levels + 1);
    for (std::size_t n = 0; n < answers.nodes.size(); ++n) {
        // Members of a cycle were declared in their cluster above; here they would be declared and
        // ranked a second time.
        if (cycleOf[n] != answers.cycles.size())
            continue;
        line += "    ";
        appendNode(line, n);
        report.endLine();
        byLevel[answers.nodes[n].level].push_back(n);
    }
    // A level with a single node outside the cycles has nothing to align, so it gets no rank line.
    for (std::size_t level = 1; level < byLevel.size(); ++level)
        if (byLevel[level].size() > 1)
            appendRank(report, "    ", byLevel[level]);
    for (std::size_t e = 0; e < answers.edges.size(); ++e) {
        const DependencyGraph::NodeEdge& edge = answers.edges[e];
        line += "    n" + std::to_string(edge.from) + " -> n" + std::to_string(edge.to);
        std::string attributes;
        const auto add = [&attributes](const std::string& attribute) {
            attributes += attributes.empty() ? "" : ", ";
            attributes += attribute;
        };
        // The first test is needed because two nodes outside every cycle share the same marker and
        // would otherwise compare equal. An edge between two different cycles is not red either.
        if (cycleOf[edge.from] != answers.cycles.size() && cycleOf[edge.from] == cycleOf[edge.to])
            add("color=red");
        if (cut[e])
            add("style=dashed");
        // A cut edge reads `cut` by file and `cut 4` when grouped with four file edges; an uncut
        // grouped edge reads `4`, and an uncut edge by file has no label.
        if (!byFile(answers) || cut[e])
            add(std::string("label=\"") + (cut[e] ? "cut" : "") + (cut[e] && !byFile(answers) ? " " : "") +
                (byFile(answers) ? "" : std::to_string(edge.fileEdges.size())) + "\"");
        if (!attributes.empty())
            line += " [" + attributes + "]";
        line += ';';
        report.endLine();
    }
    line += '}';
    report.endLine();
}

} // namespace Analyze
