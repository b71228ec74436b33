#pragma once
// EntryStore: the cache folder, one file per entry, named by its key
// (DIR/ab/ab....entry: in a subfolder by the name's first two digits).
//
// Writes are atomic: an entry is written under a temporary name in the
// folder, then renamed over its final name, so a reader (in this run or in
// another process sharing the folder) sees a whole old entry, a whole new
// one, or none; two runs that write the same entry leave one of the two.
// (On Windows an entry open in a reader cannot be replaced: the write of it
// is then dropped, and the entry there stays.)
//
// Bounded: a read that is used marks the entry as used (its modification
// time set to now); clean() removes the least recently used entries until
// those left take at most three quarters of `maxBytes`, when they take more
// than `maxBytes`, and temporary files that a run left more than an hour
// ago. Entries are only removed there.
//
// Failures never throw: a folder that is missing and cannot be made, or an
// entry that cannot be written, leaves the store unusable for writing and
// keeps the first reason (problem()); reads of a missing entry are misses.
// read(), write() and markUsed() may be called from many threads at once;
// clean() with no other call running.

#include "AnalysisCache/ContentHash.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace AnalysisCache {

// Runs task(0) .. task(count - 1), any number at once, and returns when all have ended.
using RunTasks = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

// A unit's entry is "<key>.entry"; a tree entry (a whole pass's result)
// "tree-<key>.entry", a stamp index "stamps-<key>.entry"; each in the
// subfolder of its key's first two digits.
enum class EntryKind { Unit, Tree, Stamps };

class EntryStore {
public:
    EntryStore(std::string folder, std::uint64_t maxBytes);

    std::optional<std::string> read(const Digest& key, EntryKind kind = EntryKind::Unit) const;
    void write(const Digest& key, const std::string& bytes, EntryKind kind = EntryKind::Unit);
    void markUsed(const Digest& key, EntryKind kind = EntryKind::Unit);
    // The subfolders are looked at through `run`, several at once.
    void clean(const RunTasks& run);

    // Empty while everything worked; else why the cache is not (fully) kept.
    std::string problem() const;
    const std::string& folder() const { return dir; }

private:
    std::string pathOf(const Digest& key, EntryKind kind) const;
    void fail(const std::string& why);

    std::string dir;
    std::uint64_t maxBytes;
    std::uint64_t token; // tells this process's temporary files from another's
    std::atomic<std::uint64_t> written{0};
    std::atomic<bool> writable{true};
    mutable std::mutex problemMutex;
    std::string firstProblem;
};

} // namespace AnalysisCache
