// POSIX: the C library's text for an errno value.
#include "Platform/ErrorText.h"

#include <system_error>

std::string errorText(unsigned long code)
{
    return std::generic_category().message(static_cast<int>(code));
}
