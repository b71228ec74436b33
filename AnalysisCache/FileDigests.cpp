/*
 * Remembers one state per path for the whole run, in sharded maps, so that all units are judged
 * against the same version of a file. A state comes from a trusted stamp, from reading the file,
 * or from text the caller already has, and in each case the first one added wins. records() then
 * hands out the stamped, readable states for the next run's index.
 */
#include "AnalysisCache/FileDigests.h"

#include <functional>
#include <mutex>

namespace AnalysisCache {

// No lock guards these two members, and stateOf() and unchanged() read them freely, so this call
// must be over before either starts.
void FileDigests::useStamps(StampIndex stampIndex)
{
    stamps = true;
    index = std::move(stampIndex);
}

FileState FileDigests::add(const Digest& pathDigest, Known known)
{
    Shard& shard = shardOf(pathDigest);
    std::lock_guard<Concurrency::SharedMutex> lock(shard.mutex);
    // If another thread added the path meanwhile, emplace keeps that state and returns it. Callers
    // must use the result and not the state they passed in.
    return shard.states.emplace(pathDigest, std::move(known)).first->second.state;
}

FileState FileDigests::stateOf(const Digest& pathDigest, std::string_view path)
{
    Shard& shard = shardOf(pathDigest);
    {
        // The lock ends with this block, so the file is read without holding up the shard. Two
        // threads may read the same file, and add() settles on one state.
        std::shared_lock<Concurrency::SharedMutex> lock(shard.mutex);
        auto it = shard.states.find(pathDigest);
        if (it != shard.states.end())
            return it->second.state;
    }
    Known known;
    known.path = std::string(path);
    // The stamp before the content: a later edit cannot hide behind it.
    if (stamps)
        if (const std::optional<FileStamp> stamp = stampOf(known.path)) {
            known.stamped = true;
            known.stamp = *stamp;
            if (const std::optional<Digest> digest = index.trusted(pathDigest, *stamp)) {
                known.state.readable = true;
                known.state.digest = *digest;
                return add(pathDigest, std::move(known));
            }
        }
    // Counted before the read, so a file that cannot be read counts as well.
    hashedCount.fetch_add(1);
    if (const std::optional<std::string> content = reader(known.path)) {
        known.state.readable = true;
        known.state.digest = hashBytes(*content);
    } else {
        // Without content there is no digest to pair with the stamp, so the stamp is dropped.
        known.stamped = false;
    }
    return add(pathDigest, std::move(known));
}

std::optional<FileState> FileDigests::known(const Digest& pathDigest)
{
    Shard& shard = shardOf(pathDigest);
    std::shared_lock<Concurrency::SharedMutex> lock(shard.mutex);
    auto it = shard.states.find(pathDigest);
    if (it == shard.states.end())
        return std::nullopt;
    return it->second.state;
}

std::optional<Digest> FileDigests::unchanged(const std::string& path)
{
    if (!stamps)
        return std::nullopt;
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp)
        return std::nullopt;
    const Digest pathDigest = hashBytes(path);
    if (const std::optional<Digest> digest = index.trusted(pathDigest, *stamp)) {
        Known known;
        known.path = path;
        known.stamped = true;
        known.stamp = *stamp;
        known.state.readable = true;
        known.state.digest = *digest;
        const FileState state = add(pathDigest, std::move(known));
        if (state.readable)
            return state.digest; // the run's first reading, whichever it was
        return std::nullopt;
    }
    Shard& shard = shardOf(pathDigest);
    std::lock_guard<Concurrency::SharedMutex> lock(shard.mutex);
    // The caller will now read the text itself. The stamp taken before that reading waits here
    // until know() brings the digest.
    shard.taken.emplace(pathDigest, *stamp);
    return std::nullopt;
}

void FileDigests::know(const std::string& path, const Digest& contentDigest)
{
    Known known;
    known.path = path;
    known.state.readable = true;
    known.state.digest = contentDigest;
    const Digest pathDigest = hashBytes(path);
    Shard& shard = shardOf(pathDigest);
    std::lock_guard<Concurrency::SharedMutex> lock(shard.mutex);
    if (shard.states.count(pathDigest) != 0)
        return;
    // Without a waiting stamp the digest is kept but gives no record: a stamp taken now could
    // belong to an edit made after the text was read.
    const auto taken = shard.taken.find(pathDigest);
    if (taken != shard.taken.end()) {
        known.stamped = true;
        known.stamp = taken->second;
        hashedCount.fetch_add(1);
    }
    shard.states.emplace(pathDigest, std::move(known));
}

// Shards are locked one at a time and the result is unsorted; saveStamps() sorts it.
std::vector<StampRecord> FileDigests::records()
{
    std::vector<StampRecord> out;
    for (Shard& shard : shards) {
        std::shared_lock<Concurrency::SharedMutex> lock(shard.mutex);
        for (const auto& entry : shard.states)
            if (entry.second.stamped && entry.second.state.readable)
                out.push_back(StampRecord{entry.second.path, entry.second.stamp, entry.second.state.digest});
    }
    return out;
}

} // namespace AnalysisCache
