#pragma once
// Conversion and console display helpers.
//
// toString, toDecimalString, toHexString and split only return text and may run
// on any thread. title, majorTitle, minorTitle and putLine write straight to
// standard output with no lock and not through a Logger.

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Any streamable value as a fresh string stream with default formatting
// writes it: counts in decimal, a std::thread::id as the library inserts it.
template <typename T>
std::string toString(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Decimal digits, no sign, fill or grouping.
std::string toDecimalString(std::uint32_t value);
// " (0x" upper-case hexadecimal digits ")": 255 gives " (0xFF)".
std::string toHexString(std::uint32_t value);

// Words separated by commas and white space other than the line end (which
// stays part of a word); null characters are skipped; no empty words.
std::vector<std::string> split(const std::string& text);

// The console title of text with '-' as the underline.
void title(const std::string& text);
// The console title with '=' and with '-'; process-wide stored callables.
extern std::function<void(const std::string&)> majorTitle;
extern std::function<void(const std::string&)> minorTitle;
// Writes one line end to standard output.
void putLine();
