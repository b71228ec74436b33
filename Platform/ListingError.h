#pragma once
// lastListingError: why the calling thread's last enumeration (a
// FindFirstFileA and the FindNextFileA calls on its handle) ended before the
// end of its directory: the system's description of the error when the
// directory could not be opened or its read failed, empty when the directory
// was read to its end, whatever matched. A walk tells with it an empty
// directory from one it could not list. Thread-local; not cleared by
// anything but the next enumeration.

#include <string>

std::string lastListingError();
