#include "Analyze/SourceText.h"

#include <limits>

namespace Analyze {

bool readSource(const std::string& path, FileSystem::Block& contents)
{
    FileSystem::File file(path);
    if (!file.open(FileSystem::File::input, FileSystem::File::binary))
        return false;
    // Asking for more than any file holds reads to the end in one Block.
    contents = file.getBlock(std::numeric_limits<std::size_t>::max());
    return true;
}

} // namespace Analyze
