#pragma once
// readSource: the whole contents of one source file, in one buffer of the
// file's size, which the analysis then reads in place.
//
// Only regular files are read, never waiting on a FIFO or reading a device
// (see Platform/RegularFile.h); a file larger than the lexer's offsets reach
// (4 GiB - 1 bytes) is refused before anything is allocated. The outcome
// says which, and problemMessage() words it for standard error.

#include "Platform/RegularFile.h"

#include <cstdint>
#include <limits>
#include <string>

namespace Analyze {

// The largest text that the analysis takes whole.
constexpr std::uint64_t sourceSizeLimit = std::numeric_limits<std::uint32_t>::max();

ReadResult readSource(const std::string& path, FileContents& contents);

// The line (without the program's name and line end) naming a file that was
// not read and why: "cannot read PATH: Permission denied", "PATH: not a
// regular file", "PATH: too large to analyse (4.0 GiB; the limit is 4 GiB -
// 1 byte)". Empty for a file that was read.
std::string problemMessage(const std::string& path, const ReadResult& result);

} // namespace Analyze
