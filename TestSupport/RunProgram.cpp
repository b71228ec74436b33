#include "TestSupport/RunProgram.h"

std::string asReceived(const std::string& text)
{
    std::string bytes;
    for (char c : text)
        bytes += c == '\n' ? std::string(programLineEnd) : std::string(1, c);
    return bytes;
}
