#include "Executive/Executive.h"
#include "Logger/Logger.h"

#include <iostream>

int main(int argc, char** argv)
{
    title("Testing Orrisgate", '-');
    MainLog.attach(&std::cout);
    MainLog.start();
    TraceLog.attach(&std::cout);

    Executive exec;
    if (!exec.processCommandLine(argc, argv)) {
        // No pass runs; MainLog's destruction stops it, and GlobalPool's
        // destruction releases the waiting workers.
        return 1;
    }
    exec.pass1();
    return 0;
}
