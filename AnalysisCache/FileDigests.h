#pragma once
// FileDigests: the digest of each file's content, read once per run however
// many units read the file; a file that cannot be read has the state
// "unreadable". Thread-safe; two threads asking for the same new file may
// both read it (the answer is the same).
//
// Files are read through the given reader (the one the analysis reads
// with, so that what it refuses to read, a FIFO say, is refused here too).
// It does not notice a file that changes during the run: the first state
// read is the run's.

#include "AnalysisCache/RecordedInputs.h"

#include <array>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace AnalysisCache {

class FileDigests {
public:
    // The whole content of a file, or nullopt when it is not read.
    using Reader = std::function<std::optional<std::string>(const std::string& path)>;
    explicit FileDigests(Reader reader) : reader(std::move(reader)) {}

    FileState stateOf(const std::string& path) { return stateOf(hashBytes(path), path); }
    // `pathDigest`: hashBytes(path), when the caller has it.
    FileState stateOf(const Digest& pathDigest, std::string_view path);
    // The state already read of the file whose path has `pathDigest`, if any.
    std::optional<FileState> known(const Digest& pathDigest);
    // What the caller read of `path` itself (a unit's own text), so that it
    // is not read again.
    void know(const std::string& path, const Digest& contentDigest);

private:
    static constexpr std::size_t shardCount = 64;
    // Every unit asks for the files that all include: those are read under
    // a shared lock, which readers do not wait for.
    struct Shard {
        std::shared_mutex mutex;
        std::unordered_map<Digest, FileState, DigestHash> states; // by the path's digest
    };
    Shard& shardOf(const Digest& pathDigest) { return shards[pathDigest.high % shardCount]; }
    Reader reader;
    std::array<Shard, shardCount> shards;
};

} // namespace AnalysisCache
