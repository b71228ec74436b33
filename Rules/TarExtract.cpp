/*
 * Unpacks a tar stream through a small state machine that keeps at most one header block and one
 * pax header in memory, so pieces may be cut at any byte. feed() hands bytes to the current state:
 * a full header block starts a member, its content goes to a file, to the pax buffer or nowhere,
 * and padding leads back to the next header. Pax values wait in the object for the member that
 * follows. Call finish() after the last piece, since feed() cannot tell a cut-off stream from one
 * still arriving.
 */
#include "Rules/TarExtract.h"

#include "Platform/PathSeparator.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Rules {

namespace {

constexpr std::size_t blockSize = 512;

// An octal number field, blanks and NULs around it; false when it holds
// anything else (a base-256 size among them: members that large are refused).
bool octalField(std::string_view field, std::uint64_t& value)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    value = 0;
    bool digits = false;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
        // UINT64_MAX >> 3 is the largest value that can take one more digit: times 8 plus 7 it is
        // exactly UINT64_MAX.
        if (value > (UINT64_MAX >> 3))
            return false;
        value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
        digits = true;
    }
    for (; i < field.size(); ++i)
        if (field[i] != ' ' && field[i] != '\0')
            return false;
    // A field of blanks or NULs alone is no number, rather than zero. "00000000015" and a NUL give
    // 13.
    return digits;
}

std::string_view cString(std::string_view field)
{
    // A field filled to its last byte has no NUL; find() then gives npos, which min() turns into
    // the whole field.
    return field.substr(0, std::min(field.find('\0'), field.size()));
}

bool checksumMatches(const std::string& block)
{
    std::uint64_t expected = 0;
    if (!octalField(std::string_view(block).substr(148, 8), expected))
        return false;
    std::uint64_t sum = 0;
    // The checksum's own bytes, 148 to 155, count as blanks, as they did when the sum was made.
    // The cast keeps bytes above 127 from counting as negative where char is signed.
    for (std::size_t i = 0; i < blockSize; ++i)
        sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(block[i]);
    return sum == expected;
}

std::filesystem::path systemPath(const std::string& folder, const std::string& name)
{
    return std::filesystem::u8path(folder) / std::filesystem::u8path(name);
}

} // namespace

bool safeMemberName(std::string_view name)
{
    // A pax path can hold a NUL, where system calls would end the name: the name checked would
    // then not be the name made.
    if (name.empty() || name.find('\0') != std::string_view::npos || isPathSeparator(name.front()) ||
        isAbsolutePath(std::string(name)))
        return false;
    // Where "\" separates folders, "C:x" names another drive and "x:y" a stream.
    if (isPathSeparator('\\') && name.find(':') != std::string_view::npos)
        return false;
    // "src/" gives "src" and then, with start at 4 (the size), an empty last component, which
    // passes. "a//b" gives an empty component in the middle, which does not.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isPathSeparator(name[end]))
            ++end;
        const std::string_view component = name.substr(start, end - start);
        const bool last = end == name.size();
        // A folder's name ends in a separator: its empty last component is allowed.
        if ((component.empty() && !(last && start != 0)) || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

TarExtractor::TarExtractor(std::string folder) : folder(std::move(folder)) {}

bool TarExtractor::refuse(std::string reason)
{
    // The first reason is kept. The file is closed because an open one can keep the caller from
    // removing the folder on Windows. Returning false lets callers write "return refuse(...)".
    if (why.empty())
        why = std::move(reason);
    if (file.is_open())
        file.close();
    return false;
}

bool TarExtractor::feed(const char* data, std::size_t size)
{
    if (!why.empty())
        return false;
    while (size != 0) {
        switch (state) {
        case State::Header: {
            // A header may be spread over several pieces; header() runs only once 512 bytes are
            // gathered, and empties block for the next one.
            const std::size_t take = std::min(size, blockSize - block.size());
            block.append(data, take);
            data += take;
            size -= take;
            if (block.size() == blockSize && !header())
                return false;
            break;
        }
        case State::Content: {
            // Compared in 64 bits, since remaining may not fit std::size_t; the result is at most
            // size, so the cast loses nothing.
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining));
            if (!content(data, take))
                return false;
            data += take;
            size -= take;
            remaining -= take;
            if (remaining == 0 && !endContent())
                return false;
            break;
        }
        case State::Padding: {
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, padding));
            data += take;
            size -= take;
            padding -= take;
            if (padding == 0)
                state = State::Header;
            break;
        }
        case State::End:
            return true; // what follows the end blocks is the writer's padding
        }
    }
    return true;
}

bool TarExtractor::finish()
{
    if (!why.empty())
        return false;
    // A partly gathered header, missing content and missing padding all count as a cut-off stream.
    // End blocks are not required.
    if (state == State::End || (state == State::Header && block.empty()))
        return true;
    return refuse("the archive ends inside a member");
}

bool TarExtractor::header()
{
    const std::string_view view(block);
    // Tested before the checksum, which a block of NULs would fail for want of digits. One such
    // block is enough to end the archive.
    if (std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; })) {
        state = State::End;
        block.clear();
        return true;
    }
    if (!checksumMatches(block))
        return refuse("not a tar archive (a header's checksum is wrong)");
    std::uint64_t size = 0;
    if (!paxSize.empty()) {
        for (char c : paxSize) { // pax sizes are decimal
            if (c < '0' || c > '9' || size > UINT64_MAX / 10)
                return refuse("a pax size record is not a number");
            size = size * 10 + static_cast<std::uint64_t>(c - '0');
        }
    } else if (!octalField(view.substr(124, 12), size)) {
        return refuse("a member's size is not an octal number");
    }
    std::string name;
    if (!paxPath.empty()) {
        name = paxPath;
    } else {
        // The prefix field is read only under a ustar magic. The explicit length 6 keeps the NUL
        // in the comparison. Prefix "inc" and name "b.h" give "inc/b.h".
        const std::string_view prefix = view.substr(257, 6) == std::string_view("ustar\0", 6) ||
                                                view.substr(257, 6) == std::string_view("ustar ", 6)
                                            ? cString(view.substr(345, 155))
                                            : std::string_view();
        name = prefix.empty() ? std::string(cString(view.substr(0, 100)))
                              : std::string(prefix) + "/" + std::string(cString(view.substr(0, 100)));
    }
    // Everything needed from view must be read before block.clear(), because view points into
    // block.
    const char type = view[156];
    block.clear();
    // An ordinary member uses up the pax values, even one that is skipped, so they cannot reach
    // the member after it.
    if (type != 'x' && type != 'g') {
        paxPath.clear();
        paxSize.clear();
    }
    return startMember(type, name, size);
}

bool TarExtractor::startMember(char type, const std::string& name, std::uint64_t size)
{
    remaining = size;
    // Content of 13 bytes is followed by 499 bytes of padding; the outer modulo makes it 0, not
    // 512, for content that fills its blocks.
    padding = (blockSize - size % blockSize) % blockSize;
    sink = Sink::Discard;
    switch (type) {
    case 'x':
        sink = Sink::Pax;
        pax.clear();
        // A pax header is gathered in memory, so its claimed size is limited before any content is
        // taken.
        if (size > (1u << 20))
            return refuse("a pax header larger than 1 MiB");
        break;
    case 'g':
    case '1':
    case '2':
        break; // a global header, or a link: neither is made
    case '5': {
        if (!safeMemberName(name))
            return refuse("refused the member \"" + name + "\" (its name leaves the folder)");
        std::error_code error;
        std::filesystem::create_directories(systemPath(folder, name), error);
        if (error)
            return refuse("cannot make the folder " + name + ": " + error.message());
        break;
    }
    case '0':
    case '\0':
    case '7': {
        // The name is checked before any folder is made. back() is valid here because
        // safeMemberName() refuses an empty name.
        if (!safeMemberName(name) || isPathSeparator(name.back()))
            return refuse("refused the member \"" + name + "\" (its name leaves the folder)");
        const std::filesystem::path path = systemPath(folder, name);
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return refuse("cannot make the folder of " + name + ": " + error.message());
        // A repeated name replaces the earlier content and is counted again in files.
        file.open(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return refuse("cannot write " + name);
        sink = Sink::File;
        ++files;
        break;
    }
    default:
        return refuse("refused the member \"" + name + "\" (type '" + std::string(1, type) +
                      "': only files, folders and links are read)");
    }
    state = State::Content;
    // An empty member is ended here without waiting for another byte; otherwise finish() would
    // refuse a stream that ends with one.
    return remaining != 0 || endContent();
}

bool TarExtractor::content(const char* data, std::size_t size)
{
    if (sink == Sink::File) {
        file.write(data, static_cast<std::streamsize>(size));
        if (!file)
            return refuse("cannot write a member's content");
    } else if (sink == Sink::Pax) {
        pax.append(data, size);
    }
    return true;
}

bool TarExtractor::endContent()
{
    if (sink == Sink::File) {
        // Closing flushes the buffered bytes, so a write error may first show here.
        file.close();
        if (!file)
            return refuse("cannot write a member's content");
    } else if (sink == Sink::Pax) {
        // Records are "LENGTH key=value\n", LENGTH counting the whole record.
        std::size_t at = 0;
        // For "12 path=a.h\n" at 0, i stops at 2 on the blank, the newline is byte 11, and the
        // record is the 8 bytes from 3: "path=a.h".
        while (at < pax.size()) {
            std::size_t length = 0, i = at;
            while (i < pax.size() && pax[i] >= '0' && pax[i] <= '9' && length < pax.size())
                length = length * 10 + static_cast<std::size_t>(pax[i++] - '0');
            // The length must reach past the blank and stay within pax, which keeps the substr()
            // below in range and makes at advance every round.
            if (i >= pax.size() || pax[i] != ' ' || length <= i - at + 1 || at + length > pax.size() ||
                pax[at + length - 1] != '\n')
                return refuse("a malformed pax header");
            const std::string record = pax.substr(i + 1, at + length - 1 - (i + 1));
            const std::size_t equals = record.find('=');
            if (equals == std::string::npos)
                return refuse("a malformed pax header");
            const std::string key = record.substr(0, equals), value = record.substr(equals + 1);
            if (key == "path")
                paxPath = value;
            else if (key == "size")
                paxSize = value;
            at += length;
        }
    }
    sink = Sink::Discard;
    state = padding != 0 ? State::Padding : State::Header;
    return true;
}

} // namespace Rules
