#include "Analyze/GateInputs.h"

#include "Analyze/TerminalText.h"

namespace Analyze {

bool loadGateInputs(const Options& options, const std::string& root, std::ostream& err, GateInputs& inputs)
{
    if (!options.rulesFile.empty()) {
        Rules::RulesParse parse = Rules::readRulesFile(options.rulesFile);
        if (!parse.error.empty()) {
            err << "orrisgate-analyze: " << terminalSafe(parse.error) << "\n" << std::flush;
            return false;
        }
        inputs.haveRules = true;
        inputs.rules = std::move(parse.rules);
    }
    if (!options.baselineFile.empty()) {
        Rules::BaselineRead read = Rules::readBaseline(options.baselineFile, root);
        if (!read.error.empty()) {
            err << "orrisgate-analyze: " << terminalSafe(read.error) << "\n" << std::flush;
            return false;
        }
        inputs.baseline = std::move(read.baseline);
    }
    return true;
}

} // namespace Analyze
