/*
 * Writes violations as one SARIF 2.1.0 document. writeSarifLog() first lists a descriptor per
 * rule, then one result per violation that points back to its descriptor by index. The append
 * functions each add a piece of JSON to one shared string, and names, paths and messages pass
 * through appendJsonString(). File paths are written relative to the root, which appears once as
 * the base SRCROOT.
 */
#include "Rules/SarifLog.h"

#include "Escaping/JsonString.h"
#include "Platform/PathSeparator.h"

namespace Rules {

using DependencyGraph::DependencyAnswers;
using DependencyGraph::FileEdge;

namespace {

// The characters that RFC 3986 lets stand unescaped. Explicit ranges keep the answer independent
// of the locale, unlike isalnum().
bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// "cycle" must equal the id of the descriptor that writeSarifLog() adds for violations without a
// rule.
std::string ruleIdOf(const RulesFile& rules, const Violation& v)
{
    return v.rule ? ruleId(rules.rules[*v.rule]) : std::string("cycle");
}

// The base id must match the key under originalUriBaseIds in writeSarifLog().
void appendArtifact(std::string& out, const std::string& file, const std::string& root)
{
    out += "\"artifactLocation\": {\"uri\": ";
    Escaping::appendJsonString(out, uriPath(relativeName(file, root)));
    out += ", \"uriBaseId\": \"SRCROOT\"}";
}

void appendLocation(std::string& out, const std::string& file, std::uint32_t line, const std::string& root)
{
    out += "{\"physicalLocation\": {";
    appendArtifact(out, file, root);
    // 0 stands for "no line known"; SARIF lines start at 1, so the region is left out.
    if (line > 0)
        out += ", \"region\": {\"startLine\": " + std::to_string(line) + "}";
    out += "}}";
}

// Where an edge is shown: the first use line of its first type, else the
// include it is seen through, else the depending file as a whole.
std::uint32_t edgeLine(const FileEdge& edge)
{
    if (!edge.evidence.uses.empty() && !edge.evidence.uses.front().lines.empty())
        return edge.evidence.uses.front().lines.front();
    return edge.evidence.via ? edge.evidence.via->line : 0;
}

// Writes the include chain as steps. A chain of a, b, c gives two entries: id 1 at a, "includes
// b", and id 2 at b, "includes c". Without a `via` the array is empty.
void appendRelated(std::string& out, const FileEdge& edge, const std::string& root)
{
    out += ", \"relatedLocations\": [";
    if (edge.evidence.via) {
        const std::vector<std::string>& chain = edge.evidence.via->chain;
        // Written as i + 1 < size because size() - 1 would wrap around for an empty chain.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            if (i)
                out += ", ";
            out += "{\"id\": " + std::to_string(i + 1) + ", \"physicalLocation\": {";
            appendArtifact(out, chain[i], root);
            // `via` holds a single line number, and it belongs to the first file of the chain.
            if (i == 0)
                out += ", \"region\": {\"startLine\": " + std::to_string(edge.evidence.via->line) + "}";
            out += "}, \"message\": {\"text\": ";
            Escaping::appendJsonString(out, "includes " + relativeName(chain[i + 1], root));
            out += "}}";
        }
    }
    out += ']';
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + items[i];
    return text;
}

// `index` is the position of the violation's descriptor in the list that writeSarifLog() wrote.
void appendResult(std::string& out, std::size_t index, const RulesFile& rules, const DependencyAnswers& answers,
                  const Violation& v, const std::string& root)
{
    out += "{\"ruleId\": ";
    Escaping::appendJsonString(out, ruleIdOf(rules, v));
    out += ", \"ruleIndex\": " + std::to_string(index);
    out += v.known ? ", \"level\": \"note\", \"baselineState\": \"unchanged\"" : ", \"level\": \"error\", \"baselineState\": \"new\"";
    const std::string ruleText = v.rule ? rules.rules[*v.rule].text : std::string("no cycle");
    // The file edge that gives the result its place. If it stays null, "locations" is an empty
    // array and no related locations are written.
    const FileEdge* shown = nullptr;
    std::string message;
    if (v.kind == Violation::Kind::Edge) {
        shown = &answers.fileEdges[v.fileEdge];
        message = relativeName(shown->from, root) + " depends on " + relativeName(shown->to, root) + " (" +
                  joined(shown->types) + "), which the rule \"" + ruleText + "\" does not allow";
    } else {
        std::vector<std::string> names;
        for (const std::size_t node : v.nodes)
            names.push_back(answers.nodes[node].name);
        message = "a dependency cycle among " + joined(names);
        // Only the first cut is named and the others are counted: three cuts give "and 2 more".
        // The first file edge under that cut becomes the place shown.
        if (!v.cuts.empty()) {
            const DependencyGraph::NodeEdge& cut = answers.edges[v.cuts.front()];
            message += "; removing " + answers.nodes[cut.from].name + " -> " + answers.nodes[cut.to].name;
            message += v.cuts.size() > 1 ? " and " + std::to_string(v.cuts.size() - 1) + " more breaks it" : " breaks it";
            if (!cut.fileEdges.empty())
                shown = &answers.fileEdges[cut.fileEdges.front()];
        }
        // With no cut to point at, the place is the first file edge that leaves the first of the
        // cycle's files.
        if (!shown && !v.files.empty()) {
            for (const FileEdge& edge : answers.fileEdges)
                if (edge.from == v.files.front()) {
                    shown = &edge;
                    break;
                }
        }
    }
    out += ", \"message\": {\"text\": ";
    Escaping::appendJsonString(out, message);
    out += "}, \"locations\": [";
    if (shown)
        appendLocation(out, shown->from, edgeLine(*shown), root);
    out += ']';
    if (shown)
        appendRelated(out, *shown, root);
    out += '}';
}

} // namespace

std::string uriPath(std::string_view relative)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri;
    for (const char ch : relative) {
        // Without the cast, a byte above 0x7F could be negative where char is signed, and c >> 4
        // would index outside `hex`. A blank (0x20) becomes "%20".
        const unsigned char c = static_cast<unsigned char>(ch);
        if (unreserved(c) || c == '/') {
            uri += ch;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri;
}

std::string folderUri(const std::string& fullPath)
{
    std::string path = fullPath;
    // Separators are unified first, since the tests below look for '/' alone.
    for (char& c : path)
        if (isPathSeparator(c))
            c = '/';
    std::string uri = "file://";
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') {
        // A share: //server/share/... gives file://server/share/...
        uri += uriPath(path.substr(2));
    } else {
        std::string drive;
        // The drive is set aside because uriPath() would turn its colon into "%3A".
        if (path.size() >= 2 && path[1] == ':') {
            drive = path.substr(0, 2);
            path = path.substr(2);
        }
        uri += '/';
        uri += drive;
        // The slash was already added above, so a leading one in the path is dropped; otherwise
        // "/work" would give four slashes.
        uri += uriPath(!path.empty() && path[0] == '/' ? path.substr(1) : path);
    }
    if (uri.back() != '/')
        uri += '/';
    return uri;
}

void writeSarifLog(std::ostream& out, const SarifTool& tool, const RulesFile& rules, const DependencyAnswers& answers,
                   const std::vector<Violation>& violations, const std::string& root)
{
    // The descriptors: one per rule, then "cycle" when results without a rule exist
    // (or there are no rules at all).
    std::vector<std::pair<std::string, std::string>> descriptors; // id, text
    // Descriptors keep the order of rules.rules, so a violation's rule index serves as its
    // ruleIndex unchanged.
    for (const Rule& rule : rules.rules)
        descriptors.emplace_back(ruleId(rule), rule.text);
    bool ruleless = rules.rules.empty();
    for (const Violation& v : violations)
        ruleless = ruleless || !v.rule;
    // Must stay last: results without a rule find this descriptor at size() - 1.
    if (ruleless)
        descriptors.emplace_back("cycle", "no dependency cycle");

    std::string text = "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\", \"version\": \"2.1.0\",\n"
                       " \"runs\": [{\"tool\": {\"driver\": {\"name\": ";
    Escaping::appendJsonString(text, tool.name);
    text += ", \"version\": ";
    Escaping::appendJsonString(text, tool.version);
    text += ", \"rules\": [";
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        text += i ? ",\n  {\"id\": " : "\n  {\"id\": ";
        Escaping::appendJsonString(text, descriptors[i].first);
        text += ", \"shortDescription\": {\"text\": ";
        Escaping::appendJsonString(text, descriptors[i].second);
        text += "}, \"defaultConfiguration\": {\"level\": \"error\"}}";
    }
    text += "]}},\n \"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": ";
    Escaping::appendJsonString(text, folderUri(root));
    text += "}},\n \"results\": [";
    for (std::size_t i = 0; i < violations.size(); ++i) {
        const Violation& v = violations[i];
        // The subtraction cannot wrap: a violation without a rule has set `ruleless`, so at least
        // the "cycle" descriptor exists.
        const std::size_t index = v.rule ? *v.rule : descriptors.size() - 1;
        text += i ? ",\n  " : "\n  ";
        appendResult(text, index, rules, answers, v, root);
    }
    text += "]}]}\n";
    out << text;
}

} // namespace Rules
