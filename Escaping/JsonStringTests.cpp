#include "Escaping/JsonString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string json(const std::string& bytes)
{
    std::string out = "prefix ";
    Escaping::appendJsonString(out, bytes);
    return out;
}

TEST(JsonString, EscapesWhatJsonRequiresAndMarksBytesThatAreNotUtf8)
{
    struct Row {
        std::string bytes;
        std::string expected;
    };
    const Row rows[] = {
        {"", "\"\""},
        {"/usr/include/a.h", "\"/usr/include/a.h\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\x.h", "\"C:\\\\dir\\\\x.h\""},
        {"a\tb\nc\rd\be\ff", "\"a\\tb\\nc\\rd\\be\\ff\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        {"/", "\"/\""}, // the solidus may stay as it is
        // Well-formed UTF-8 passes unchanged, up to four bytes a character.
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},
        // Each byte outside a well-formed sequence becomes \udcXX.
        {"caf\xE9.h", "\"caf\\udce9.h\""},                // Latin-1
        {"\x80\xBF", "\"\\udc80\\udcbf\""},               // stray continuation bytes
        {"\xC3", "\"\\udcc3\""},                          // truncated at the end
        {"\xC3(", "\"\\udcc3(\""},                        // truncated by an ASCII byte
        {"\xE2\x82", "\"\\udce2\\udc82\""},               // truncated three-byte sequence
        {"\xC0\xAF", "\"\\udcc0\\udcaf\""},               // overlong "/"
        {"\xE0\x80\xAF", "\"\\udce0\\udc80\\udcaf\""},    // overlong, three bytes
        {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},    // an encoded surrogate
        {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""}, // above U+10FFFF
        {"\xF8\xFF", "\"\\udcf8\\udcff\""},
        // A bad byte does not swallow the good character after it.
        {"\xE2\xC3\xA9", "\"\\udce2\xC3\xA9\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        EXPECT_EQ(json(row.bytes), "prefix " + row.expected);
    }
}

} // namespace
