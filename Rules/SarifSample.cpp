// Writes the SARIF logs that scripts/validate-sarif checks against the
// schema: a run with rules (known and new results, a cycle, an include
// chain, names that need percent-encoding) and a run without rules.
#include "Rules/SarifLog.h"
#include "Rules/TestAnswers.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: sarif-sample FOLDER\n";
        return 2;
    }
    const std::string root = "/work/tree with spaces";
    TestAnswers tree(DependencyGraph::Grouping::Kind::File, root);
    tree.edge("core/a.h", "ui/w#1.h", "ui::W", {12, 30}, 2)
        .edge("ui/w#1.h", "core/a.h", "core::A", {5})
        .edge("core/caf\xc3\xa9.h", "ui/w#1.h", "ui::W", {}, 0)
        .cut("ui/w#1.h", "core/a.h");
    auto answers = tree.build();
    const Rules::RulesFile rules =
        Rules::parseRules("layers: ui > core\nforbid: core/** -> ui/**\nno-cycles", "rules.txt").rules;
    std::vector<Rules::Violation> violations = Rules::checkRules(rules, answers);
    if (violations.empty())
        return 1;
    violations.front().known = true;
    const Rules::SarifTool tool{"orrisgate-analyze", "0.1.0"};
    const std::string folder = argv[1];
    std::ofstream withRules(folder + "/with-rules.sarif");
    Rules::writeSarifLog(withRules, tool, rules, answers, violations, root);
    std::ofstream cycles(folder + "/cycles.sarif");
    Rules::writeSarifLog(cycles, tool, {}, answers, Rules::cycleViolations(answers), root);
    return withRules && cycles ? 0 : 1;
}
