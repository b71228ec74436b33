#pragma once
// The text and JSON Lines forms of a rules check.
//
// Text: the violations grouped by rule (in rule order, the cycles of a run
// without rules last), each rule's heading with its line, then each
// violation: the file edge with its types, the lines of the depending file
// where each type is used and the #include it is seen through; a cycle with
// its nodes and cut edges. A known violation is marked "(known)". A last
// line counts the new and the known ones. Names (paths, types, nodes, the
// rules' text) are written in the given style: as they are, or
// terminal-safe when the text goes to a terminal.
//
// JSON Lines, one line per violation, in the check's order, keys in this
// order, paths relative to ROOT with "/" between folders:
//   {"violation": {"rule": "forbid: core/** -> ui/**", "rule_line": 3,
//    "edge": EDGE, "known": false}}
//   {"violation": {"rule": "no-cycles", "rule_line": 5, "cycle": [NODE, ...],
//    "files": [FILE, ...], "cuts": [{"from": NODE, "to": NODE, "weight": N}, ...],
//    "known": false}}
// where EDGE is {"from": FILE, "to": FILE, "types": [...], "uses":
// [{"type": T, "lines": [N, ...]}, ...], "via": {"line": N, "chain": [FILE,
// ...]}} ("via" is null when the target is seen through no include of the
// depending file). A cycle of a run without rules has "rule": "cycle" and
// "rule_line": 0. Strings are escaped as the --deps report's are.

#include "DependencyGraph/DependencyAnswers.h"
#include "Escaping/TerminalText.h"
#include "Rules/RuleCheck.h"
#include "Rules/RulesFile.h"

#include <ostream>
#include <string>
#include <vector>

namespace Rules {

void writeViolationsText(std::ostream& out, const RulesFile& rules, const DependencyGraph::DependencyAnswers& answers,
                         const std::vector<Violation>& violations, const std::string& root,
                         Escaping::NameStyle names = Escaping::NameStyle::Raw);
void writeViolationsJson(std::ostream& out, const RulesFile& rules, const DependencyGraph::DependencyAnswers& answers,
                         const std::vector<Violation>& violations, const std::string& root);

} // namespace Rules
