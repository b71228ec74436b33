/*
 * Reads the rules file and then the baseline, each when its option is not empty, and stops at the
 * first failure with one message on the error stream. Inputs may be partly filled by then, so a
 * caller must not use them after false.
 */
#include "Analyze/GateInputs.h"

#include "Escaping/TerminalText.h"

namespace Analyze {

bool loadGateInputs(const Options& options, const std::string& root, std::ostream& err, GateInputs& inputs)
{
    if (!options.rulesFile.empty()) {
        Rules::RulesParse parse = Rules::readRulesFile(options.rulesFile);
        if (!parse.error.empty()) {
            err << "orrisgate-analyze: " << Escaping::terminalSafe(parse.error) << "\n" << std::flush;
            return false;
        }
        inputs.haveRules = true;
        inputs.rules = std::move(parse.rules);
    }
    if (!options.baselineFile.empty()) {
        Rules::BaselineRead read = Rules::readBaseline(options.baselineFile, root);
        if (!read.error.empty()) {
            err << "orrisgate-analyze: " << Escaping::terminalSafe(read.error) << "\n" << std::flush;
            return false;
        }
        inputs.baseline = std::move(read.baseline);
    }
    return true;
}

} // namespace Analyze
