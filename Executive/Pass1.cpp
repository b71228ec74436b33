#include "Executive/Executive.h"

#include "Logger/Logger.h"

void Executive::pass1()
{
    // The pass itself comes with the file finder; until then a run ends after
    // the echo, with the workers and the logger released as at the end of a pass.
    MainLog.stop();
    TraceLog.stop();
}
