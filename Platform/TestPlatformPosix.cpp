// Test support, POSIX: no Wine here.
#include "Platform/TestPlatform.h"

bool runningUnderWine()
{
    return false;
}

std::string linuxPathOf(const std::string&)
{
    return {};
}

bool setSystemAttributes(const std::string&, std::uint32_t)
{
    return false;
}
