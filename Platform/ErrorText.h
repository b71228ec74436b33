#pragma once
// errorText: the system's description of an error code (an errno value on
// POSIX, a GetLastError value on Windows), as UTF-8 without a trailing
// period or line end: "Permission denied". Any thread.

#include <string>

std::string errorText(unsigned long code);
