#pragma once
// PathPattern: a glob over "/"-separated relative names, such as the node
// names of the dependency graph ("core/Engine.h", "ui", ".").
//
//   *   any run of characters within one component (none included)
//   **  any number of whole components, none included: "core/**" matches
//       "core" and "core/a/b.h"; "**/test" matches "test" and "x/y/test"
//   ?   exactly one character (one UTF-8 sequence, or one byte that is not
//       part of one) within a component
//
// Every other character stands for itself; "/" only ever separates
// components. The pattern must match the whole name. `**` must be a whole
// component ("a**b" and "**x" are refused), and neither the pattern nor any
// of its components may be empty ("a//b", "/a", "a/" are refused).
//
// A parsed pattern is immutable; matches() may be called from any thread.
// Matching costs at most (components of the name) x (components of the
// pattern) component matches, each linear-times-stars in its length; a
// name matched against many patterns is best split once (splitName) and
// matched as components.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Rules {

class PathPattern {
public:
    // The pattern, or an empty optional with `error` saying what is wrong
    // ("empty pattern", "\"**\" must be a whole path component in \"a**b\"").
    static std::optional<PathPattern> parse(std::string_view text, std::string& error);

    bool matches(std::string_view name) const;
    // The same for a name already split at its "/" (splitName's result).
    bool matchesComponents(const std::vector<std::string_view>& name) const;
    // `name`'s components, views into `name`.
    static std::vector<std::string_view> splitName(std::string_view name);

    // The pattern as written.
    const std::string& text() const { return spelling; }
    // The number of characters of the pattern that are not wildcards
    // ("core/**" has 5): how specific it is, for the precedence of rules.
    std::size_t literalCharacters() const { return literals; }
    // True when the pattern holds neither a wildcard nor a "/".
    bool isBareName() const;

private:
    PathPattern() = default;
    std::string spelling;
    // One component of the pattern: "**", a literal (compared as it is), or
    // one with "*" or "?".
    struct Component {
        enum class Kind { AnyComponents, Literal, Wildcards };
        Kind kind;
        std::string text;
    };
    std::vector<Component> components;
    std::size_t literals = 0;
};

} // namespace Rules
