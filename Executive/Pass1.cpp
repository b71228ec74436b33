#include "Executive/Executive.h"

#include "Logger/Logger.h"
#include "TypeAnalysis/TypeAnalyzer.h"

void Executive::pass1()
{
    MainLog.write("\n  Pass #1 starting");
    std::string msg = "\n  numFilesProcessed will be displayed as zero until FileMgr";
    msg += "\n  notifies TableMerge of the number of files processed\n";
    MainLog.write(msg);

    TypeAnalyzer exec(path);
    for (std::string pattern : patterns)
        exec.addPattern(pattern);
    exec.start();
    exec.wait();
    MainLog.write("\n  Pass #1 - Type Analysis complete\n");
    // The stop item goes behind every item of the pass, so the workers run
    // those first; the TypeAnalyzer's destruction then waits for them.
    exec.stop();
    MainLog.stop();
    TraceLog.stop();
}
