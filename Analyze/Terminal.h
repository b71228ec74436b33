#pragma once
// standardErrorIsTerminal: whether the process's standard error is a
// terminal (a console on Windows), so that progress may be shown there.

namespace Analyze {

bool standardErrorIsTerminal();

} // namespace Analyze
