#pragma once
// GateInputs: the rules file and the baseline of a --deps run, read before
// the analysis starts so that a malformed one is a usage error at once.

#include "Analyze/Options.h"
#include "Rules/Baseline.h"
#include "Rules/RulesFile.h"

#include <optional>
#include <ostream>
#include <string>

namespace Analyze {

struct GateInputs {
    bool haveRules = false;
    Rules::RulesFile rules;
    std::optional<Rules::Baseline> baseline;
    // --since REV: what the tree at REV had (see SinceRevision.h). A
    // violation is known when either baseline knows it; with --since only
    // the new ones are reported.
    std::optional<Rules::Baseline> since;
};

// Reads what `options` names (nothing when it names neither); false, with
// the reason on `err`, when a file cannot be read or is malformed. `root` is
// the full path of the analysed root.
bool loadGateInputs(const Options& options, const std::string& root, std::ostream& err, GateInputs& inputs);

} // namespace Analyze
