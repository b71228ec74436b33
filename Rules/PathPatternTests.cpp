/*
 * Checks glob patterns through the public interface: one table of pattern and name pairs, one of
 * refused patterns with their messages, and a few single checks of the literal count and the
 * bare-name test. Both tables set a trace for the row at hand, so a failure tells which row it
 * came from.
 */
#include "Rules/PathPattern.h"

#include <gtest/gtest.h>

namespace {

using Rules::PathPattern;

TEST(PathPattern, MatchesWholeNamesComponentByComponent)
{
    struct Row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Names are not held to the rules for patterns, so an empty name is valid input: it splits
    // into one empty component, which `*` matches. "/.h" splits into an empty component and ".h",
    // and `?` fails on the empty one because it needs a character.
    const Row rows[] = {
        {"core", "core", true},
        {"core", "core/a.h", false},
        {"core", "xcore", false},
        {"core/**", "core", true}, // ** may stand for no component at all
        {"core/**", "core/a.h", true},
        {"core/**", "core/x/y/a.h", true},
        {"core/**", "corex/a.h", false},
        {"**", "a/b/c", true},
        {"**", ".", true},
        {"**/test", "test", true},
        {"**/test", "a/b/test", true},
        {"**/test", "a/b/test2", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/x/y/c", false},
        {"a/**/b/**/c", "a/b/x/b/y/c", true}, // needs going back past the first "b"
        {"a/**/**/b", "a/b", true},
        {"*.h", "a.h", true},
        {"*.h", "dir/a.h", false}, // * never crosses a "/"
        {"*/*.h", "dir/a.h", true},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        {"*a*", "bab", true},
        {"?.h", "a.h", true},
        {"?.h", "ab.h", false},
        {"?.h", "/.h", false},
        {"?.h", "\xc3\xa9.h", true},    // one character, two bytes
        {"??.h", "\xc3\xa9.h", false},
        {"?.h", "\xe9.h", true},        // a byte that is not UTF-8 counts as one character
        {"ui/[ab].h", "ui/[ab].h", true}, // brackets are plain characters
        {"ui/[ab].h", "ui/a.h", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.name);
        std::string error;
        const auto pattern = PathPattern::parse(row.pattern, error);
        // Stops the test if the pattern was refused, since the next check dereferences the
        // optional.
        ASSERT_TRUE(pattern) << error;
        EXPECT_EQ(pattern->matches(row.name), row.matches);
    }
}

TEST(PathPattern, RefusesMalformedPatternsWithTheReason)
{
    // Messages are compared in full, quoted spelling included. The empty text has a message of its
    // own because parse tests for it before splitting; the split would otherwise report an empty
    // component.
    const std::pair<const char*, const char*> rows[] = {
        {"", "empty pattern"},
        {"a**b", "\"**\" must be a whole path component in \"a**b\""},
        {"core/**x", "\"**\" must be a whole path component in \"core/**x\""},
        {"***", "\"**\" must be a whole path component in \"***\""},
        {"a//b", "empty path component in \"a//b\""},
        {"/a", "empty path component in \"/a\""},
        {"a/", "empty path component in \"a/\""},
    };
    for (const auto& [text, message] : rows) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(PathPattern::parse(text, error));
        EXPECT_EQ(error, message);
    }
}

TEST(PathPattern, CountsLiteralCharactersAndKnowsBareNames)
{
    std::string error;
    EXPECT_EQ(PathPattern::parse("core/**", error)->literalCharacters(), 5u);
    // Ten characters less the two wildcards `?` and `*` leave 8; the slash and the dot both count.
    EXPECT_EQ(PathPattern::parse("core/?a*.h", error)->literalCharacters(), 8u);
    EXPECT_TRUE(PathPattern::parse("core", error)->isBareName());
    EXPECT_FALSE(PathPattern::parse("core/a", error)->isBareName());
    EXPECT_FALSE(PathPattern::parse("co?e", error)->isBareName());
}

} // namespace
