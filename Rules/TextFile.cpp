/*
 * Reads a whole regular file of at most 1 GiB into a string, turning each other outcome into a
 * reason; text is left alone on failure, and reason on success.
 */
#include "Rules/TextFile.h"

#include "Platform/RegularFile.h"

namespace Rules {

bool readTextFile(const std::string& path, std::string& text, std::string& reason)
{
    FileContents contents;
    const ReadResult result = readRegularFile(path, std::uint64_t(1) << 30, contents);
    switch (result.outcome) {
    case ReadOutcome::Read:
        text.assign(contents.text());
        return true;
    case ReadOutcome::NotRegular: reason = "not a regular file"; break;
    case ReadOutcome::TooLarge: reason = "too large (over 1 GiB)"; break;
    case ReadOutcome::Failed: reason = "cannot read: " + result.reason; break;
    }
    return false;
}

} // namespace Rules
