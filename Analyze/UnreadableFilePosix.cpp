// POSIX: a symbolic link whose target does not exist.
#include "Analyze/UnreadableFile.h"

#include <unistd.h>

UnreadableFile::UnreadableFile(const std::string& path)
{
    // A failure shows in the test, as a file that is read after all.
    const int made = symlink((path + ".missing-target").c_str(), path.c_str());
    (void)made;
}

UnreadableFile::~UnreadableFile() = default;
