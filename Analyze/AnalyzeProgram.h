#pragma once
// runAnalyze: orrisgate-analyze below main, for a command line without the
// program's name. The report goes to `out`; usage errors, unreadable files,
// the --timings lines and, when `errIsTerminal`, the progress counter go to
// `err`. Returns the exit status: 0 for a complete run, 1 when a file was not
// read (unreadable, not a regular file, too large) or a folder could not be
// listed (everything else is still analysed), 2 for a usage error or a ROOT
// that is not a directory (a link to one is followed). Builds its own pool of workers and lets them
// go before it returns.

#include <ostream>
#include <string>
#include <vector>

namespace Analyze {

int runAnalyze(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal);

} // namespace Analyze
