/*
 * Parses macro definitions and keeps the state of each macro name in a hash table stacked on
 * shared, read-only data. Writes go through slot(), which finds or makes the name's own entry and
 * notes how many layers it now hides. Reads go through entry(): the bit filter first, then the
 * table's own names and layers, then the same in each base below, and the outside policy answers
 * for names found nowhere. The filter must therefore cover whatever slots, layers and base hold.
 * Large slot arrays pass from ended tables to new ones through a pool under a mutex.
 */
#include "Preprocessor/MacroTable.h"

#include "Preprocessor/MacroLayer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Preprocessor {

// Spellings must match exactly. parseDefinition() also uses this to refuse a repeated parameter,
// as in A(x, x).
int MacroDefinition::parameterIndex(std::string_view parameter) const
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] == parameter)
            return int(i);
    return -1;
}

bool MacroDefinition::sameAs(const MacroDefinition& other) const
{
    // The equal sizes checked here make the indexing below valid. The file and line of the
    // definitions play no part.
    if (name != other.name || functionLike != other.functionLike || variadic != other.variadic ||
        parameters != other.parameters || replacement.size() != other.replacement.size())
        return false;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const PPToken& a = replacement[i];
        const PPToken& b = other.replacement[i];
        // The space before the first replacement token does not count, as it only separates the
        // head from the replacement.
        if (a.text != b.text || (i > 0 && a.spaceBefore != b.spaceBefore))
            return false;
    }
    return true;
}

std::shared_ptr<const MacroDefinition> parseDefine(const std::vector<PPToken>& body)
{
    return parseDefinition(body);
}

// Reads the head with index i and keeps what follows as the replacement. For NAME(a, b) a + b the
// head is six tokens, so i ends at 6 and the last three remain.
std::shared_ptr<MacroDefinition> parseDefinition(std::vector<PPToken> body)
{
    if (body.empty() || !body[0].isWord())
        return nullptr;
    auto macro = std::make_shared<MacroDefinition>();
    macro->name = body[0].text;
    // Kept with the definition so that define() need not hash the name again.
    macro->nameHash = macroNameHash(macro->name);
    macro->line = body[0].line;
    std::size_t i = 1;
    // Only a parenthesis that touches the name opens a parameter list: A(x) takes a parameter,
    // while A (x) has none and is replaced by (x).
    if (i < body.size() && body[i].text == "(" && !body[i].spaceBefore) {
        macro->functionLike = true;
        ++i;
        bool expectName = true; // at the start or after a comma
        // Tells an empty list from a trailing comma: A() is accepted, while in A(x,) a name is
        // still expected when the parenthesis closes, which is refused.
        bool first = true;
        for (;;) {
            // The tokens ended before the closing parenthesis.
            if (i >= body.size())
                return nullptr;
            const PPToken& t = body[i++];
            if (t.text == ")") {
                if (expectName && !first)
                    return nullptr;
                break;
            }
            if (macro->variadic)
                return nullptr; // "..." must be the last parameter
            if (expectName) {
                if (t.text == "...") {
                    macro->variadic = true;
                    macro->parameters.push_back("__VA_ARGS__");
                } else if (t.isWord()) {
                    if (macro->parameterIndex(t.text) >= 0)
                        return nullptr;
                    macro->parameters.push_back(t.text);
                    // The named form, as in args...: the written name stays the parameter, and no
                    // __VA_ARGS__ is added.
                    if (i < body.size() && body[i].text == "...") {
                        macro->variadic = true;
                        ++i;
                    }
                } else {
                    return nullptr;
                }
                expectName = false;
            } else if (t.text == ",") {
                expectName = true;
            } else {
                return nullptr;
            }
            first = false;
        }
    }
    body.erase(body.begin(), body.begin() + std::ptrdiff_t(i));
    macro->replacement = std::move(body);
    macro->replacement.shrink_to_fit(); // caches keep definitions for the whole run
    if (!macro->replacement.empty())
        macro->replacement.front().spaceBefore = false;
    return macro;
}

// Slot arrays of ended tables, cleared, for the next tables of their size.
// Never destroyed: tables that end during static destruction still find it.
struct MacroTable::SparePool {
    static constexpr std::size_t kMinSlots = 1024;
    // Bounds the memory the pool can hold; once it is full, the array of an ended table is simply
    // freed.
    static constexpr std::size_t kMaxArrays = 32;
    std::mutex mutex;
    std::vector<std::vector<Slot>> arrays;
};

MacroTable::SparePool& MacroTable::sparePool()
{
    static SparePool* pool = new SparePool;
    return *pool;
}

MacroTable::~MacroTable()
{
    // Small arrays are not worth pooling. A moved-from table has no slots and leaves here too.
    if (slots.size() < SparePool::kMinSlots)
        return;
    // Clearing drops the references to definitions and the views into this table's name chunks,
    // which die with it. It is done before the lock is taken, so other threads do not wait for it.
    for (Slot& s : slots)
        if (s.used)
            s = Slot();
    SparePool& pool = sparePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.arrays.size() < SparePool::kMaxArrays)
        pool.arrays.push_back(std::move(slots));
}

// Returns an array of exactly `size` unused slots. Pooled arrays were cleared by the destructor,
// so they look like new ones; a new one is allocated after the lock is released.
std::vector<MacroTable::Slot> MacroTable::spareSlots(std::size_t size)
{
    std::vector<Slot> found;
    {
        SparePool& pool = sparePool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (std::size_t i = pool.arrays.size(); i-- > 0;) {
            if (pool.arrays[i].size() == size) {
                found = std::move(pool.arrays[i]);
                pool.arrays.erase(pool.arrays.begin() + std::ptrdiff_t(i));
                return found;
            }
        }
    }
    return std::vector<Slot>(size);
}

void MacroTable::releaseSpareStorage()
{
    std::vector<std::vector<Slot>> arrays; // freed after the lock is let go
    SparePool& pool = sparePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    arrays.swap(pool.arrays);
}

MacroTable::MacroTable(const MacroTable& other) { *this = other; }

MacroTable& MacroTable::operator=(const MacroTable& other)
{
    if (this == &other)
        return *this;
    // The copied slots still view the other table's name chunks, so each used name is stored again
    // in chunks of this table. Setting chunkLeft to 0 makes keepName() start a new chunk instead
    // of writing into one just freed.
    slots = other.slots;
    names.clear();
    chunkLeft = 0;
    for (Slot& s : slots)
        if (s.used)
            s.name = keepName(s.name);
    used = other.used;
    base = other.base;
    layers = other.layers;
    outside = other.outside;
    // The copy reports its reads to the same observer.
    observer = other.observer;
    filter = other.filter;
    return *this;
}

MacroTable::MacroTable(MacroTable&& other) noexcept { *this = std::move(other); }

MacroTable& MacroTable::operator=(MacroTable&& other) noexcept
{
    if (this == &other)
        return *this;
    slots = std::move(other.slots);
    names = std::move(other.names); // the chunks stay where they are: the names' views stay valid
    chunkNext = other.chunkNext;
    chunkLeft = other.chunkLeft;
    used = other.used;
    base = std::move(other.base);
    layers = std::move(other.layers);
    outside = std::move(other.outside);
    observer = other.observer;
    // The filter is copied, and the other table keeps its bits. Stale bits cost a needless search
    // there but cannot hide a name.
    filter = other.filter;
    other.slots.clear();
    other.names.clear();
    other.chunkNext = nullptr;
    other.chunkLeft = 0;
    // Must fall to zero together with the slots, so that the next write there allocates a new
    // array.
    other.used = 0;
    other.layers.clear();
    return *this;
}

std::string_view MacroTable::keepName(std::string_view name)
{
    constexpr std::size_t kChunk = 16384;
    // A name that does not fit gives up the rest of the current chunk. With 10 bytes left, a name
    // of 12 starts a new chunk of 16384 and leaves 16372; a name longer than a chunk gets one of
    // its own size. Chunks never move, so views handed out earlier stay valid.
    if (name.size() > chunkLeft) {
        const std::size_t size = std::max(kChunk, name.size());
        names.push_back(std::make_unique<char[]>(size));
        chunkNext = names.back().get();
        chunkLeft = size;
    }
    std::copy(name.begin(), name.end(), chunkNext);
    const std::string_view kept(chunkNext, name.size());
    chunkNext += name.size();
    chunkLeft -= name.size();
    return kept;
}

MacroTable MacroTable::over(std::shared_ptr<const MacroTable> base)
{
    MacroTable table;
    // entry() asks just the top table's filter, so it must include the base's names from the
    // start. It is read before the base pointer is moved away.
    if (base)
        table.filter = base->filter;
    table.base = std::move(base);
    return table;
}

std::uint64_t macroNameHash(std::string_view name)
{
    // Eight bytes at a time: names are short, and every write and lookup of
    // a unit hashes one.
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    // The length goes in first because the tail is padded with zeros: without it, a name and the
    // same name followed by a zero byte would feed in the same words.
    std::uint64_t h = name.size() * k;
    const char* p = name.data();
    std::size_t left = name.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t w;
        // memcpy allows unaligned names. The words follow the machine's byte order, so hashes may
        // differ between platforms. A name of 19 characters gives two whole words and a tail of
        // three bytes.
        std::memcpy(&w, p, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    if (left) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, left);
        h = (h ^ w) * k;
    }
    // Folds the high bits down, since slots are chosen by the low bits.
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    // Zero is reserved for a definition whose hash was not computed.
    return h ? h : 1;
}

// Moves the entries into an array of `size` slots, which must be a power of two for the mask and
// larger than the number of names, or the probing would not end. The stored hashes are reused, and
// the names need no comparing as they are distinct.
void MacroTable::grow(std::size_t size)
{
    std::vector<Slot> old = std::move(slots);
    slots = size >= SparePool::kMinSlots ? spareSlots(size) : std::vector<Slot>(size);
    const std::size_t mask = slots.size() - 1;
    for (Slot& s : old) {
        if (!s.used)
            continue;
        std::size_t i = std::size_t(s.hash) & mask;
        while (slots[i].used)
            i = (i + 1) & mask;
        slots[i] = std::move(s);
    }
}

// Counts names in total, not in addition to those held, and keeps the array at most three quarters
// full. For 100 names, 64 and 128 slots are too few (400 > 384), so it takes 256.
void MacroTable::reserve(std::size_t count)
{
    std::size_t size = slots.empty() ? 64 : slots.size();
    while (count * 4 > size * 3)
        size *= 2;
    if (size > slots.size())
        grow(size);
}

MacroEntry& MacroTable::slot(std::string_view name, bool withPrevious)
{
    return slot(name, macroNameHash(name), withPrevious);
}

// The returned reference holds until the array grows, so it must be used before the next write.
// Without `withPrevious` an existing entry comes back as it was, possibly older than a layer's
// state, and the caller must replace all of it.
MacroEntry& MacroTable::slot(std::string_view name, std::uint64_t hash, bool withPrevious)
{
    // Growing before the search leaves at least one unused slot, which is what ends the probing
    // here and in find().
    if ((used + 1) * 4 > slots.size() * 3)
        grow(!slots.empty() ? slots.size() * 2 : base ? 1024 : 64);
    const std::size_t mask = slots.size() - 1;
    std::size_t i = std::size_t(hash) & mask;
    for (; slots[i].used; i = (i + 1) & mask) {
        Slot& s = slots[i];
        if (s.hash != hash || s.name != name)
            continue;
        // Brings the entry up to date before a conditional write builds on it. If it was last
        // written above one layer and there are now three, layers 2 and 1 are asked in that order,
        // and the first that has the name wins.
        if (withPrevious && s.layersBelow < layers.size()) {
            // A layer pushed since the last write may hold the name.
            for (std::size_t l = layers.size(); l-- > s.layersBelow;) {
                if (const MacroView v = layers[l]->find(name, hash)) {
                    s.entry = v.copy();
                    break;
                }
            }
        }
        // From here on the entry hides the layers pushed so far.
        s.layersBelow = std::uint32_t(layers.size());
        return s.entry;
    }
    Slot& fresh = slots[i];
    // Runs while the slot is still unused, so lookup() passes over it and finds what the layers,
    // the base or the policy say.
    if (withPrevious)
        fresh.entry = lookup(name);
    fresh.name = keepName(name);
    fresh.hash = hash;
    fresh.layersBelow = std::uint32_t(layers.size());
    fresh.used = true;
    ++used;
    // Without this bit entry() would report the name as not held.
    setFilterBit(hash);
    return fresh.entry;
}

void MacroTable::pushLayer(std::shared_ptr<const MacroLayer> layer)
{
    if (!layer || layer->size() == 0)
        return;
    // The upper bits of b choose the word and the low six the bit: 200 is bit 8 of word 3.
    for (const std::uint16_t b : layer->filterBits())
        filter[b >> 6] |= std::uint64_t(1) << (b & 63);
    layers.push_back(std::move(layer));
    if (layers.size() > kMaxLayers)
        flattenLayers();
}

// Applies the layers from oldest to newest, with layersBelow as the mark of how far a name is
// settled. A name written above two layers has 2: layers 0 and 1 leave it alone, while layer 2
// replaces it and sets 3.
void MacroTable::flattenLayers()
{
    std::size_t total = used;
    for (const auto& layer : layers)
        total += layer->size();
    // The total may count a name several times, so it is an upper bound. The loop below inserts
    // without checking for room and relies on this.
    reserve(total);
    for (std::size_t l = 0; l < layers.size(); ++l) {
        layers[l]->forEach([&](std::string_view name, const MacroView& view, std::uint64_t hash) {
            const std::size_t mask = slots.size() - 1;
            std::size_t i = std::size_t(hash) & mask;
            for (; slots[i].used; i = (i + 1) & mask) {
                Slot& s = slots[i];
                if (s.hash == hash && s.name == name) {
                    if (s.layersBelow <= l) { // written before this layer: the layer's state wins
                        s.entry = view.copy();
                        s.layersBelow = std::uint32_t(l + 1);
                    }
                    return;
                }
            }
            // No filter bit is set here, as pushLayer() has already added the layer's bits.
            Slot& fresh = slots[i];
            fresh.entry = view.copy();
            fresh.name = keepName(name);
            fresh.hash = hash;
            fresh.layersBelow = std::uint32_t(l + 1);
            fresh.used = true;
            ++used;
        });
    }
    layers.clear();
    // The counts refer to layers that are gone. Left as they were, they would make an entry hide
    // layers pushed later.
    for (Slot& s : slots)
        s.layersBelow = 0;
}

void MacroTable::define(std::shared_ptr<const MacroDefinition> definition)
{
    if (!definition)
        return;
    // The definition is moved away only after slot() has read its name and hash.
    MacroEntry& e = definition->nameHash ? slot(definition->name, definition->nameHash, false)
                                         : slot(definition->name, false);
    e.state = MacroState::Defined;
    e.alternatives.clear();
    e.definition = std::move(definition);
}

void MacroTable::undefine(std::string_view name)
{
    // The entry stays as Undefined rather than being removed, because it must hide the name in the
    // base, in older layers and from the outside policy.
    MacroEntry& e = slot(name, false);
    e.state = MacroState::Undefined;
    e.definition.reset();
    e.alternatives.clear();
}

namespace {

// The alternatives an entry stands for, before a conditional change.
std::vector<MacroAlternative> alternativesOf(const MacroEntry& e)
{
    // A settled state becomes one alternative with an empty condition. A name that is Unknown by
    // policy alone gives an empty list.
    switch (e.state) {
    case MacroState::Defined: return {MacroAlternative{e.definition, std::string()}};
    case MacroState::Undefined: return {MacroAlternative{nullptr, std::string()}};
    case MacroState::Unknown: return e.alternatives;
    }
    return {};
}

void addAlternative(MacroEntry& e, MacroAlternative alternative)
{
    std::vector<MacroAlternative> list = alternativesOf(e);
    list.push_back(std::move(alternative));
    // Drops from the front, where the oldest are: a 17th alternative pushes out the first.
    if (list.size() > MacroTable::kMaxAlternatives)
        list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - MacroTable::kMaxAlternatives));
    e.state = MacroState::Unknown;
    e.definition.reset();
    e.alternatives = std::move(list);
}

} // namespace

void MacroTable::defineUnder(std::shared_ptr<const MacroDefinition> definition, const std::string& condition)
{
    if (!definition)
        return;
    // Asks for the previous state, which becomes the alternative before the new one.
    MacroEntry& e = slot(definition->name);
    addAlternative(e, MacroAlternative{std::move(definition), condition});
}

void MacroTable::undefineUnder(std::string_view name, const std::string& condition)
{
    // For a name not held and not covered by the policy, this gives Unknown with two undefined
    // alternatives, the first without a condition.
    addAlternative(slot(name), MacroAlternative{nullptr, condition});
}

void MacroTable::set(std::string_view name, MacroEntry entry) { slot(name, false) = std::move(entry); }

MacroEntry MacroView::copy() const
{
    if (entry)
        return *entry;
    MacroEntry e;
    if (cachedDefinition) {
        e.state = MacroState::Defined;
        // The aliasing constructor with an empty owner gives a pointer that neither counts nor
        // frees the definition.
        e.definition = std::shared_ptr<const MacroDefinition>(std::shared_ptr<const MacroDefinition>(), cachedDefinition);
    }
    return e;
}

MacroView MacroTable::find(std::string_view name, std::uint64_t hash, std::size_t* level) const
{
    std::uint32_t below = 0; // the layers older than the table's own write of the name
    const MacroEntry* written = nullptr;
    if (!slots.empty()) {
        const std::size_t mask = slots.size() - 1;
        // Names are not removed one by one, so an unused slot proves that the name has no entry of
        // its own.
        for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (!s.used)
                break;
            if (s.hash == hash && s.name == name) {
                written = &s.entry;
                below = s.layersBelow;
                break;
            }
        }
    }
    // Goes from the newest layer down and stops at those the own write hides. If none has the
    // name, the own write answers, or an empty view when there is none.
    for (std::size_t l = layers.size(); l-- > below;) {
        if (const MacroView v = layers[l]->find(name, hash)) {
            if (level)
                *level = l + 1;
            return v;
        }
    }
    if (level)
        *level = 0;
    return MacroView{written, nullptr};
}

MacroView MacroTable::entry(std::string_view name) const
{
    const std::uint64_t hash = macroNameHash(name);
    if (!mayHold(hash))
        return {};
    // The nearest table that holds the name decides. An Undefined entry is a non-empty view too,
    // so an undefine here ends the search before the base.
    for (const MacroTable* t = this; t; t = t->base.get())
        if (const MacroView v = t->find(name, hash))
            return v;
    return {};
}

MacroState MacroTable::state(std::string_view name) const
{
    // Told before the search, so names that are not held are reported as well. entry() and
    // lookup() report nothing.
    if (observer)
        observer->read(name);
    if (const MacroView v = entry(name))
        return v.state();
    // Asks this table's policy; one set on a base has no say.
    return outside && outside(name) ? MacroState::Unknown : MacroState::Undefined;
}

const MacroDefinition* MacroTable::find(std::string_view name) const
{
    if (observer)
        observer->read(name);
    // Null does not tell Undefined from Unknown; state() does.
    return entry(name).definition();
}

MacroEntry MacroTable::lookup(std::string_view name) const
{
    if (const MacroView v = entry(name))
        return v.copy();
    MacroEntry e;
    if (outside && outside(name))
        e.state = MacroState::Unknown;
    return e;
}

void MacroTable::setOutsidePolicy(std::function<bool(std::string_view)> mayBeDefinedOutside)
{
    outside = std::move(mayBeDefinedOutside);
}

void MacroTable::setReadObserver(ReadObserver* readObserver) { observer = readObserver; }

// Walks all names to count those visible, including Undefined ones, so it costs far more than
// ownNames().
std::size_t MacroTable::size() const
{
    std::size_t n = 0;
    forEach([&](std::string_view, const MacroEntry&) { ++n; });
    return n;
}

void MacroTable::forEach(const std::function<void(std::string_view, const MacroEntry&)>& f) const
{
    // Each name once, in the state the table sees: where find() resolves it.
    // `level`: 0 for a table's own names, l + 1 for its layer l.
    const auto visible = [&](const MacroTable* holder, std::string_view name, std::uint64_t hash, std::size_t level) {
        // A table nearer the top that holds the name hides it in `holder`.
        for (const MacroTable* t = this; t != holder; t = t->base.get())
            if (t->find(name, hash))
                return false;
        std::size_t found = 0;
        // Within one table just the place that find() settles on reports the name. If layers 0 and
        // 2 both have it, the level found is 3, so layer 2 reports it and layer 0 does not.
        holder->find(name, hash, &found);
        return found == level;
    };
    for (const MacroTable* t = this; t; t = t->base.get()) {
        for (const Slot& s : t->slots)
            if (s.used && visible(t, s.name, s.hash, 0))
                f(s.name, s.entry);
        for (std::size_t l = 0; l < t->layers.size(); ++l) {
            t->layers[l]->forEach([&](std::string_view name, const MacroView& view, std::uint64_t hash) {
                if (visible(t, name, hash, l + 1))
                    f(name, view.copy());
            });
        }
    }
}

} // namespace Preprocessor
