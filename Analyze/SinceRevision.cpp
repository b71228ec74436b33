/*
 * Turns an earlier revision into a baseline by running the same analysis on a snapshot of it. The
 * options are copied and pointed into the snapshot, `earlier` runs them, and the answers pass
 * through the baseline text format into `gate.since`, which is set only when the function
 * succeeds.
 */
#include "Analyze/SinceRevision.h"

#include "Escaping/TerminalText.h"
#include "Rules/Baseline.h"
#include "Rules/GitSnapshot.h"
#include "Rules/RuleCheck.h"

#include <filesystem>
#include <sstream>

namespace Analyze {

bool loadSinceBaseline(const Options& options, const std::string& root, std::ostream& err, GateInputs& gate,
                       const EarlierRun& earlier)
{
    // Returns false so that a caller can report and leave in one statement. Revision and reason
    // are both escaped, as either may hold control characters.
    const auto fail = [&](const std::string& why) {
        err << "orrisgate-analyze: --since " << Escaping::terminalSafe(options.since) << ": " << Escaping::terminalSafe(why) << "\n"
            << std::flush;
        return false;
    };
    std::string why;
    // Must outlive the earlier run, which reads the snapshot's folder and calls `moved`.
    const std::optional<Rules::GitSnapshot> snapshot = Rules::GitSnapshot::take(root, options.since, why);
    if (!snapshot)
        return fail(why);
    const std::optional<std::string> earlierRoot = snapshot->inSnapshot(root);
    if (!earlierRoot)
        return fail("ROOT lies outside the work tree " + snapshot->workTreeTop());
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::u8path(*earlierRoot), error)) {
        gate.since = Rules::Baseline();
        return true;
    }

    Options before = options;
    before.root = *earlierRoot;
    // A folder outside the work tree has no place in the snapshot and keeps its path.
    for (std::string& dir : before.includeDirs)
        dir = snapshot->inSnapshot(dir).value_or(dir);
    before.since.clear();
    before.baselineFile.clear();
    before.writeBaselineFile.clear();
    const PathInSnapshot moved = [&](const std::string& path) { return snapshot->inSnapshot(path).value_or(path); };
    const std::optional<DependencyGraph::DependencyAnswers> answers = earlier(before, moved);
    if (!answers)
        return false;

    // The earlier result as a baseline's text, paths relative to its ROOT, so
    // that they match the current run's.
    std::vector<Rules::Violation> violations;
    // Without rules the list stays empty and the baseline rests on the answers alone.
    if (gate.haveRules)
        violations = Rules::checkRules(gate.rules, *answers);
    std::ostringstream text;
    Rules::writeBaseline(text, gate.rules, *answers, violations, *earlierRoot);
    Rules::BaselineRead read = Rules::parseBaseline(text.str(), "--since " + options.since, root);
    if (!read.error.empty())
        return fail(read.error);
    gate.since = std::move(read.baseline);
    return true;
}

} // namespace Analyze
