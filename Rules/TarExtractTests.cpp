/*
 * Tests the extractor on archives built in memory, so that each header field and each damaged byte
 * is under the test's control. The helpers compose blocks: a header with a valid checksum, content
 * padded to 512 bytes, and pax records that count their own length. One test unpacks a mixed
 * archive in pieces of several sizes, one feeds archives that must be refused and looks for files
 * outside the target, and one checks names alone.
 */
#include "Rules/TarExtract.h"

#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// One ustar header block for `name` of `type` with `size` bytes of content.
std::string header(const std::string& name, char type, std::size_t size, const std::string& prefix = "")
{
    // The block starts as NULs, so the fields left unset are empty and the shorter ones end in a
    // NUL.
    std::string block(512, '\0');
    block.replace(0, name.size(), name);
    block.replace(100, 7, "0000644");
    char number[16];
    // Eleven octal digits leave the twelfth byte of the size field as its NUL: 13 becomes
    // "00000000015".
    std::snprintf(number, sizeof number, "%011zo", size);
    block.replace(124, 11, number);
    block.replace(136, 11, "00000000000");
    block[156] = type;
    block.replace(257, 6, std::string("ustar\0", 6));
    block.replace(263, 2, "00");
    block.replace(345, prefix.size(), prefix);
    unsigned sum = 0;
    // The checksum field must hold blanks while the bytes are summed. Afterwards six digits and a
    // NUL replace seven of them, and the last blank stays.
    block.replace(148, 8, "        ");
    for (unsigned char c : block)
        sum += c;
    std::snprintf(number, sizeof number, "%06o", sum);
    block.replace(148, 7, std::string(number, 6) + '\0');
    return block;
}

std::string padded(const std::string& content)
{
    return content + std::string((512 - content.size() % 512) % 512, '\0');
}

std::string member(const std::string& name, const std::string& content, char type = '0')
{
    return header(name, type, content.size()) + padded(content);
}

std::string paxRecord(const std::string& key, const std::string& value)
{
    const std::string body = " " + key + "=" + value + "\n";
    // The length includes its own digits, so it is raised until it agrees. For path=../p.h the
    // body has 13 bytes: 14 fails, as 2 + 13 is 15, and 15 holds.
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length)
        ++length;
    return std::to_string(length) + body;
}

const std::string endBlocks(1024, '\0');

TEST(TarExtract, UnpacksFilesAndFoldersWhateverThePiecesItArrivesIn)
{
    const std::string longName = std::string(120, 'n') + ".h";
    // The 52 is the size of the comment record: 50 bytes of body and 2 digits. The long name has
    // 122 characters, more than the 100-byte name field holds, so it comes from a pax path that
    // overrides "deep/short".
    const std::string archive = header("pax_global_header", 'g', 52) + padded(paxRecord("comment", std::string(40, 'a'))) +
                                member("src/", "", '5') + member("src/a.h", "struct A {};\n") +
                                header("link", '2', 0) + member("empty.h", "") +
                                header("x", 'x', paxRecord("path", "deep/" + longName).size()) +
                                padded(paxRecord("path", "deep/" + longName)) + member("deep/short", "long\n") +
                                header("b.h", '0', 2, "inc") + padded("B\n") + endBlocks + std::string(512 * 7, '\0');
    // One byte at a time splits every field, 511 cuts just short of a block, and 700 runs across
    // block boundaries.
    for (const std::size_t piece : {archive.size(), std::size_t(1), std::size_t(511), std::size_t(700)}) {
        SCOPED_TRACE(piece);
        TestFolder folder;
        Rules::TarExtractor extractor(folder.path());
        for (std::size_t at = 0; at < archive.size(); at += piece)
            ASSERT_TRUE(extractor.feed(archive.data() + at, std::min(piece, archive.size() - at))) << extractor.error();
        EXPECT_TRUE(extractor.finish()) << extractor.error();
        EXPECT_EQ(folder.read("src/a.h"), "struct A {};\n");
        EXPECT_EQ(folder.read("deep/" + longName), "long\n");
        EXPECT_EQ(folder.read("inc/b.h"), "B\n");
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / "empty.h"));
        // symlink_status() does not follow links, so a link without a target would be noticed too.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "link")));
        EXPECT_FALSE(std::filesystem::exists(folder / "deep/short"));
        // src/a.h, empty.h, the long name and inc/b.h; folders, links and pax headers do not
        // count.
        EXPECT_EQ(extractor.filesWritten(), 4u);
    }
}

TEST(TarExtract, RefusesNamesThatLeaveTheFolderAndMembersItDoesNotMake)
{
    struct Row {
        std::string archive;
        std::string error;
    };
    // The last row keeps 600 bytes: the header, the 10 bytes of content and 78 of the 502 bytes of
    // padding, so only finish() can refuse it.
    const Row rows[] = {
        {member("../escape.h", "x"), "refused the member \"../escape.h\""},
        {member("a/../../escape.h", "x"), "refused the member"},
        {member("ABSOLUTE", "x"), "refused the member"},
        {member("a//b.h", "x"), "refused the member"},
        {member("../up/", "", '5'), "refused the member"},
        {header("x", 'x', paxRecord("path", "../p.h").size()) + padded(paxRecord("path", "../p.h")) +
             member("p.h", "x"),
         "refused the member \"../p.h\""},
        {member("fifo", "", '6'), "type '6'"},
        {member("a.h", "x").replace(148, 1, "7"), "checksum"},
        {member("a.h", "0123456789").substr(0, 600), "ends inside a member"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        TestFolder outer;
        outer.makeDirectory("in");
        // The target is one level below the test's folder, so a member that climbs out lands where
        // the listing at the end finds it.
        Rules::TarExtractor extractor(outer / "in");
        // An absolute name that would land beside "in" when it were followed.
        const std::string archive =
            row.archive.rfind("ABSOLUTE", 0) == 0 ? member(outer / "escape.h", "x") : row.archive;
        const bool fed = extractor.feed(archive.data(), archive.size());
        EXPECT_FALSE(fed && extractor.finish());
        EXPECT_NE(extractor.error().find(row.error), std::string::npos) << extractor.error();
        // The refusal must come before the data is looked at: the size of 1 claims more than the
        // empty string's text.
        EXPECT_FALSE(extractor.feed("", 1));
        std::size_t outside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(outer.path()))
            outside += entry.path().filename() != "in";
        EXPECT_EQ(outside, 0u);
    }
}

TEST(TarExtract, SafeMemberNames)
{
    // Dots inside a component ("a..b") are allowed; only a component that is exactly "." or ".."
    // is refused.
    const std::pair<const char*, bool> rows[] = {
        {"a.h", true},  {"src/a.h", true}, {"src/", true},   {"a..b/c", true}, {"", false},
        {"/a", false},  {"..", false},     {"a/..", false},  {"./a", false},   {"a//b", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Rules::safeMemberName(row.first), row.second);
    }
}

} // namespace
