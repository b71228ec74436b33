// POSIX: the status of the path's last component, links followed, found
// through its parent's descriptor when the path is too long to name at once.
#include "Platform/DirectoryTarget.h"

#include "Platform/DirectoryChainPosix.h"

#include <sys/stat.h>

bool leadsToDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    const DirectoryChain::Location where = DirectoryChain::locate(path);
    struct stat status;
    return where.directory.valid() && fstatat(where.directory.get(), where.name.c_str(), &status, 0) == 0 &&
           S_ISDIR(status.st_mode);
}
