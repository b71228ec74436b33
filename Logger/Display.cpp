/*
 * Builds texts from numbers, cuts a text into words and writes to standard output. Each number
 * conversion uses a stream of its own, so the hexadecimal and upper-case flags end with the call.
 */
#include "Logger/Display.h"

#include "Logger/Logger.h"

#include <iostream>

std::string toDecimalString(std::uint32_t value)
{
    std::ostringstream out;
    out << std::dec << value;
    return out.str();
}

std::string toHexString(std::uint32_t value)
{
    std::ostringstream out;
    out << std::uppercase << std::hex << value;
    return " (0x" + out.str() + ")";
}

namespace {
bool isSeparator(unsigned char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> accum;
    std::string temp;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isSeparator(c)) {
            if (!temp.empty()) {
                accum.push_back(temp);
                temp.clear();
            }
        } else if (c != '\0') {
            // A null character neither enters a word nor ends one: x, null, y gives the single
            // word "xy".
            temp += ch;
        }
    }
    // The last word may have no separator after it to push it.
    if (!temp.empty())
        accum.push_back(temp);
    return accum;
}

void title(const std::string& text)
{
    title(text, '-');
}

void putLine()
{
    std::cout << "\n";
}
