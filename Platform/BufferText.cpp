/*
 * Hands over a whole string or nothing: "abc" fits a buffer of 4 and returns 3, while a buffer of
 * 3 stays untouched and returns 4.
 */
#include "Platform/BufferText.h"

#include <cstring>

DWORD deliverText(const std::string& text, DWORD nBufferLength, LPSTR lpBuffer)
{
    const auto needed = static_cast<DWORD>(text.size() + 1);
    if (lpBuffer == nullptr || needed > nBufferLength)
        return needed;
    std::memcpy(lpBuffer, text.c_str(), needed);
    return needed - 1;
}
