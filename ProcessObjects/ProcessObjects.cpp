// The process-wide objects, all defined in this one translation unit so that
// they are constructed in exactly this order and destroyed in reverse:
// ExitSpacer's line ends come last, and GlobalPool's workers, which write to
// TraceLog, are joined before either Logger goes.
#include <iostream> // first: standard output must outlive ExitSpacer

#include "Logger/Display.h"
#include "Logger/Logger.h"
#include "Threads/ThreadPool.h"

ExitSpacing ExitSpacer;
std::function<void(const std::string&)> majorTitle = [](const std::string& text) { title(text, '='); };
std::function<void(const std::string&)> minorTitle = [](const std::string& text) { title(text, '-'); };
Logger MainLog;
Logger TraceLog;
ThreadPool GlobalPool;
