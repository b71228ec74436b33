/*
 * Turns the --exclude globs into patterns once, then tests each file's path relative to the root
 * against them until one matches. Parsing stops at the first bad glob and returns no object, so a
 * run never goes on with part of its exclusions.
 */
#include "Analyze/ExcludedPaths.h"

#include "Analyze/DependencyReport.h"
#include "Platform/PathSeparator.h"

namespace Analyze {

std::optional<ExcludedPaths> ExcludedPaths::parse(const std::string& root, const std::vector<std::string>& globs,
                                                  std::string& error)
{
    ExcludedPaths result;
    result.root = root;
    for (const std::string& glob : globs) {
        std::string why;
        std::optional<Rules::PathPattern> pattern = Rules::PathPattern::parse(glob, why);
        if (!pattern) {
            error = "bad --exclude pattern \"" + glob + "\": " + why;
            return std::nullopt;
        }
        result.patterns.push_back(std::move(*pattern));
    }
    return result;
}

bool ExcludedPaths::excluded(const std::string& file) const
{
    if (patterns.empty())
        return false;
    // relativeName() returning its input unchanged is the sign that the file is not below the
    // root.
    const std::string name = relativeName(file, root);
    if (name == file)
        return false; // outside the root
    for (const Rules::PathPattern& pattern : patterns)
        if (pattern.matches(name))
            return true;
    return false;
}

} // namespace Analyze
