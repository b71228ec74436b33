#pragma once
// reportWritten: the last step of writing a report to `out`: flushes it and
// tells whether every byte of it was written. When not, it says why on `err`
// ("orrisgate-analyze: cannot write the report: No space left on device",
// the cause taken from an OutputFile, or "the output stream failed" for
// another stream), except when the cause is a broken pipe: a reader that
// went away did so on purpose, and the program ends quietly.

#include <ostream>

namespace Analyze {

bool reportWritten(std::ostream& out, std::ostream& err);

// The same for closing an OutputFile after the report: false, and the cause
// on `err`, when the close (or the flush before it) failed.
class OutputFile;
bool reportClosed(OutputFile& out, std::ostream& err);

} // namespace Analyze
