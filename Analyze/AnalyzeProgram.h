#pragma once
// runAnalyze: orrisgate-analyze below main, for a command line without the
// program's name. The report goes to `out`; usage errors, unreadable files,
// the --timings lines, resource failures and, when `errIsTerminal`, the
// progress counter go to `err`, every name in them escaped as
// Escaping::appendTerminalSafe() says. When `outIsTerminal`, the text report's names
// are escaped the same way.
//
// Returns the exit status: 0 for a complete run, 1 when a file was not read
// (unreadable, not a regular file, too large) or a folder could not be
// listed (everything else is still analysed), 2 for a usage error, a ROOT
// that is not a directory (a link to one is followed) or worker threads that
// cannot be started, 4 when the report is incomplete: a write or the final
// flush of `out` failed (said on `err`, but for a broken pipe) or memory ran
// out; 4 wins over 1. Builds its own pool of workers and lets them go before
// it returns; no exception leaves it.

#include <ostream>
#include <string>
#include <vector>

namespace Analyze {

constexpr int exitComplete = 0;
constexpr int exitUnreadable = 1;
constexpr int exitUsage = 2;
constexpr int exitViolations = 3; // a rule broken by a violation the baseline does not know
constexpr int exitIncomplete = 4;

int runAnalyze(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal,
               bool outIsTerminal = false);

} // namespace Analyze
