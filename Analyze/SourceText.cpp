/*
 * Reads a source file under the analysis's size limit and turns an outcome other than success into
 * one line of text, with sizes shown in binary units.
 */
#include "Analyze/SourceText.h"

#include <cstdio>

namespace Analyze {

ReadResult readSource(const std::string& path, FileContents& contents)
{
    return readRegularFile(path, sourceSizeLimit, contents);
}

namespace {

// "4.0 GiB", "812.5 MiB": one decimal, in the largest unit that fits.
std::string sizeText(std::uint64_t size)
{
    const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = double(size);
    std::size_t unit = 0;
    // 4294967296 is divided three times and gives "4.0 GiB", while 1023 stays "1023 bytes" without
    // a decimal. The second condition stops at EiB, the last of the units.
    while (value >= 1024 && unit + 1 < sizeof units / sizeof *units) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

} // namespace

std::string problemMessage(const std::string& path, const ReadResult& result)
{
    switch (result.outcome) {
    case ReadOutcome::Read:
        break;
    case ReadOutcome::NotRegular:
        return path + ": not a regular file";
    case ReadOutcome::TooLarge:
        return path + ": too large to analyse (" + sizeText(result.size) + "; the limit is 4 GiB - 1 byte)";
    case ReadOutcome::Failed:
        return "cannot read " + path + ": " + result.reason;
    }
    return {};
}

} // namespace Analyze
