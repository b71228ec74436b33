#pragma once
// The evidence of one file edge (the use lines of each type and the include
// through which the target is seen) in the two report forms that show it.
// Each helper appends to a line being built and writes no line end, so any
// writer of edges (per file or grouped) can call it where the edge's types
// are written.
//
// JSON: `, "uses": [{"type": T, "lines": [12, 40]}, ...], "via": {"line": 5,
// "chain": [A, ..., B]}`, or `"via": null` when the target is seen through no
// include of the depending file; strings as Escaping::appendJsonString() writes them.
//
// Text: `T (A:12, 40), U (A:7) via A:5`, then ` (A -> M -> B)` when the
// chain has more than one step, or ` via its includer` when there is no
// include; names and paths written as `names` says.

#include "Escaping/TerminalText.h"
#include "DependencyGraph/FileGraph.h"

#include <string>

namespace Analyze {

void appendEdgeEvidenceJson(std::string& line, const DependencyGraph::FileEdge& edge);
void appendEdgeEvidenceText(std::string& line, const DependencyGraph::FileEdge& edge, Escaping::NameStyle names);

} // namespace Analyze
