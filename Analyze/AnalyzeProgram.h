#pragma once
// runAnalyze: orrisgate-analyze below main, for a command line without the
// program's name. The report goes to `out`; usage errors, unreadable files,
// the --timings lines and, when `errIsTerminal`, the progress counter go to
// `err`. Returns the exit status: 0 for a complete run, 1 when a file could
// not be read (every other file is still analysed), 2 for a usage error or a
// ROOT that is not a directory. Builds its own pool of workers and lets them
// go before it returns.

#include <ostream>
#include <string>
#include <vector>

namespace Analyze {

int runAnalyze(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal);

} // namespace Analyze
