/*
 * Checks the conversions, the word splitter and the console helpers against exact expected texts.
 * The last test captures the process's standard output, because those helpers take no stream to
 * write to.
 */
#include "Logger/Display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

TEST(Display, ConversionsToText)
{
    EXPECT_EQ(toString(0u), "0");
    EXPECT_EQ(toString(std::numeric_limits<std::uint32_t>::max()), "4294967295");
    EXPECT_EQ(toDecimalString(0), "0");
    EXPECT_EQ(toDecimalString(1234567u), "1234567");
    EXPECT_EQ(toHexString(0), " (0x0)");
    EXPECT_EQ(toHexString(255), " (0xFF)");
    EXPECT_EQ(toHexString(0xDEADBEEF), " (0xDEADBEEF)");
    // No formatting flag leaks from one conversion into the next.
    EXPECT_EQ(toDecimalString(255), "255");
}

TEST(Display, ToStringOfAThreadIdentityIsItsStreamInsertion)
{
    const auto id = std::this_thread::get_id();
    std::ostringstream expected;
    expected << id;
    EXPECT_EQ(toString(id), expected.str());
    EXPECT_FALSE(toString(id).empty());
}

TEST(Display, Split)
{
    struct Row {
        std::string text;
        std::vector<std::string> words;
    };
    // The row with a null character passes its length, 5, since a std::string built from the bare
    // literal would end at the null. The \xE9 bytes, negative where char is signed, must stay
    // inside their words.
    const Row rows[] = {
        {"", {}},
        {" , ,, \t", {}},
        {"one", {"one"}},
        {"one, two", {"one", "two"}},
        {"  lead\ttrail \r\v\f", {"lead", "trail"}},
        {"a\nb", {"a\nb"}},
        {"a \n b", {"a", "\n", "b"}},
        {std::string("x\0y z", 5), {"xy", "z"}},
        {"\xE9t\xE9,caf\xE9", {"\xE9t\xE9", "caf\xE9"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(split(row.text), row.words);
    }
}

TEST(Display, ConsoleHelpersWriteToStandardOutput)
{
    testing::internal::CaptureStdout();
    title("abc");
    majorTitle("abc");
    minorTitle("xy");
    putLine();
    // Titles start with a line end but do not finish with one, so the last "\n" is putLine's.
    // "abc" gets 3 + 2 = 5 underline characters.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n  abc\n -----\n  abc\n =====\n  xy\n ----\n");
}
