/*
 * Keeps one state per path in a sharded table where the first state entered wins. stateOf fills a
 * gap by reading the file, know fills it with a digest the caller already has, and known only
 * looks.
 */
#include "AnalysisCache/FileDigests.h"

#include <functional>
#include <mutex>

namespace AnalysisCache {

FileState FileDigests::stateOf(const Digest& pathDigest, std::string_view path)
{
    Shard& shard = shardOf(pathDigest);
    {
        std::shared_lock<std::shared_mutex> lock(shard.mutex);
        auto it = shard.states.find(pathDigest);
        if (it != shard.states.end())
            return it->second;
    }
    FileState state;
    // Read with no lock held, so a slow file does not hold up the others in its shard.
    if (const std::optional<std::string> content = reader(std::string(path))) {
        state.readable = true;
        state.digest = hashBytes(*content);
    }
    std::lock_guard<std::shared_mutex> lock(shard.mutex);
    // If another thread entered a state meanwhile, emplace keeps it and this caller returns it
    // too.
    return shard.states.emplace(pathDigest, state).first->second;
}

std::optional<FileState> FileDigests::known(const Digest& pathDigest)
{
    Shard& shard = shardOf(pathDigest);
    std::shared_lock<std::shared_mutex> lock(shard.mutex);
    auto it = shard.states.find(pathDigest);
    if (it == shard.states.end())
        return std::nullopt;
    return it->second;
}

void FileDigests::know(const std::string& path, const Digest& contentDigest)
{
    FileState state;
    state.readable = true;
    state.digest = contentDigest;
    const Digest pathDigest = hashBytes(path);
    Shard& shard = shardOf(pathDigest);
    std::lock_guard<std::shared_mutex> lock(shard.mutex);
    shard.states.emplace(pathDigest, state);
}

} // namespace AnalysisCache
