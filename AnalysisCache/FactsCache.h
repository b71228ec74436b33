#pragma once
// FactsCache: what the analysis of each file produced, kept between runs in
// a folder, so that a run on a tree that changed in a few files analyses
// only those (and the files whose unit reads a changed one).
//
// A unit's entry is named by its key: the format and tool versions, the
// flags its file is preprocessed with, its path and a digest of its text.
// The entry records what else the result depended on (RecordedInputs: each
// included file read, with its digest, and each include lookup, with its
// answer); it is used only when all of them still hold, checked against the
// files as they are now (each file read once per run, FileDigests) and the
// lookups asked again (each distinct one once per run per set of flags).
// Sections (EntryFormat.h) hold the facts, one kind each; today the type
// pass's (TypeFactsCodec).
//
// A missing, damaged, truncated, foreign or older entry is a miss, and the
// unit's new entry replaces it. A folder that cannot be made or written
// leaves the run as it would be without the cache, and problem() says why.
// Thread-safe: the workers query and store at once; saveStamps() and
// clean() once, after.

#include "AnalysisCache/EntryStore.h"
#include "AnalysisCache/FileDigests.h"
#include "AnalysisCache/TreeResultCodec.h"
#include "AnalysisCache/TypeFactsCodec.h"
#include "Concurrency/SharedMutex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace AnalysisCache {

struct CacheSettings {
    std::string folder;
    std::string toolVersion;
    std::uint64_t maxBytes = std::uint64_t(1) << 30;
};

// A tree entry read back (FactsCacheTree.cpp): its units decoded, the rest
// checked and decoded only when asked.
struct TreeCandidate {
    Digest name;
    std::string bytes;
    std::unordered_map<std::string, Digest> units; // path -> the unit's key then
    std::string_view inputs;                       // the sections, in `bytes`
    std::string_view types;
};

class FactsCache;

// Whether every input that a tree entry's units read still holds (each
// file's digest, each lookup's answer), checked in parts, while its result
// is decoded (and its units' entries marked used, so that the bound keeps
// them as the most recently used). The lookups of a group are one part:
// asked again through one include search, whose remembered answers they
// share, they mostly wait on each other when spread. Parts run in any order
// and on any threads; holds() and result() after all have ended.
class TreeCheck {
public:
    std::size_t parts() const { return tasks.size(); }
    void runPart(std::size_t i) { tasks[i](); }
    bool holds() const { return holding.load() && decoded.load(); }
    TreeTypes& result() { return out; }

private:
    friend class FactsCache;
    std::vector<InputGroupView> groups;
    TreeTypesReader reader;
    std::vector<const Digest*> keys;
    TreeTypes out;
    std::atomic<bool> holding{true};
    std::atomic<bool> decoded{true};
    std::vector<std::function<void()>> tasks;
};

// A unit's identity in the cache.
struct UnitKey {
    std::string path;
    Digest key;     // names the entry
    Digest flags;   // the unit's flags alone: lookups asked again are shared by units with the same
};

class FactsCache {
public:
    // Asks a lookup again as the preprocessor of the unit `unitPath` would now.
    using Resolve =
        std::function<Preprocessor::ResolvedInclude(const std::string& unitPath, const Preprocessor::IncludeLookup&)>;

    FactsCache(CacheSettings settings, FileDigests::Reader reader, Resolve resolve);

    // `flags`: everything besides the text that the unit's result depends on
    // and that no input records (see SourcePreprocessor's description of them).
    UnitKey keyOf(const std::string& path, std::string_view text, const std::string& flags);
    // The key without the text, when this run has read the file already (as
    // another unit's input) and could: the run's first reading of a file is
    // the one that counts. Nullopt when the text must be read.
    std::optional<UnitKey> keyIfRead(const std::string& path, const std::string& flags);
    // The key without reading the file, when the stamp index trusts its
    // stamp (useStampIndex()). Nullopt when the text must be read.
    std::optional<UnitKey> keyIfUnchanged(const std::string& path, const std::string& flags);

    // Files whose stamps have not changed are not read again (StampIndex.h):
    // the index kept for `identity` (the tree, the patterns) is read, and
    // saveStamps() writes the new one. Call before the first unit's key is
    // asked for (findTree() may run at the same time).
    void useStampIndex(const std::string& identity);

    // The type pass's facts of the unit, when its entry holds.
    bool findTypes(const UnitKey& unit, TypeFacts& out);
    // `inputs`: the unit's UnitInputs.h ids.
    void storeTypes(const UnitKey& unit, const std::vector<std::uint32_t>& inputs, const TypeFacts& facts);

    // The whole pass's result (TreeResultCodec.h), for a run that finds
    // every unit as the last run with the same `identity` (the tree, the
    // patterns, what the pass keeps) left it. From gatherTreeInputs() on,
    // the inputs of every unit found or stored are gathered for storeTree().
    void gatherTreeInputs() { gathering.store(true); }
    // The entry last stored for `identity`, or null when there is none that
    // decodes.
    std::unique_ptr<TreeCandidate> findTree(const std::string& identity);
    // The check of a candidate (TreeCheck below), or null when its
    // sections do not decode. The check's parts may run while the tree is
    // walked; they end early once `stop` is set.
    std::unique_ptr<TreeCheck> checkTree(const TreeCandidate& tree, const std::atomic<bool>& stop);
    // Takes the candidate's result: marks its entry used and counts its units as found.
    void useTree(const TreeCandidate& tree);
    // `units`: every file of the pass, with its key; the inputs are those gathered.
    void storeTree(const std::string& identity, std::vector<TreeUnit> units,
                   const std::vector<TypeTable::TypeEntry>& types, const std::vector<std::string>& messages);

    // Writes the stamp index when it changed; after the pass.
    void saveStamps();
    // Removes what the bound leaves no room for (EntryStore::clean); after
    // the pass, with no other call running.
    void clean(const RunTasks& run) { store.clean(run); }

    std::size_t hits() const { return hitCount.load(); }
    // The pass's whole result came from a tree entry.
    bool tookTree() const { return treeTaken.load(); }
    std::size_t misses() const { return missCount.load(); }
    std::string problem() const { return store.problem(); }
    const std::string& folder() const { return store.folder(); }

private:
    UnitKey keyWith(const std::string& path, const Digest& content, const std::string& flags) const;
    bool holds(const UnitKey& unit, const InputsView& inputs);
    // The lookup's answer now, asked once per run: `question` names it (the
    // unit's flags, the includer, the name, the form); `lookup` spells it.
    Preprocessor::ResolvedInclude answerNow(const UnitKey& unit, const Digest& question,
                                            const std::function<Preprocessor::IncludeLookup()>& lookup);

    // The name of a run-wide entry of one kind ("analysis tree", "file
    // stamps") for the run's identity.
    Digest runEntryName(const char* kind, const std::string& identity) const;
    void gather(const UnitKey& unit, const std::vector<std::uint32_t>& ids);
    void gather(const UnitKey& unit, const InputsView& inputs);

    const std::string toolVersion;
    const std::int64_t startTime; // the stamp index's time: before any file was looked at
    std::string stampIdentity;    // empty: no stamp index
    std::size_t stampsBefore = 0; // the records of the index read
    EntryStore store;
    FileDigests digests;
    Resolve resolve;
    static constexpr std::size_t shardCount = 64;
    struct AnswerShard {
        Concurrency::SharedMutex mutex; // shared to read: answers are only added
        std::unordered_map<Digest, Preprocessor::ResolvedInclude, DigestHash> answers;
    };
    std::array<AnswerShard, shardCount> answerShards;
    // The inputs gathered for the tree entry: by the units' flags, one
    // unit's path and the inputs' ids (Preprocessor/UnitInputs.h).
    struct GatheredGroup {
        std::string unitPath;
        std::unordered_set<std::uint32_t> ids;
    };
    std::atomic<bool> gathering{false};
    std::mutex gatherMutex;
    std::unordered_map<Digest, GatheredGroup, DigestHash> gathered;
    std::atomic<bool> treeTaken{false};
    std::atomic<std::size_t> hitCount{0};
    std::atomic<std::size_t> missCount{0};
};

} // namespace AnalysisCache
