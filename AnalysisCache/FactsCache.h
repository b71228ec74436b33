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
// Thread-safe: the workers query and store at once; finish() once, after.

#include "AnalysisCache/EntryStore.h"
#include "AnalysisCache/FileDigests.h"
#include "AnalysisCache/TypeFactsCodec.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace AnalysisCache {

struct CacheSettings {
    std::string folder;
    std::string toolVersion;
    std::uint64_t maxBytes = std::uint64_t(1) << 30;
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

    // The type pass's facts of the unit, when its entry holds.
    bool findTypes(const UnitKey& unit, TypeFacts& out);
    // `inputs`: the unit's UnitInputs.h ids.
    void storeTypes(const UnitKey& unit, const std::vector<std::uint32_t>& inputs, const TypeFacts& facts);

    // Removes what the bound leaves no room for (EntryStore::clean).
    void finish() { store.clean(); }

    std::size_t hits() const { return hitCount.load(); }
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

    const std::string toolVersion;
    EntryStore store;
    FileDigests digests;
    Resolve resolve;
    static constexpr std::size_t shardCount = 64;
    struct AnswerShard {
        std::shared_mutex mutex; // shared to read: answers are only added
        std::unordered_map<Digest, Preprocessor::ResolvedInclude, DigestHash> answers;
    };
    std::array<AnswerShard, shardCount> answerShards;
    std::atomic<std::size_t> hitCount{0};
    std::atomic<std::size_t> missCount{0};
};

} // namespace AnalysisCache
