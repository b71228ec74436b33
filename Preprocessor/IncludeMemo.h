#pragma once
// IncludeMemo: the recorded effect of walking an included header, so that
// the next inclusion in the same macro state applies the effect instead of
// walking the header again.
//
// An effect is what the walk read and what it wrote: each macro name it read
// (in a condition, a computed #include, "defined", an expansion) before it
// wrote it, with a fingerprint of that name's state on entry; each
// "#pragma once" file whose entered/not-entered state it consulted; the final
// state of every name it wrote (nested includes folded in; a Defined one is
// kept as its definition alone); the once-files it
// entered; its warnings; the number of files it walked. An effect applies to
// a later inclusion of the same header when every read name has the same
// fingerprint there and every once-file the same state (the resolver and the
// header texts are taken to be the same, so share one memo only between units
// that use the same resolver and files).
//
// Effects refer to the definitions of the HeaderCache of the units that
// recorded them: the cache must outlive the memo.
//
// Shared by all workers: find() and store() are thread-safe. Bounded: at most
// `maxEffectsPerHeader` effects for one header and `maxBytes` (an estimate of
// the memory held) in all; past that, store() keeps nothing new. A header
// whose effects seldom hold is no longer memoised (see judgedLookups).

#include "Preprocessor/MacroLayer.h"
#include "Preprocessor/MacroTable.h"
#include "Preprocessor/Warning.h"

#include "Concurrency/StripedMap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Preprocessor {

// Equal for equal states (Undefined, the same definition, the same
// alternatives), different otherwise with near certainty.
std::uint64_t stateFingerprint(const MacroEntry& entry);
// The same for what a table holds (an empty view: Undefined).
std::uint64_t stateFingerprint(const MacroView& view);

// The files an effect's walk entered, as a Bloom filter: "may have entered"
// errs only towards yes, which costs a walk, never a wrong replay.
struct WalkedFiles {
    static constexpr std::size_t words = 64; // 4096 bits
    std::uint64_t bits[words] = {};

    // A path's two bits, computed once for many checks.
    struct Probe {
        std::size_t a = 0, b = 0;
    };
    static Probe probe(const std::string& path);

    void add(const std::string& path);
    bool mayHold(const std::string& path) const { return mayHold(probe(path)); }
    bool mayHold(const Probe& p) const
    {
        return (bits[p.a / 64] >> (p.a % 64) & 1) != 0 && (bits[p.b / 64] >> (p.b % 64) & 1) != 0;
    }
    void merge(const WalkedFiles& other)
    {
        for (std::size_t i = 0; i < words; ++i)
            bits[i] |= other.bits[i];
    }
};

struct HeaderEffect {
    std::vector<std::pair<std::string, std::uint64_t>> reads;
    std::vector<std::pair<std::string, bool>> onceReads; // path, was entered
    // The final state of each name written, as a layer that units' tables
    // look through (Defined ones whose definition a HeaderCache holds are
    // kept as that definition alone: the cache outlives the memo); null when
    // the walk wrote nothing.
    std::shared_ptr<const MacroLayer> layer;
    std::vector<std::string> onceEntered;
    std::vector<PreprocessorWarning> warnings;
    std::size_t filesWalked = 0;
    WalkedFiles walked;
    // With UnitOptions::recordInputs: the walk's inputs (UnitInputs.h ids:
    // the files it read, its include lookups), sorted; the header's own
    // file is its includer's input, not its own.
    std::vector<std::uint32_t> inputs;
    std::size_t height = 0; // how much deeper than the header its nested walks went
    // The unit's include depth was passed inside (see UnitPreprocessor.h):
    // the effect then holds only for an entry at `entryDepth` under the same
    // `maxIncludeDepth`, where the walk made `entriesMade` entries first.
    bool cutByDepth = false;
    std::size_t entryDepth = 0;
    std::size_t maxIncludeDepth = 0;
    std::size_t entriesMade = 0;

    std::size_t approximateBytes() const;
};

class IncludeMemo {
public:
    explicit IncludeMemo(std::size_t maxBytes = std::size_t(256) << 20, std::size_t maxEffectsPerHeader = 16);
    IncludeMemo(const IncludeMemo&) = delete;
    IncludeMemo& operator=(const IncludeMemo&) = delete;

    // The effects recorded for `path`, newest last (a snapshot: safe to use
    // while others store).
    std::vector<std::shared_ptr<const HeaderEffect>> effects(const std::string& path) const;
    // The oldest effect recorded for `path` for which `holds` is true, else
    // null. `holds` runs outside the memo's lock (effects, once stored, never
    // change or move), so that a long check holds up no store().
    // `keepsMore`, when given, says whether store() may keep another effect
    // of the header (not when the memo or the header's list is full, or the
    // header is closed).
    std::shared_ptr<const HeaderEffect> find(const std::string& path,
                                             const std::function<bool(const HeaderEffect&)>& holds,
                                             bool* keepsMore = nullptr) const;
    void store(const std::string& path, std::shared_ptr<const HeaderEffect> effect);

    // A header's effects are judged after its first `judgedLookups` lookups
    // (with effects to check): when fewer than one in `minHitShare` found
    // one that held, the header's effects are no longer checked or kept, and
    // the header is walked wherever it is entered. On guarded trees a
    // header's effects seldom hold where it is entered again (each holds
    // only where none of its closure was entered before), and checking up
    // to maxEffectsPerHeader of them, each against its reads, cost more than
    // the walk they would save.
    static constexpr std::uint32_t judgedLookups = 64;
    static constexpr std::uint32_t minHitShare = 4;
    // No effect of `path` is checked or kept from now on (its walks record
    // more than an effect may hold).
    void close(const std::string& path);
    // `path`'s walks cost much expansion for what they record: they may
    // record more (see UnitOptions::maxRecordedNamesOfCostlyWalks). Once
    // set, never cleared.
    void markCostly(const std::string& path);
    bool costly(const std::string& path) const;
    // How many headers are no longer memoised (judged or too large).
    std::size_t closedHeaders() const { return closed.load(std::memory_order_relaxed); }

    std::size_t effectCount() const;
    std::size_t bytes() const;
    std::size_t bound() const { return maxBytes; }

private:
    std::size_t maxBytes;
    std::size_t maxPerHeader;
    // One header's effects: `size` of them published in `items` (made with
    // the first), which has room for maxPerHeader and is written only under
    // the exclusive lock.
    struct List {
        std::unique_ptr<std::shared_ptr<const HeaderEffect>[]> items;
        std::atomic<std::size_t> size{0};
        // The header's first lookups, and how many of them found an effect
        // that held; `closed` once too few did (see find()).
        std::atomic<std::uint32_t> asked{0};
        std::atomic<std::uint32_t> held{0};
        std::atomic<bool> closed{false};
        std::atomic<bool> costly{false};
    };
    // Sets a flag of the header's list (made if new), counting it once.
    void setFlag(const std::string& path, std::atomic<bool> List::*flag, std::atomic<std::size_t>& counted);

    Concurrency::StripedMap<std::string, std::unique_ptr<List>> byPath; // lists are never erased
    std::atomic<std::size_t> count{0};
    std::atomic<std::size_t> held{0};
    mutable std::atomic<std::size_t> closed{0};
    std::atomic<std::size_t> costlyCount{0}; // no lookup while no header is costly
};

} // namespace Preprocessor
