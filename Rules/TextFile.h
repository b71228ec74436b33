#pragma once
// readTextFile: the whole of a rules file or a baseline, or why it could not
// be had ("cannot read: No such file or directory", "not a regular file",
// "too large"). Files over 1 GiB are refused before anything is read.

#include <string>

namespace Rules {

bool readTextFile(const std::string& path, std::string& text, std::string& reason);

} // namespace Rules
