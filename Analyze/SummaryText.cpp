/*
 * Builds short phrases for summary lines, with problemsText() using countOf() for its singulars
 * and plurals.
 */
#include "Analyze/SummaryText.h"

#include <cstdio>

namespace Analyze {

std::string countOf(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string problemsText(std::size_t unreadableFiles, std::size_t unlistedFolders)
{
    std::string text;
    if (unreadableFiles != 0)
        text = countOf(unreadableFiles, "file", "files") + " could not be read";
    if (unlistedFolders != 0)
        text += (text.empty() ? "" : ", ") + countOf(unlistedFolders, "folder", "folders") + " could not be listed";
    // The leading space lets a caller append the result directly: 0 files and 1 folder give " (1
    // folder could not be listed)".
    return text.empty() ? text : " (" + text + ")";
}

} // namespace Analyze
