#pragma once
// IncludeTargets: what each literal #include of a cached header resolved
// to, kept with the header's directives by the first walk that followed it,
// so that later walks (every unit that enters the header, and every guarded
// skip of it) neither ask the resolver nor look the target up in the
// HeaderCache again: on guarded trees those two lookups, made by every
// worker for every include directive of every header a unit enters, were
// most of a unit's time.
//
// A target is kept with the resolver that answered, and used only by walks
// with that resolver. Set once per directive (the first answer wins; every
// answer is the same), read without locks.

#include "Preprocessor/IncludeResolver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Preprocessor {

struct HeaderDirectives;

struct IncludeTarget {
    const IncludeResolver* resolver = nullptr;
    ResolvedInclude resolved;
    // The HeaderCache's directives of the file when Found and readable
    // (valid while the cache lives), else null.
    const HeaderDirectives* header = nullptr;
    // UnitInputs.h ids of the lookup and of the file read, when
    // `hasInputs`.
    bool hasInputs = false;
    std::uint32_t lookupInput = 0;
    std::uint32_t fileInput = 0;
};

class IncludeTargets {
public:
    explicit IncludeTargets(std::size_t directives)
        : slots(std::make_unique<std::atomic<const IncludeTarget*>[]>(directives)), count(directives)
    {
        for (std::size_t i = 0; i < count; ++i)
            slots[i].store(nullptr, std::memory_order_relaxed);
    }
    ~IncludeTargets()
    {
        for (std::size_t i = 0; i < count; ++i)
            delete slots[i].load(std::memory_order_relaxed);
    }
    IncludeTargets(const IncludeTargets&) = delete;
    IncludeTargets& operator=(const IncludeTargets&) = delete;

    // The target of directive `i`, null when none is kept yet.
    const IncludeTarget* get(std::size_t i) const { return i < count ? slots[i].load(std::memory_order_acquire) : nullptr; }
    // Keeps `target` for directive `i` unless one is kept already.
    void set(std::size_t i, std::unique_ptr<IncludeTarget> target) const
    {
        if (i >= count)
            return;
        const IncludeTarget* expected = nullptr;
        if (slots[i].compare_exchange_strong(expected, target.get(), std::memory_order_acq_rel))
            target.release();
    }

private:
    std::unique_ptr<std::atomic<const IncludeTarget*>[]> slots;
    std::size_t count;
};

} // namespace Preprocessor
