#include "FileSystem/File.h"

#include "Platform/FileApi.h"
#include "Platform/StreamPath.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace FileSystem {

namespace {

// Binary reads grow the block by at most this much at a time, so a huge
// `size` asked of a small file allocates no more than the file holds.
constexpr std::size_t readChunk = 1 << 16;

void require(bool condition, const char* message)
{
    if (!condition)
        throw std::runtime_error(message);
}

std::ios::openmode translation(File::Mode mode)
{
    return mode == File::binary ? std::ios::binary : std::ios::openmode{};
}

} // namespace

Block::Block(std::size_t size) : bytes(size) {}

Block::Block(const char* begin, const char* end) : bytes(begin, end) {}

char& Block::operator[](std::size_t index)
{
    require(index < bytes.size(), "index out of range in Block");
    return bytes[index];
}

char Block::operator[](std::size_t index) const
{
    require(index < bytes.size(), "index out of range in Block");
    return bytes[index];
}

File::File(const std::string& name) : name(name) {}

File::~File()
{
    if (in)
        in->close();
    if (out)
        out->close();
}

bool File::open(Direction newDirection, Mode newMode)
{
    direction = newDirection;
    mode = newMode;
    if (direction == input) {
        in.reset();
        in = std::make_unique<std::ifstream>(streamPath(name), std::ios::in | translation(mode));
        if (in->fail())
            good = false;
    } else {
        out.reset();
        out = std::make_unique<std::ofstream>(streamPath(name), std::ios::out | std::ios::trunc | translation(mode));
        if (out->fail())
            good = false;
    }
    // Some platforms open a directory for reading as if it were an empty
    // file; it is not a file, so the stream is failed as for a missing one.
    std::error_code notChecked;
    if (good && std::filesystem::is_directory(name, notChecked)) {
        good = false;
        if (direction == input)
            in->setstate(std::ios::failbit);
        else
            out->setstate(std::ios::failbit);
    }
    return good;
}

// The checks in their fixed order: stream, mode, direction.
void File::checkReadable(const char* wrongModeMessage, bool wantBinary) const
{
    require(in && in->good(), "input stream not open");
    require((mode == binary) == wantBinary, wrongModeMessage);
    require(direction != output, "reading output file");
}

void File::checkWritable(const char* wrongModeMessage, bool wantBinary) const
{
    require(out && out->good(), "output stream not open");
    require((mode == binary) == wantBinary, wrongModeMessage);
    require(direction != input, "writing input file");
}

std::string File::getLine()
{
    checkReadable("getting text line from binary file", false);
    std::string line;
    std::getline(*in, line);
    return line;
}

// One bulk read per chunk: the stream ends up as reading byte by byte would
// leave it (good after a full block, failed after a short one).
Block File::getBlock(std::size_t size)
{
    checkReadable("reading binary from text file", true);
    Block block;
    while (block.bytes.size() < size && in->good()) {
        const std::size_t have = block.bytes.size();
        const std::size_t want = std::min(size - have, readChunk);
        block.bytes.resize(have + want);
        in->read(block.bytes.data() + have, static_cast<std::streamsize>(want));
        block.bytes.resize(have + static_cast<std::size_t>(in->gcount()));
    }
    return block;
}

void File::putLine(const std::string& line, bool addNewline)
{
    checkWritable("writing text line to binary file", false);
    out->write(line.data(), static_cast<std::streamsize>(line.size()));
    if (addNewline)
        out->put('\n');
    out->flush();
}

void File::putBlock(const Block& block)
{
    checkWritable("writing binary to text file", true);
    out->write(block.bytes.data(), static_cast<std::streamsize>(block.bytes.size()));
}

void File::flush()
{
    if (out)
        out->flush();
}

void File::close()
{
    flush();
    if (in)
        in->close();
    if (out)
        out->close();
}

bool File::isGood()
{
    if (!good)
        return false;
    if (in)
        good = in->good();
    else if (out)
        good = out->good();
    else
        good = false;
    return good;
}

bool File::exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool File::copy(const std::string& src, const std::string& dst, bool failIfExists)
{
    return CopyFileA(src.c_str(), dst.c_str(), failIfExists ? 1 : 0) != 0;
}

bool File::remove(const std::string& path)
{
    return DeleteFileA(path.c_str()) != 0;
}

} // namespace FileSystem
