#pragma once
// Baseline: the dependencies and violations of an earlier run, so that a
// rule can be adopted on a tree that does not keep it yet: a violation that
// the baseline already holds is known and does not fail the gate; a new one
// does.
//
// A baseline is JSON Lines: the lines that writeBaseline() writes (edges,
// cycles, violations, paths relative to ROOT), or the output of an earlier
// `--deps --format json` run (absolute paths). Reading makes every path
// relative to the current ROOT: a relative path is taken as it is; an
// absolute one that lies under the current ROOT is made relative to it; any
// other absolute path is kept as it is and so matches nothing here.
//
// Known means:
// - an edge violation: the baseline holds a violation of the same rule text
//   on the same file edge (from, to); or, when the baseline holds no
//   violation at all (it was written without rules, or kept every rule),
//   the baseline holds that file edge, whatever the rule;
// - a cycle violation: every file of the cycle lies in one cycle of the
//   baseline (a cycle line, or a cycle violation's files).
//
// Reading never throws; a line that is not a JSON object of one of those
// shapes is an error naming FILE:LINE. A read baseline is immutable.

#include "DependencyGraph/DependencyAnswers.h"
#include "Rules/RuleCheck.h"
#include "Rules/RulesFile.h"

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace Rules {

class Baseline {
public:
    // Sets `known` on each violation that the baseline holds (and clears it
    // on the others). `root` is the current ROOT, a full path.
    void markKnown(std::vector<Violation>& violations, const RulesFile& rules,
                   const DependencyGraph::DependencyAnswers& answers, const std::string& root) const;

    bool holdsViolations() const { return !edgeViolations.empty() || anyViolation; }

private:
    friend struct BaselineReader;
    std::set<std::pair<std::string, std::string>> edges;                    // (from, to)
    std::set<std::tuple<std::string, std::string, std::string>> edgeViolations; // (rule, from, to)
    std::vector<std::set<std::string>> cycles;                              // files
    bool anyViolation = false;
};

struct BaselineRead {
    Baseline baseline;
    std::string error; // empty on success: "base.jsonl:4: not JSON (...)"
};

// `fileName` is only used in error messages; `root` is the current ROOT.
BaselineRead parseBaseline(std::string_view text, const std::string& fileName, const std::string& root);
BaselineRead readBaseline(const std::string& path, const std::string& root);

// The current result as a baseline: every file edge, every cycle, then every
// violation, as JSON Lines with paths relative to `root` (see
// ViolationReport.h for the shapes).
void writeBaseline(std::ostream& out, const RulesFile& rules, const DependencyGraph::DependencyAnswers& answers,
                   const std::vector<Violation>& violations, const std::string& root);

} // namespace Rules
