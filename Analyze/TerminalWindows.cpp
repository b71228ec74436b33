// Windows: a console is a character device for the C runtime; pipes and
// files are not.
#include "Analyze/Terminal.h"

#include <cstdio>
#include <io.h>

namespace Analyze {

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool standardOutputIsTerminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

} // namespace Analyze
