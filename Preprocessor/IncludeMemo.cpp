/*
 * Remembers what walking a header did, as HeaderEffect objects listed by path, so that a later
 * walk can look for one that fits its own state. Callers judge the fit through a callback, and
 * fingerprints reduce a macro's state to one number for comparing. Effects are only ever appended,
 * and a list's atomic size publishes them to readers. Byte and per-header limits bound what is
 * kept, and a header whose lookups seldom succeed is closed. WalkedFiles is a separate, compact
 * record of paths as bits.
 */
#include "Preprocessor/IncludeMemo.h"

namespace Preprocessor {

// Derives two bit positions from one hash, the second from its upper half. Different paths can
// share bits, so set bits do not prove that a path was added, while a clear one proves that it was
// not. The word count must not be zero.
WalkedFiles::Probe WalkedFiles::probe(const std::string& path)
{
    const std::uint64_t h = std::hash<std::string>{}(path);
    const std::size_t count = words * 64;
    return {std::size_t(h % count), std::size_t((h >> 32) * 0x9E3779B97F4A7C15ull % count)};
}

void WalkedFiles::add(const std::string& path)
{
    const Probe p = probe(path);
    bits[p.a / 64] |= std::uint64_t(1) << (p.a % 64);
    bits[p.b / 64] |= std::uint64_t(1) << (p.b % 64);
}

namespace {

struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(std::string_view s)
    {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // The length separates neighbouring strings: without it "ab", "c" and "a", "bc" would feed
        // the same bytes.
        number(s.size());
    }
    void number(std::uint64_t n)
    {
        // Eight bytes go in whatever the value, lowest first, so the result does not depend on the
        // machine's byte order.
        for (int i = 0; i < 8; ++i) {
            h ^= (n >> (i * 8)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    // The macro's name, file and line are left out, so equal definitions from different places
    // give the same number. The first number tells apart no definition (0), object-like (1) and
    // function-like (2).
    void definition(const MacroDefinition* d)
    {
        if (!d) {
            number(0);
            return;
        }
        number(d->functionLike ? 2 : 1);
        number(d->variadic ? 1 : 0);
        for (const std::string& p : d->parameters)
            bytes(p);
        number(d->replacement.size());
        for (const PPToken& t : d->replacement) {
            bytes(t.text);
            // Spacing counts because stringizing can make it visible.
            number(t.spaceBefore ? 1 : 0);
        }
    }
};

std::size_t definitionBytes(const MacroDefinition* d)
{
    // Cached definitions belong to the header cache and would otherwise be charged to the memo as
    // well.
    if (!d || d->cached)
        return 0;
    std::size_t n = sizeof(MacroDefinition) + d->name.size();
    for (const PPToken& t : d->replacement)
        n += sizeof(PPToken) + t.text.size();
    return n;
}

} // namespace

std::uint64_t stateFingerprint(const MacroView& view)
{
    // An entry takes precedence. Otherwise the state and the cached definition are mixed in the
    // same order as for a Defined entry, so both forms of one definition agree when the view's
    // state is Defined.
    if (view.entry)
        return stateFingerprint(*view.entry);
    Hasher h;
    h.number(std::uint64_t(view.state()));
    if (view.cachedDefinition)
        h.definition(view.cachedDefinition);
    return h.h;
}

std::uint64_t stateFingerprint(const MacroEntry& entry)
{
    Hasher h;
    h.number(std::uint64_t(entry.state));
    if (entry.state == MacroState::Defined)
        h.definition(entry.definition.get());
    if (entry.state == MacroState::Unknown) {
        // Alternatives are mixed in list order, so the same ones in another order give another
        // fingerprint.
        h.number(entry.alternatives.size());
        for (const MacroAlternative& a : entry.alternatives) {
            h.definition(a.definition.get());
            h.bytes(a.condition);
        }
    }
    return h.h;
}

std::size_t HeaderEffect::approximateBytes() const
{
    std::size_t n = sizeof(HeaderEffect) + inputs.size() * sizeof(std::uint32_t);
    for (const auto& r : reads)
        n += r.first.size() + 48;
    for (const auto& r : onceReads)
        n += r.first.size() + 40;
    if (layer) {
        n += layer->approximateBytes();
        for (const MacroDefinition* d : layer->cachedDefinitions())
            n += definitionBytes(d);
    }
    // Gives the loop below something empty to run over when there is no layer.
    static const std::vector<std::pair<std::string, MacroEntry>> none;
    for (const auto& w : layer ? layer->entries() : none) {
        n += 32;
        // Definitions are shared with the units' tables, but counted here as
        // the memo may be the last holder, unless the header cache holds them.
        n += definitionBytes(w.second.definition.get());
        for (const MacroAlternative& a : w.second.alternatives)
            n += definitionBytes(a.definition.get()) + a.condition.size();
    }
    for (const auto& o : onceEntered)
        n += o.size() + 32;
    for (const auto& w : warnings)
        n += w.file.size() + w.subject.size() + w.message.size() + sizeof(PreprocessorWarning);
    return n;
}

IncludeMemo::IncludeMemo(std::size_t maxBytes_, std::size_t maxEffectsPerHeader)
    : maxBytes(maxBytes_), maxPerHeader(maxEffectsPerHeader)
{
}

std::vector<std::shared_ptr<const HeaderEffect>> IncludeMemo::effects(const std::string& path) const
{
    const std::unique_ptr<List>* known = byPath.find(path);
    if (!known)
        return {};
    const List& list = **known;
    // The acquire makes the first n items visible. The copies returned share ownership of the
    // effects.
    const std::size_t n = list.size.load(std::memory_order_acquire);
    return std::vector<std::shared_ptr<const HeaderEffect>>(list.items.get(), list.items.get() + n);
}

std::shared_ptr<const HeaderEffect> IncludeMemo::find(const std::string& path,
                                                      const std::function<bool(const HeaderEffect&)>& holds,
                                                      bool* keepsMore) const
{
    // Less room than a small effect takes: nothing more is kept.
    if (keepsMore)
        *keepsMore = held.load(std::memory_order_relaxed) + 256 <= maxBytes && maxPerHeader > 0;
    // A closed list must still be looked up although no effect is kept, since it turns keepsMore
    // to false.
    if (count.load(std::memory_order_relaxed) == 0 && closed.load(std::memory_order_relaxed) == 0)
        return nullptr; // nothing kept: no lock to take
    const std::unique_ptr<List>* known = byPath.find(path);
    if (!known)
        return nullptr;
    List& list = **known;
    // The first `n` items are published and stay as they are.
    const std::size_t n = list.size.load(std::memory_order_acquire);
    const bool closedList = list.closed.load(std::memory_order_relaxed);
    if (keepsMore && (closedList || n >= maxPerHeader))
        *keepsMore = false;
    if (closedList)
        return nullptr;
    std::shared_ptr<const HeaderEffect> found;
    // The first effect in storing order that holds wins; later ones are not tried.
    for (std::size_t i = 0; i < n && !found; ++i)
        if (holds(*list.items[i]))
            found = list.items[i];
    // Counted until judged (then the counts are no longer written, so that
    // a header every worker enters costs no shared writes).
    if (n > 0 && list.asked.load(std::memory_order_relaxed) < judgedLookups) {
        const std::uint32_t hits = found ? list.held.fetch_add(1, std::memory_order_relaxed) + 1
                                         : list.held.load(std::memory_order_relaxed);
        // Only the lookup that brings asked to exactly judgedLookups decides. If that were 64 and
        // minHitShare 8, 7 hits would close the list (56 < 64) and 8 would keep it open. The
        // deciding lookup still returns what it found.
        if (list.asked.fetch_add(1, std::memory_order_relaxed) + 1 == judgedLookups &&
            hits * minHitShare < judgedLookups) {
            list.closed.store(true, std::memory_order_relaxed);
            closed.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return found;
}

void IncludeMemo::store(const std::string& path, std::shared_ptr<const HeaderEffect> effect)
{
    if (!effect || maxPerHeader == 0)
        return;
    const std::size_t size = effect->approximateBytes() + path.size();
    // Take the room first, give it back when the header's list is full.
    std::size_t before = held.load(std::memory_order_relaxed);
    // A failed exchange reloads before, so the limit is checked again against the new total. With
    // a limit of 1000 and 900 held, an effect of 150 is refused.
    do {
        if (before + size > maxBytes)
            return;
    } while (!held.compare_exchange_weak(before, before + size, std::memory_order_relaxed));
    const bool kept = byPath.update(path, [&](std::unique_ptr<List>& list) {
        if (!list)
            list = std::make_unique<List>();
        if (list->closed.load(std::memory_order_relaxed))
            return false;
        // The array has its full length from the start and is never reallocated, so readers can
        // index it while an effect is appended.
        if (!list->items) // made with the first effect: a closed header's list has none
            list->items = std::make_unique<std::shared_ptr<const HeaderEffect>[]>(maxPerHeader);
        const std::size_t n = list->size.load(std::memory_order_relaxed);
        if (n >= maxPerHeader)
            return false;
        // The item must be in place before the size is raised: a reader that sees the new size
        // reads this element at once.
        list->items[n] = std::move(effect);
        list->size.store(n + 1, std::memory_order_release);
        return true;
    });
    if (kept)
        count.fetch_add(1, std::memory_order_relaxed);
    else
        held.fetch_sub(size, std::memory_order_relaxed);
}

// Makes the list if needed, so a header can be flagged before it has any effect. The exchange
// returns the old value, so setting a flag again here does not raise the counter.
void IncludeMemo::setFlag(const std::string& path, std::atomic<bool> List::*flag, std::atomic<std::size_t>& counted)
{
    byPath.update(path, [&](std::unique_ptr<List>& list) {
        if (!list)
            list = std::make_unique<List>();
        if (!((*list).*flag).exchange(true, std::memory_order_relaxed))
            counted.fetch_add(1, std::memory_order_relaxed);
    });
}

// Effects already stored stay in memory and in the byte count; find() stops returning them and
// store() adds no more.
void IncludeMemo::close(const std::string& path) { setFlag(path, &List::closed, closed); }

void IncludeMemo::markCostly(const std::string& path) { setFlag(path, &List::costly, costlyCount); }

bool IncludeMemo::costly(const std::string& path) const
{
    // While no header is marked, the map lookup is spared.
    if (costlyCount.load(std::memory_order_relaxed) == 0)
        return false;
    const std::unique_ptr<List>* known = byPath.find(path);
    return known && (*known)->costly.load(std::memory_order_relaxed);
}

std::size_t IncludeMemo::effectCount() const { return count.load(std::memory_order_relaxed); }

std::size_t IncludeMemo::bytes() const { return held.load(std::memory_order_relaxed); }

} // namespace Preprocessor
