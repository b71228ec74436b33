#pragma once
// readSource: the whole contents of one file, read in binary through the
// project's FileSystem::File into one Block, which the analysis then reads in
// place (Block::data()). False when the file cannot be opened; a file that
// shrinks or fails while being read gives what was read.

#include "FileSystem/File.h"

#include <string>
#include <string_view>

namespace Analyze {

bool readSource(const std::string& path, FileSystem::Block& contents);

inline std::string_view textOf(const FileSystem::Block& contents)
{
    return std::string_view(contents.data(), contents.size());
}

} // namespace Analyze
