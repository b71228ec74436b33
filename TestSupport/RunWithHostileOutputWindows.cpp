// Windows: a full device, a closed descriptor 1, SIGPIPE and an address-space
// limit have no counterpart that a child can be started with.
#include "TestSupport/RunWithHostileOutput.h"

HostileRunResult runWithHostileOutput(const std::string&, const HostileRun&)
{
    HostileRunResult result;
    result.notRunWhy = "a full device, a closed standard output, SIGPIPE and address-space limits are POSIX's";
    return result;
}
