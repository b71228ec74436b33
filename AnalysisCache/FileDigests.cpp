#include "AnalysisCache/FileDigests.h"

#include <functional>

namespace AnalysisCache {

FileDigests::Shard& FileDigests::shardOf(const std::string& path)
{
    return shards[std::hash<std::string>()(path) % shardCount];
}

FileState FileDigests::stateOf(const std::string& path)
{
    Shard& shard = shardOf(path);
    {
        std::lock_guard<std::mutex> lock(shard.mutex);
        auto it = shard.states.find(path);
        if (it != shard.states.end())
            return it->second;
    }
    FileState state;
    if (const std::optional<std::string> content = reader(path)) {
        state.readable = true;
        state.digest = hashBytes(*content);
    }
    std::lock_guard<std::mutex> lock(shard.mutex);
    return shard.states.emplace(path, state).first->second;
}

void FileDigests::know(const std::string& path, std::string_view content)
{
    FileState state;
    state.readable = true;
    state.digest = hashBytes(content);
    Shard& shard = shardOf(path);
    std::lock_guard<std::mutex> lock(shard.mutex);
    shard.states.emplace(path, state);
}

} // namespace AnalysisCache
