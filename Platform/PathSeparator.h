#pragma once
// The separator that the operating system itself places between the
// components of a path: "/" on POSIX, where a backslash is part of a name,
// and the backslash on Windows, where "/" separates too.

#include <string>

extern const char pathSeparator[];

// True for a character that separates path components here.
bool isPathSeparator(char c);

// `name` inside `directory`, joined with pathSeparator; with no second
// separator when `directory` already ends with one, as a root does ("/",
// "C:\").
std::string inDirectory(const std::string& directory, const std::string& name);

// `file` relative to the folder `root` (a full path), or `file` itself when
// it lies outside `root`; separators written as "/", so that the name is the
// same on every system (what the reports, rules and baselines compare).
std::string relativeName(const std::string& file, const std::string& root);

// True when `path` is absolute here: "/x" on POSIX; "C:\x", "\\server\x"
// or "\x" (the current drive's root) on Windows.
bool isAbsolutePath(const std::string& path);
