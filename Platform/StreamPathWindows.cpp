// Windows: the streams open the wide form that the file API itself uses.
#include "Platform/StreamPath.h"

#include "Platform/CallsWindows.h"

std::filesystem::path streamPath(const std::string& name)
{
    return name.empty() ? std::filesystem::path() : std::filesystem::path(WindowsCalls::systemPath(name));
}
