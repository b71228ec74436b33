// POSIX: a name is a sequence of bytes; the streams take it unchanged.
#include "Platform/StreamPath.h"

std::filesystem::path streamPath(const std::string& name)
{
    return std::filesystem::path(name);
}
