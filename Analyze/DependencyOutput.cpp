/*
 * Turns the dependency answers into a report in the chosen format, together with rule violations
 * where they apply. Violations are found first, then marked as known or new, then filtered for
 * display, and the report is written from that filtered view. The baseline file and the returned
 * outcome work from the unfiltered list, so hiding known violations changes neither. Failures of
 * the report stream are not looked at here; only a failed baseline write is reported in the
 * outcome.
 */
#include "Analyze/DependencyOutput.h"

#include "Analyze/HtmlReport.h"
#include "Analyze/Options.h"
#include "Escaping/TerminalText.h"
#include "DependencyGraph/AnswerDependencies.h"
#include "Rules/RuleCheck.h"
#include "Rules/SarifLog.h"
#include "Rules/ViolationReport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace Analyze {

namespace {

// The version without the program's name and the line end.
std::string versionNumber()
{
    // For a text such as "name 1.2\n" the last blank is at 4, so the tail is "1.2\n" and trimming
    // leaves "1.2". Without a blank, rfind() gives npos, npos + 1 wraps to 0 and the whole text is
    // kept.
    std::string text = versionText();
    const std::size_t blank = text.rfind(' ');
    text = text.substr(blank + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool writeBaselineFile(const std::string& path, const GateInputs& gate, const DependencyGraph::DependencyAnswers& answers,
                       const std::vector<Rules::Violation>& violations, const std::string& root, std::ostream& err)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        Rules::writeBaseline(file, gate.rules, answers, violations, root);
    // Closing flushes what is still buffered, so a full disk can show up only here; the test below
    // therefore covers opening, writing and closing at once.
    if (file)
        file.close();
    if (!file) {
        err << "orrisgate-analyze: cannot write the baseline " << Escaping::terminalSafe(path) << ": " << std::strerror(errno)
            << "\n" << std::flush;
        return false;
    }
    return true;
}

// Marks as known what either baseline knows.
void markKnown(std::vector<Rules::Violation>& violations, const GateInputs& gate,
               const DependencyGraph::DependencyAnswers& answers, const std::string& root)
{
    if (gate.baseline)
        gate.baseline->markKnown(violations, gate.rules, answers, root);
    if (!gate.since)
        return;
    // The revision marks a copy, so its verdict can be joined with the baseline's: a violation
    // known to either one ends up known. The loop pairs by index, which relies on markKnown()
    // keeping the order and number of violations.
    std::vector<Rules::Violation> byRevision = violations;
    gate.since->markKnown(byRevision, gate.rules, answers, root);
    for (std::size_t i = 0; i < violations.size(); ++i)
        violations[i].known = (gate.baseline && violations[i].known) || byRevision[i].known;
}

} // namespace

DependencyOutcome writeDependencyOutput(std::ostream& out, std::ostream& err, const Options& options,
                                        const std::string& root, const DependencyGraph::FileGraph& graph,
                                        const DependencyGraph::DependencyAnswers& answers, const GateInputs& gate,
                                        const DependencySummary& summary, Escaping::NameStyle names)
{
    const auto checkStart = std::chrono::steady_clock::now();
    std::vector<Rules::Violation> violations;
    if (gate.haveRules)
        violations = Rules::checkRules(gate.rules, answers);
    else if (options.format == Format::Sarif || gate.since)
        violations = Rules::cycleViolations(answers);
    // Must come before the filter below, which reads the known flags, and it counts towards the
    // time printed.
    markKnown(violations, gate, answers, root);
    if (options.timings && gate.haveRules) {
        char line[64];
        std::snprintf(line, sizeof line, "rules check: %.3f s",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - checkStart).count());
        err << "orrisgate-analyze: " << line << "\n" << std::flush;
    }
    // With --since only what is new is reported; a baseline still gets all.
    std::vector<Rules::Violation> reported;
    if (gate.since) {
        for (const Rules::Violation& v : violations)
            if (!v.known)
                reported.push_back(v);
    }
    const std::vector<Rules::Violation>& shown = gate.since ? reported : violations;
    const bool violationPart = gate.haveRules || gate.since;

    switch (options.format) {
    case Format::Json:
        writeDependenciesJson(out, answers);
        if (violationPart)
            Rules::writeViolationsJson(out, gate.rules, answers, shown, root);
        break;
    case Format::Dot:
        // DOT carries no violations, yet they still count in the outcome.
        writeDependenciesDot(out, answers);
        break;
    case Format::Html: {
        const HtmlSummary page{root, summary.filesAnalysed, summary.unreadable, summary.unlisted};
        // The page needs per-file answers beside the grouped ones; when the grouping is already by
        // file, one set serves as both.
        if (answers.grouping.kind == DependencyGraph::Grouping::Kind::File) {
            writeDependenciesHtml(out, answers, answers, page);
        } else {
            const DependencyGraph::DependencyAnswers byFile =
                DependencyGraph::answerDependencies(graph, root, DependencyGraph::Grouping{});
            writeDependenciesHtml(out, answers, byFile, page);
        }
        break;
    }
    case Format::Sarif:
        Rules::writeSarifLog(out, Rules::SarifTool{"orrisgate-analyze", versionNumber()}, gate.rules, answers,
                             shown, root);
        break;
    case Format::Text:
        writeDependenciesText(out, answers, summary, names);
        if (violationPart) {
            out << '\n';
            Rules::writeViolationsText(out, gate.rules, answers, shown, root, names);
        }
        break;
    }

    DependencyOutcome outcome;
    // Without rules this keeps its default, so cycles listed for SARIF or --since alone are not
    // counted.
    if (gate.haveRules)
        outcome.newViolations = Rules::newViolations(violations);
    if (!options.writeBaselineFile.empty())
        // The cycles that only --since listed are in the baseline as cycles already.
        outcome.baselineFailed =
            !writeBaselineFile(options.writeBaselineFile, gate, answers,
                               gate.haveRules || options.format == Format::Sarif ? violations
                                                                                 : std::vector<Rules::Violation>(),
                               root, err);
    return outcome;
}

} // namespace Analyze
