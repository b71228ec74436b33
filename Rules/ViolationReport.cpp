/*
 * Turns the result of a rules check into text for people or into JSON Lines. Both forms start from
 * Violation records that mostly hold indexes, and look up edges, nodes and rules in the
 * DependencyAnswers and RulesFile passed along, so these must be the ones the check ran on. The
 * text form streams straight to the output, grouped by rule; the JSON form builds each object in a
 * string through the append functions, which code outside can also call. File paths are made
 * relative to the root in both, while node names are written without that step.
 */
#include "Rules/ViolationReport.h"

#include "Escaping/JsonString.h"
#include "Platform/PathSeparator.h"
#include "Rules/ViolationJson.h"

namespace Rules {

using DependencyGraph::DependencyAnswers;
using DependencyGraph::FileEdge;

namespace {

// `edge` indexes answers.edges, and the from and to of that edge index answers.nodes in turn. None
// of the three is range-checked.
void appendNodeEdgeJson(std::string& line, const DependencyAnswers& answers, std::size_t edge)
{
    const DependencyGraph::NodeEdge& e = answers.edges[edge];
    line += "{\"from\": ";
    Escaping::appendJsonString(line, answers.nodes[e.from].name);
    line += ", \"to\": ";
    Escaping::appendJsonString(line, answers.nodes[e.to].name);
    line += ", \"weight\": " + std::to_string(e.weight) + "}";
}

// A name as the text report writes it: as it is, or terminal-safe.
std::string shown(const std::string& name, Escaping::NameStyle names)
{
    std::string text;
    Escaping::appendName(text, name, names);
    return text;
}

// The separator is written as it is; only the items go through the name style. An empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& items, const char* separator, Escaping::NameStyle names)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            text += separator;
        Escaping::appendName(text, items[i], names);
    }
    return text;
}

std::string lineList(const std::vector<std::uint32_t>& lines)
{
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? ", " : "") + std::to_string(lines[i]);
    return text;
}

// Only for violations of kind Edge, since v.fileEdge is used as an index without a check.
void writeEdgeText(std::ostream& out, const DependencyAnswers& answers, const Violation& v, const std::string& root,
                   Escaping::NameStyle names)
{
    const FileEdge& edge = answers.fileEdges[v.fileEdge];
    out << "    " << shown(relativeName(edge.from, root), names) << " -> " << shown(relativeName(edge.to, root), names)
        << ": " << joined(edge.types, ", ", names) << (v.known ? " (known)" : "") << '\n';
    for (const Dependencies::TypeUse& use : edge.evidence.uses)
        out << "        " << shown(use.type, names) << " used at " << lineList(use.lines) << '\n';
    if (edge.evidence.via) {
        out << "        seen through the #include at line " << edge.evidence.via->line;
        // A chain of one or two files is not printed here; the JSON form writes the chain whatever
        // its length.
        if (edge.evidence.via->chain.size() > 2)
            out << " (" << joined(relativeFiles(edge.evidence.via->chain, root), " > ", names) << ")";
        out << '\n';
    }
}

// Takes no root because it prints node names only; the files of the cycle appear just in the JSON
// form.
void writeCycleText(std::ostream& out, const DependencyAnswers& answers, const Violation& v, Escaping::NameStyle names)
{
    std::vector<std::string> nodeNames;
    for (const std::size_t node : v.nodes)
        nodeNames.push_back(answers.nodes[node].name);
    out << "    cycle of " << nodeNames.size() << " nodes: " << joined(nodeNames, ", ", names)
        << (v.known ? " (known)" : "") << '\n';
    // Cuts are indexes into answers.edges, not nodes.
    for (const std::size_t cut : v.cuts) {
        const DependencyGraph::NodeEdge& e = answers.edges[cut];
        out << "        cut " << shown(answers.nodes[e.from].name, names) << " -> "
            << shown(answers.nodes[e.to].name, names) << " (weight " << e.weight << ")\n";
    }
}

} // namespace

// Keeps order and count, so the result at i belongs to files[i]. It stands outside the unnamed
// namespace because ViolationJson.h declares it.
std::vector<std::string> relativeFiles(const std::vector<std::string>& files, const std::string& root)
{
    std::vector<std::string> relative;
    relative.reserve(files.size());
    for (const std::string& file : files)
        relative.push_back(relativeName(file, root));
    return relative;
}

void appendEdgeJson(std::string& line, const FileEdge& edge, const std::string& root)
{
    line += "{\"from\": ";
    Escaping::appendJsonString(line, relativeName(edge.from, root));
    line += ", \"to\": ";
    Escaping::appendJsonString(line, relativeName(edge.to, root));
    line += ", \"types\": ";
    Escaping::appendJsonStrings(line, edge.types);
    line += ", \"uses\": [";
    for (std::size_t i = 0; i < edge.evidence.uses.size(); ++i) {
        // The comma goes before every object but the first, so an empty list gives "[]" and no
        // comma trails.
        line += i ? ", {\"type\": " : "{\"type\": ";
        Escaping::appendJsonString(line, edge.evidence.uses[i].type);
        line += ", \"lines\": ";
        Escaping::appendJsonNumbers(line, edge.evidence.uses[i].lines);
        line += '}';
    }
    line += "], \"via\": ";
    if (edge.evidence.via) {
        line += "{\"line\": " + std::to_string(edge.evidence.via->line) + ", \"chain\": ";
        Escaping::appendJsonStrings(line, relativeFiles(edge.evidence.via->chain, root));
        line += '}';
    } else {
        // The key is written even without an include, so every edge object has the same keys.
        line += "null";
    }
    line += '}';
}

void appendViolationJson(std::string& line, const RulesFile& rules, const DependencyAnswers& answers,
                         const Violation& v, const std::string& root)
{
    line += "{\"violation\": {\"rule\": ";
    // Tests whether a rule is present, not its value: index 0, the first rule, takes this branch
    // too.
    if (v.rule) {
        Escaping::appendJsonString(line, rules.rules[*v.rule].text);
        line += ", \"rule_line\": " + std::to_string(rules.rules[*v.rule].line);
    } else {
        line += "\"cycle\", \"rule_line\": 0";
    }
    if (v.kind == Violation::Kind::Edge) {
        line += ", \"edge\": ";
        appendEdgeJson(line, answers.fileEdges[v.fileEdge], root);
    } else {
        std::vector<std::string> names;
        for (const std::size_t node : v.nodes)
            names.push_back(answers.nodes[node].name);
        line += ", \"cycle\": ";
        Escaping::appendJsonStrings(line, names);
        line += ", \"files\": ";
        Escaping::appendJsonStrings(line, relativeFiles(v.files, root));
        line += ", \"cuts\": [";
        for (std::size_t i = 0; i < v.cuts.size(); ++i) {
            if (i)
                line += ", ";
            appendNodeEdgeJson(line, answers, v.cuts[i]);
        }
        line += ']';
    }
    // The first brace closes the violation's object, the second the one wrapped around it.
    line += v.known ? ", \"known\": true}}" : ", \"known\": false}}";
}

void writeViolationsJson(std::ostream& out, const RulesFile& rules, const DependencyAnswers& answers,
                         const std::vector<Violation>& violations, const std::string& root)
{
    std::string line;
    for (const Violation& v : violations) {
        // The buffer serves all violations; without this each line would repeat those before it.
        line.clear();
        appendViolationJson(line, rules, answers, v, root);
        out << line << '\n';
    }
}

void writeViolationsText(std::ostream& out, const RulesFile& rules, const DependencyAnswers& answers,
                         const std::vector<Violation>& violations, const std::string& root, Escaping::NameStyle names)
{
    // Goes through the list twice, because the heading states totals before the first violation is
    // written. Three matches with one known give "heading: 3 violations, 1 known".
    const auto writeGroup = [&](const std::optional<std::size_t>& rule, const std::string& heading) {
        std::size_t count = 0, known = 0;
        for (const Violation& v : violations)
            if (v.rule == rule) {
                ++count;
                known += v.known;
            }
        // A rule that nothing violates leaves no heading or blank line.
        if (count == 0)
            return;
        out << heading << ": " << count << (count == 1 ? " violation" : " violations");
        if (known)
            out << ", " << known << " known";
        out << '\n';
        for (const Violation& v : violations)
            if (v.rule == rule) {
                if (v.kind == Violation::Kind::Edge)
                    writeEdgeText(out, answers, v, root, names);
                else
                    writeCycleText(out, answers, v, names);
            }
        out << '\n';
    };
    // The index becomes a filled optional, which equals v.rule only for violations of that rule.
    for (std::size_t r = 0; r < rules.rules.size(); ++r)
        writeGroup(r, shown(rules.rules[r].text, names) + " (line " + std::to_string(rules.rules[r].line) + ")");
    // The empty optional matches just the violations that have no rule.
    writeGroup(std::nullopt, "cycles");
    // Known is what remains of the total: 5 violations with 2 new end as "5 violations: 2 new, 3
    // known". This line is written even when the list is empty.
    const std::size_t fresh = newViolations(violations);
    out << violations.size() << (violations.size() == 1 ? " violation: " : " violations: ") << fresh << " new, "
        << violations.size() - fresh << " known\n";
}

} // namespace Rules
