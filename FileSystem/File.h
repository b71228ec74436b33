#pragma once
// File: reads or writes one named file, as text line by line or as binary
// block by block, through the standard file streams; and three static
// operations that test, copy and delete files by path. Block: the unit of
// binary transfer, a growable byte sequence with bounds-tested indexing.
//
// Each read and write first checks, in this order, that its stream exists
// and is good ("input stream not open", "output stream not open"), that the
// mode fits ("getting text line from binary file", "reading binary from text
// file", "writing text line to binary file", "writing binary to text file")
// and that the last open was in its direction ("reading output file",
// "writing input file"), and throws std::runtime_error with that message
// otherwise; the checks leave the stream untouched. The end of
// an input file shows as a short or empty result, after which isGood() is
// false and further reads throw "input stream not open". The static
// operations never throw. A File or Block is used by one thread at a time.

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace FileSystem {

class Block {
public:
    // `size` zero bytes.
    explicit Block(std::size_t size = 0);
    // A copy of the bytes from `begin` up to, not including, `end`.
    Block(const char* begin, const char* end);

    void push_back(char byte) { bytes.push_back(byte); }
    std::size_t size() const { return bytes.size(); }
    const char* data() const { return bytes.data(); }

    // Throw "index out of range in Block" unless `index` < size().
    char& operator[](std::size_t index);
    char operator[](std::size_t index) const;

    // The bytes in order, for range-for; the usual vector iterator rules apply.
    using iterator = std::vector<char>::iterator;
    using const_iterator = std::vector<char>::const_iterator;
    iterator begin() { return bytes.begin(); }
    iterator end() { return bytes.end(); }
    const_iterator begin() const { return bytes.begin(); }
    const_iterator end() const { return bytes.end(); }

    bool operator==(const Block& other) const { return bytes == other.bytes; }
    bool operator!=(const Block& other) const { return bytes != other.bytes; }

private:
    std::vector<char> bytes;
    friend class File;
};

class File {
public:
    enum Direction { input = 0, output = 1 };
    // Any value other than binary counts as text.
    enum Mode { text = 0, binary = 1 };

    // Touches nothing on disk.
    explicit File(const std::string& name);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens the stream of `direction` (replacing an earlier one of the same
    // direction); output creates the file or cuts it to length zero. Returns
    // isGood's flag, which once false stays false. A directory cannot be
    // opened, in either direction.
    bool open(Direction direction, Mode mode = text);

    // The next line without its newline, however long; the empty string at
    // the end of the file.
    std::string getLine();
    // Up to `size` bytes; fewer only at the end of the file.
    Block getBlock(std::size_t size);
    // Writes the line, and a newline when asked, then flushes.
    void putLine(const std::string& line, bool addNewline = true);
    // Writes the bytes; does not flush.
    void putBlock(const Block& block);

    void flush();
    // Flushes and closes the streams; the File keeps them until destroyed.
    void close();
    // False once a stream failed or reached the end, or when asked before open.
    bool isGood();

    // True when anything, a file or a directory, exists at `path`.
    static bool exists(const std::string& path);
    // True when the copy was made; with failIfExists an existing `dst`
    // makes it fail and stays unchanged.
    static bool copy(const std::string& src, const std::string& dst, bool failIfExists = false);
    // True when the file was deleted.
    static bool remove(const std::string& path);

private:
    void checkReadable(const char* wrongModeMessage, bool wantBinary) const;
    void checkWritable(const char* wrongModeMessage, bool wantBinary) const;

    std::string name;
    std::unique_ptr<std::ifstream> in;
    std::unique_ptr<std::ofstream> out;
    Direction direction = input;
    Mode mode = text;
    bool good = true;
};

} // namespace FileSystem
