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
//
// With a StampIndex (useStamps()), a file whose stamp the index trusts is
// not read: its recorded digest is its state. Every other file's stamp is
// taken before it is read, so that the next index records the digest with
// a stamp no later than the content it was read from.

#include "AnalysisCache/RecordedInputs.h"
#include "AnalysisCache/StampIndex.h"
#include "Concurrency/SharedMutex.h"

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace AnalysisCache {

class FileDigests {
public:
    // The whole content of a file, or nullopt when it is not read.
    using Reader = std::function<std::optional<std::string>(const std::string& path)>;
    explicit FileDigests(Reader reader) : reader(std::move(reader)) {}

    // Before any other call.
    void useStamps(StampIndex index);

    FileState stateOf(const std::string& path) { return stateOf(hashBytes(path), path); }
    // `pathDigest`: hashBytes(path), when the caller has it.
    FileState stateOf(const Digest& pathDigest, std::string_view path);
    // The state already read of the file whose path has `pathDigest`, if any.
    std::optional<FileState> known(const Digest& pathDigest);
    // The digest of `path` without reading it, when the index trusts its
    // stamp (it is then known); else nullopt, and the stamp taken serves
    // know() after the caller reads the file.
    std::optional<Digest> unchanged(const std::string& path);
    // What the caller read of `path` itself (a unit's own text), so that it
    // is not read again.
    void know(const std::string& path, const Digest& contentDigest);

    // The files known with a stamp, for the next index.
    std::vector<StampRecord> records();
    // How many files were read and hashed with a stamp taken (not trusted).
    std::size_t hashed() const { return hashedCount.load(); }

private:
    struct Known {
        std::string path;
        FileState state;
        bool stamped = false;
        FileStamp stamp;
    };
    static constexpr std::size_t shardCount = 64;
    // Every unit asks for the files that all include: those are read under
    // a shared lock, which readers do not wait for.
    struct Shard {
        Concurrency::SharedMutex mutex;
        std::unordered_map<Digest, Known, DigestHash> states; // by the path's digest
        std::unordered_map<Digest, FileStamp, DigestHash> taken; // stamps taken before a caller's read
    };
    Shard& shardOf(const Digest& pathDigest) { return shards[pathDigest.high % shardCount]; }
    FileState add(const Digest& pathDigest, Known known);
    Reader reader;
    bool stamps = false;
    StampIndex index;
    std::atomic<std::size_t> hashedCount{0};
    std::array<Shard, shardCount> shards;
};

} // namespace AnalysisCache
