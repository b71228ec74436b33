#pragma once
// The name under which the standard file streams open a file of the library:
// on POSIX the name itself, byte for byte; on Windows its wide, absolute,
// prefixed form, so that UTF-8 names open as such and no length limit
// applies.

#include <filesystem>
#include <string>

std::filesystem::path streamPath(const std::string& name);
