#pragma once
// The separator that the operating system itself places between the
// components of a path: "/" on POSIX, where a backslash is part of a name,
// and the backslash on Windows.
extern const char pathSeparator[];
