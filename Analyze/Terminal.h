#pragma once
// Whether the process's standard error (where progress may be shown) or its
// standard output (where the text report's names are then escaped) is a
// terminal (a console on Windows).

namespace Analyze {

bool standardErrorIsTerminal();
bool standardOutputIsTerminal();

} // namespace Analyze
