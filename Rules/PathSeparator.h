#pragma once
// What this system takes for a folder separator and an absolute path; the
// one place in Rules that differs between POSIX and Windows.

namespace Rules {

bool isPathSeparator(char c);

} // namespace Rules
