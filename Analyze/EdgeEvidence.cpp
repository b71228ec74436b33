/*
 * Writes why one file edge exists: the lines where each type is used, and the include that brings
 * the target in. The JSON form extends an object the caller has opened, and the text form
 * continues a line the caller has begun; neither ends the line.
 */
#include "Analyze/EdgeEvidence.h"

#include "Escaping/JsonString.h"

#include <algorithm>

namespace Analyze {

// Starts with a comma, so the caller must have written a member before it, and must close the
// object itself.
void appendEdgeEvidenceJson(std::string& line, const DependencyGraph::FileEdge& edge)
{
    line += ", \"uses\": [";
    const auto& uses = edge.evidence.uses;
    for (std::size_t u = 0; u < uses.size(); ++u) {
        if (u != 0)
            line += ", ";
        line += "{\"type\": ";
        Escaping::appendJsonString(line, uses[u].type);
        line += ", \"lines\": [";
        for (std::size_t l = 0; l < uses[u].lines.size(); ++l) {
            if (l != 0)
                line += ", ";
            line += std::to_string(uses[u].lines[l]);
        }
        line += "]}";
    }
    line += "], \"via\": ";
    // An edge without a known include still has the "via" key, with null as its value.
    if (!edge.evidence.via) {
        line += "null";
        return;
    }
    line += "{\"line\": ";
    line += std::to_string(edge.evidence.via->line);
    line += ", \"chain\": [";
    const auto& chain = edge.evidence.via->chain;
    for (std::size_t c = 0; c < chain.size(); ++c) {
        if (c != 0)
            line += ", ";
        Escaping::appendJsonString(line, chain[c]);
    }
    line += "]}";
}

void appendEdgeEvidenceText(std::string& line, const DependencyGraph::FileEdge& edge, Escaping::NameStyle names)
{
    // The names come from the edge's types, so an edge without use lines
    // still shows them.
    const auto& uses = edge.evidence.uses;
    for (std::size_t t = 0; t < edge.types.size(); ++t) {
        const std::string& type = edge.types[t];
        if (t != 0)
            line += ", ";
        Escaping::appendName(line, type, names);
        // The binary search needs the uses sorted by type. With uses of A and C, a search for B
        // stops at C, so the name is compared again below.
        const auto use = std::lower_bound(uses.begin(), uses.end(), type,
                                          [](const Dependencies::TypeUse& left, const std::string& right) {
                                              return left.type < right;
                                          });
        // The end is tested first, since it must not be dereferenced.
        if (use == uses.end() || use->type != type || use->lines.empty())
            continue;
        line += " (";
        Escaping::appendName(line, edge.from, names);
        for (std::size_t l = 0; l < use->lines.size(); ++l) {
            line += l == 0 ? ":" : ", ";
            line += std::to_string(use->lines[l]);
        }
        line += ')';
    }
    if (!edge.evidence.via) {
        line += " via its includer";
        return;
    }
    line += " via ";
    Escaping::appendName(line, edge.from, names);
    line += ':';
    line += std::to_string(edge.evidence.via->line);
    const auto& chain = edge.evidence.via->chain;
    // Only a chain of three or more entries is spelled out, as `(a -> b -> c)`.
    if (chain.size() > 2) {
        line += " (";
        for (std::size_t c = 0; c < chain.size(); ++c) {
            if (c != 0)
                line += " -> ";
            Escaping::appendName(line, chain[c], names);
        }
        line += ')';
    }
}

} // namespace Analyze
