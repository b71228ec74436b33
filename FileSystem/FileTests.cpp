/*
 * Opens real files in a TestFolder through File and checks the data that passes, the state that
 * isGood reports and the exact messages of the exceptions. A File is built from a path, opened
 * with a direction and a mode, and then used by line or by block. Reading past the end clears
 * isGood, and a further read throws instead of returning more data. Block carries the bytes of
 * binary files, and its tests cover bounds checks, equality and iteration. Misuse is checked
 * through thrownBy, which turns an exception into a string to compare.
 */
#include "FileSystem/File.h"

#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

using FileSystem::Block;
using FileSystem::File;

namespace {

// The message of the runtime_error that `action` throws, or "" when none.
std::string thrownBy(const std::function<void()>& action)
{
    // Only runtime_error and types derived from it are caught. Any other exception passes through
    // and fails the calling test.
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(File, MisuseThrowsTheFixedMessages)
{
    TestFolder folder;
    folder.write("in.txt", "line\n");
    const std::string path = folder / "in.txt";
    const Block block(3);
    // `open` brings a new File into the state under test, `use` makes the one call that should
    // throw, and `message` is compared in full.
    struct Row {
        const char* what;
        std::function<void(File&)> open;
        std::function<void(File&)> use;
        const char* message;
    };
    const auto textIn = [](File& f) { f.open(File::input, File::text); };
    const auto binaryIn = [](File& f) { f.open(File::input, File::binary); };
    const auto textOut = [](File& f) { f.open(File::output, File::text); };
    const auto binaryOut = [](File& f) { f.open(File::output, File::binary); };
    const auto never = [](File&) {};
    const auto getLine = [](File& f) { f.getLine(); };
    const auto getBlock = [](File& f) { f.getBlock(1); };
    const auto putLine = [](File& f) { f.putLine("x", true); };
    // This lambda captures by reference, so `block` must outlive the rows, which keep the lambda
    // inside a std::function.
    const auto putBlock = [&](File& f) { f.putBlock(block); };
    const Row rows[]{
        {"getLine, never opened", never, getLine, "input stream not open"},
        {"getBlock, never opened", never, getBlock, "input stream not open"},
        {"putLine, never opened", never, putLine, "output stream not open"},
        {"putBlock, never opened", never, putBlock, "output stream not open"},
        {"getLine on binary input", binaryIn, getLine, "getting text line from binary file"},
        {"getBlock on text input", textIn, getBlock, "reading binary from text file"},
        {"putLine on text input", textIn, putLine, "output stream not open"},
        {"putBlock on binary input", binaryIn, putBlock, "output stream not open"},
        {"getLine on text output", textOut, getLine, "input stream not open"},
        {"putLine on binary output", binaryOut, putLine, "writing text line to binary file"},
        {"putBlock on text output", textOut, putBlock, "writing binary to text file"},
        // Both streams exist once both directions were opened; the last open decides.
        {"getLine after output", [&](File& f) { textIn(f); textOut(f); }, getLine, "reading output file"},
        {"getBlock after output", [&](File& f) { binaryIn(f); binaryOut(f); }, getBlock, "reading output file"},
        {"putLine after input", [&](File& f) { textOut(f); textIn(f); }, putLine, "writing input file"},
        {"putBlock after input", [&](File& f) { binaryOut(f); binaryIn(f); }, putBlock, "writing input file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows that open for output empty this file, so it is written again for each row. The new
        // File below likewise starts with no streams left from the row before.
        folder.write("in.txt", "line\n");
        File file(path);
        row.open(file);
        EXPECT_EQ(thrownBy([&] { row.use(file); }), row.message);
    }
    // Three bytes have the indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(thrownBy([] { Block(3)[3]; }), "index out of range in Block");
}

TEST(File, TextLinesUpToTheEndOfTheFile)
{
    TestFolder folder;
    const std::string longLine(10000, 'L');
    for (const bool lastNewline : {true, false}) {
        SCOPED_TRACE(lastNewline ? "last line ends with a newline" : "last line without newline");
        // Lines of 254, 255, 0 and 10000 characters follow one another; each must come back whole
        // from a single getLine, without its newline.
        folder.write("t.txt", std::string(254, 'a') + "\n" + std::string(255, 'b') + "\n\n" + longLine +
                                  (lastNewline ? "\n" : ""));
        File file(folder / "t.txt");
        ASSERT_TRUE(file.open(File::input, File::text));
        EXPECT_EQ(file.getLine(), std::string(254, 'a'));
        EXPECT_EQ(file.getLine(), std::string(255, 'b'));
        EXPECT_EQ(file.getLine(), "");
        EXPECT_TRUE(file.isGood());
        EXPECT_EQ(file.getLine(), longLine);
        // When a newline ends the file, reading the long line stops at that newline and the end is
        // not noticed yet. It takes one more getLine, which returns "", to clear isGood. Without
        // that newline the long line itself runs into the end. A loop on isGood therefore sees an
        // extra empty line in the first case.
        if (lastNewline) {
            EXPECT_TRUE(file.isGood());
            EXPECT_EQ(file.getLine(), "");
        }
        EXPECT_FALSE(file.isGood());
        // Once the end has been met, a further read is misuse and throws, and the throw does not
        // make the file good again.
        EXPECT_EQ(thrownBy([&] { file.getLine(); }), "input stream not open");
        EXPECT_FALSE(file.isGood());
    }
}

TEST(File, LinesWrittenAreOnDiskAtOnce)
{
    TestFolder folder;
    File file(folder / "out.txt");
    ASSERT_TRUE(file.open(File::output, File::text));
    // Text mode writes the platform's line end.
    const std::string lineEnd = onWindows ? "\r\n" : "\n";
    file.putLine("first", true);
    file.putLine("no end", false);
    // The file is read back while `file` is still open, so putLine must have flushed its text by
    // the time it returns.
    EXPECT_EQ(folder.read("out.txt"), "first" + lineEnd + "no end");
    file.putLine(std::string(300, 'z'), true);
    // The z's follow "no end" directly, because passing false to putLine adds no line end.
    EXPECT_EQ(folder.read("out.txt"), "first" + lineEnd + "no end" + std::string(300, 'z') + lineEnd);
    EXPECT_TRUE(file.isGood());
}

TEST(File, BlocksRoundTripAndEndShort)
{
    TestFolder folder;
    Block written;
    for (int i = 0; i < 25; ++i)
        written.push_back(static_cast<char>(i * 11)); // includes 0x00, 0x0A and 0x0D
    {
        // The inner scope and the explicit close ensure that the writer is finished before the
        // size is checked and the file is opened again.
        File out(folder / "b.bin");
        ASSERT_TRUE(out.open(File::output, File::binary));
        out.putBlock(written);
        out.close();
    }
    // 25 bytes in the block give 25 bytes on disk, so binary mode adds and converts nothing.
    EXPECT_EQ(std::filesystem::file_size(folder / "b.bin"), 25u);

    File in(folder / "b.bin");
    ASSERT_TRUE(in.open(File::input, File::binary));
    Block readBack;
    // Reading 25 bytes in tens gives 10, 10 and then 5: the last block is cut to what is left, and
    // meeting the end that way clears isGood.
    for (const std::size_t expected : {10u, 10u, 5u}) {
        const Block block = in.getBlock(10);
        ASSERT_EQ(block.size(), expected);
        for (std::size_t i = 0; i < block.size(); ++i)
            readBack.push_back(block[i]);
    }
    EXPECT_TRUE(readBack == written);
    EXPECT_FALSE(in.isGood());
    EXPECT_EQ(thrownBy([&] { in.getBlock(10); }), "input stream not open");
}

TEST(File, BlockThatEndsExactlyAtTheEndLeavesTheStreamGood)
{
    TestFolder folder;
    folder.write("b.bin", std::string(200000, 'q'));
    File in(folder / "b.bin");
    ASSERT_TRUE(in.open(File::input, File::binary));
    // Asking for zero bytes yields an empty block and does no harm to the stream, as the full read
    // after it shows.
    EXPECT_EQ(in.getBlock(0).size(), 0u);
    // Getting exactly the bytes that remain does not count as meeting the end. Only the next
    // request finds nothing, returns an empty block and clears isGood.
    EXPECT_EQ(in.getBlock(200000).size(), 200000u);
    EXPECT_TRUE(in.isGood());
    // The size asked for is a limit: 2^30 bytes are requested, none are left, and the result is an
    // empty block, not an exception.
    EXPECT_EQ(in.getBlock(1u << 30).size(), 0u);
    EXPECT_FALSE(in.isGood());
}

TEST(File, OpeningStatesOfGood)
{
    TestFolder folder;
    File missing(folder / "missing.txt");
    // Opening for input must fail on a missing file and must not create it.
    EXPECT_FALSE(missing.open(File::input, File::text));
    EXPECT_FALSE(missing.isGood());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.txt"));

    File askedEarly(folder / "early.txt");
    // Asking before open answers false, and that answer sticks: the open that follows does create
    // the file but still returns false. Callers therefore have to open first and ask afterwards.
    EXPECT_FALSE(askedEarly.isGood());
    EXPECT_FALSE(askedEarly.open(File::output, File::text)) << "good is never set back to true";
    EXPECT_TRUE(std::filesystem::exists(folder / "early.txt"));

    folder.write("old.txt", "old content");
    File truncating(folder / "old.txt");
    // Opening for output empties an existing file at once, before anything is written.
    EXPECT_TRUE(truncating.open(File::output, File::binary));
    EXPECT_EQ(folder.read("old.txt"), "");
}

TEST(File, ADirectoryCannotBeOpened)
{
    TestFolder folder;
    folder.makeDirectory("dir");
    for (const File::Direction direction : {File::input, File::output})
        for (const File::Mode mode : {File::text, File::binary}) {
            // The enumerators are printed as their numbers, which tells the four combinations
            // apart in a failure message.
            SCOPED_TRACE(std::to_string(direction) + " " + std::to_string(mode));
            File file(folder / "dir");
            EXPECT_FALSE(file.open(direction, mode));
            EXPECT_FALSE(file.isGood());
            // The message is the same in binary mode, where getLine would otherwise complain about
            // the mode, so the missing stream is reported first.
            if (direction == File::input) {
                EXPECT_EQ(thrownBy([&] { file.getLine(); }), "input stream not open");
            }
        }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));
}

TEST(File, StaticOperations)
{
    TestFolder folder;
    folder.write("src", "source");
    folder.write("dst", "target");
    folder.makeDirectory("dir");
    EXPECT_TRUE(File::exists(folder / "src"));
    EXPECT_TRUE(File::exists(folder / "dir"));
    EXPECT_FALSE(File::exists(folder / "missing"));

    // With true as the third argument an existing target is kept and the copy fails; with false it
    // is replaced. True still succeeds when the target does not exist yet.
    EXPECT_FALSE(File::copy(folder / "src", folder / "dst", true));
    EXPECT_EQ(folder.read("dst"), "target");
    EXPECT_TRUE(File::copy(folder / "src", folder / "dst", false));
    EXPECT_EQ(folder.read("dst"), "source");
    EXPECT_TRUE(File::copy(folder / "src", folder / "fresh", true));
    EXPECT_EQ(folder.read("fresh"), "source");
    EXPECT_FALSE(File::copy(folder / "missing", folder / "other", false));

    EXPECT_TRUE(File::remove(folder / "fresh"));
    EXPECT_FALSE(File::exists(folder / "fresh"));
    // Removing a file that is already gone reports false, and so does removing a directory, which
    // stays in place.
    EXPECT_FALSE(File::remove(folder / "fresh"));
    EXPECT_FALSE(File::remove(folder / "dir"));
    EXPECT_TRUE(File::exists(folder / "dir"));
}

TEST(Block, ConstructionIndexingAndEquality)
{
    EXPECT_EQ(Block().size(), 0u);
    const Block zeros(4);
    ASSERT_EQ(zeros.size(), 4u);
    EXPECT_EQ(zeros[3], '\0');

    const char bytes[] = {'a', 'b', 'c'};
    // The two pointers form a half-open range, so bytes + 3 is one past the last byte copied.
    Block abc(bytes, bytes + 3);
    EXPECT_EQ(abc[2], 'c');
    EXPECT_EQ(thrownBy([&] { abc[3]; }), "index out of range in Block");
    // A const reference picks the const operator[], which needs its own range check. It refers to
    // `abc` itself, so the write below shows through it.
    const Block& constAbc = abc;
    EXPECT_EQ(thrownBy([&] { constAbc[3]; }), "index out of range in Block");
    abc[0] = 'A';
    EXPECT_EQ(constAbc[0], 'A');

    const Block prefix(bytes + 1, bytes + 2);
    Block same(abc);
    EXPECT_TRUE(same == abc);
    EXPECT_FALSE(same != abc);
    // After its first byte is changed, this block matches the first two bytes of `abc`, and only
    // the length can tell them apart.
    Block shorter(bytes, bytes + 2);
    shorter[0] = 'A';
    EXPECT_TRUE(shorter != abc) << "a block and its own prefix differ";
    const Block moved(std::move(same));
    EXPECT_TRUE(moved == abc);
    EXPECT_FALSE(prefix == abc);
}

TEST(Block, RangeForReadsAndWritesTheBytesInOrder)
{
    const char bytes[] = {'x', 'y', 'z'};
    Block block(bytes, bytes + 3);
    // The loop variable is a reference, so the bytes in the block itself change: 'x' is 120, and
    // 120 - 97 + 65 gives 88, 'X'.
    for (char& byte : block)
        byte = static_cast<char>(byte - 'a' + 'A');
    std::string seen;
    const Block& constBlock = block;
    for (char byte : constBlock)
        seen += byte;
    EXPECT_EQ(seen, "XYZ");
    // The body must not run at all for an empty block, so reaching it is the failure.
    for (char byte : Block())
        ADD_FAILURE() << "the empty block holds " << byte;
}

} // namespace
