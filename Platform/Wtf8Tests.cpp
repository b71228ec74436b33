/*
 * Checks the conversions with tables of byte strings and their expected 16-bit units. The first
 * test runs valid names in both directions, lone surrogates included; the second feeds malformed
 * bytes and checks the decoding direction. Each row carries a label that is printed when it fails.
 */
#include "Platform/Wtf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Wtf8, ConvertsEveryNameBothWays)
{
    struct Row {
        const char* what;
        std::string bytes;
        std::u16string units;
    };
    const Row rows[] = {
        {"ASCII", "a.h", u"a.h"},
        {"Greek, two bytes", "\xCE\xA9mega.h", u"\u03A9mega.h"},
        {"Japanese, three bytes", "\xE6\x97\xA5\xE6\x9C\xAC.h", u"\u65E5\u672C.h"},
        {"emoji, a surrogate pair", "\xF0\x9F\x98\x80.cpp", u"\xD83D\xDE00.cpp"},
        {"lone lead surrogate", "x\xED\xA0\x80y", u"x\xD800y"},
        {"lone trail surrogate at the end", "x\xED\xBF\xBF", u"x\xDFFF"},
        {"trail before lead is no pair", "\xED\xB0\x80\xED\xA0\x80", u"\xDC00\xD800"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"empty", "", u""},
    };
    for (const Row& row : rows) {
        // EXPECT_EQ does not stop the test, so the label is needed to tell which row a failure
        // belongs to.
        SCOPED_TRACE(row.what);
        EXPECT_EQ(wtf8ToUtf16(row.bytes), row.units);
        EXPECT_EQ(utf16ToWtf8(row.units), row.bytes);
    }
}

// Goes one way only: once bytes have become U+FFFD, their original values are lost.
TEST(Wtf8, BytesThatAreNoSequenceBecomeOneReplacementEach)
{
    struct Row {
        const char* what;
        std::string bytes;
        std::u16string units;
    };
    // The sequence cut short at the end gives two replacements because decoding restarts at 97,
    // itself a stray continuation byte. The literal "\xE6" "a" is split since a hex escape would
    // swallow the a.
    const Row rows[] = {
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"overlong encoding of '/'", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"sequence cut short at the end", "a\xE6\x97", u"a\uFFFD\uFFFD"},
        {"sequence cut short by ASCII", "\xE6" "a", u"\uFFFDa"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"Latin-1 byte", "caf\xE9", u"caf\uFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(wtf8ToUtf16(row.bytes), row.units);
    }
}
