// POSIX: a terminal is what isatty(3) says it is.
#include "Analyze/Terminal.h"

#include <unistd.h>

namespace Analyze {

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

} // namespace Analyze
