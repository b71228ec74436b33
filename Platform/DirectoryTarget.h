#pragma once
// leadsToDirectory: whether `path` names a directory once links are followed
// (on Windows, any reparse point): true for a directory and for a link to
// one, also when the directory itself cannot be listed. For a path that a
// user names on a command line, where every file tool follows a link;
// listings still never follow the links they find. Blocks on the file
// system; any thread.

#include <string>

bool leadsToDirectory(const std::string& path);
