/*
 * Parses a slash-separated glob into components and matches names against them. The same
 * backtracking scheme runs at two levels: over whole components, where `**` is the star, and over
 * the characters of one component, where `*` is. Parsing settles the kind of each component
 * beforehand, so matching compares literals directly and runs the character matcher only where
 * there are wildcards.
 */
#include "Rules/PathPattern.h"

#include "Escaping/Utf8.h"

namespace Rules {

std::vector<std::string_view> PathPattern::splitName(std::string_view name)
{
    // There is one part more than there are slashes: "" gives one empty part, and "a/" gives "a"
    // and "". parse relies on this to notice empty components.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

namespace {

// The length of the character at text[i]: a well-formed UTF-8 sequence, or
// one byte.
std::size_t characterLength(std::string_view text, std::size_t i)
{
    const std::size_t n = Escaping::utf8SequenceLength(text, i);
    return n == 0 ? 1 : n;
}

// One component against one pattern component of `*`, `?` and literals:
// the usual greedy match that goes back to the last `*` on a mismatch.
bool matchComponent(std::string_view pattern, std::string_view text)
{
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star takes nothing at first; its place in pattern and text is kept so that a
            // later mismatch can widen it.
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += characterLength(text, t);
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            // Widening goes by whole characters, so that a `?` after the star is not tried in the
            // middle of a UTF-8 sequence. For "*ab" against "aab", `b` fails on the second "a",
            // the star takes the first "a", and "ab" then matches.
            starT += characterLength(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which can match nothing, may be left in the pattern.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

std::optional<PathPattern> PathPattern::parse(std::string_view text, std::string& error)
{
    if (text.empty()) {
        error = "empty pattern";
        return std::nullopt;
    }
    PathPattern pattern;
    pattern.spelling = std::string(text);
    for (const std::string_view part : splitName(text)) {
        if (part.empty()) {
            error = "empty path component in \"" + pattern.spelling + "\"";
            return std::nullopt;
        }
        if (part != "**" && part.find("**") != std::string_view::npos) {
            error = "\"**\" must be a whole path component in \"" + pattern.spelling + "\"";
            return std::nullopt;
        }
        // Consecutive "**" components mean no more than one.
        using Kind = Component::Kind;
        const Kind kind = part == "**"                                         ? Kind::AnyComponents
                          : part.find_first_of("*?") == std::string_view::npos ? Kind::Literal
                                                                               : Kind::Wildcards;
        if (kind == Kind::AnyComponents && !pattern.components.empty() &&
            pattern.components.back().kind == Kind::AnyComponents)
            continue;
        pattern.components.push_back(Component{kind, std::string(part)});
    }
    // Counted byte by byte with slashes included, so a two-byte UTF-8 character adds 2.
    for (const char c : text)
        if (c != '*' && c != '?')
            ++pattern.literals;
    return pattern;
}

bool PathPattern::isBareName() const
{
    return spelling.find_first_of("*?/") == std::string::npos;
}

bool PathPattern::matches(std::string_view name) const
{
    return matchesComponents(splitName(name));
}

bool PathPattern::matchesComponents(const std::vector<std::string_view>& parts) const
{
    using Kind = Component::Kind;
    const auto matchOne = [](const Component& component, std::string_view part) {
        return component.kind == Kind::Literal ? component.text == part : matchComponent(component.text, part);
    };
    // Components against components, `**` the star: greedy, going back to
    // the last `**` on a mismatch.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string::npos, starN = 0;
    while (n < parts.size()) {
        if (p < components.size() && components[p].kind == Kind::AnyComponents) {
            starP = p++;
            starN = n;
        } else if (p < components.size() && matchOne(components[p], parts[n])) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < components.size() && components[p].kind == Kind::AnyComponents)
        ++p;
    return p == components.size();
}

} // namespace Rules
