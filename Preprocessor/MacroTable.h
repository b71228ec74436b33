#pragma once
// MacroTable: what is known of each macro name at one point of a unit.
//
// A name is in one of three states: Defined (exactly one definition),
// Undefined, or Unknown: it was defined or undefined inside a branch whose
// condition could not be decided (then the table keeps the alternatives, at
// most kMaxAlternatives, each with the text of the condition it was under;
// "undefined" is an alternative too), or the caller's policy says it may be
// defined outside the unit. A name the table has never seen is Undefined
// unless the policy (setOutsidePolicy) says it may be defined outside; then
// it is Unknown with no alternatives.
//
// define() replaces any earlier definition (no diagnostics for a changed
// redefinition). Definitions are immutable and shared: copying a table is
// cheap per name and never copies replacement lists. A table made over() a
// shared base starts as the base without copying it: it holds only the names
// written since (in a flat open-addressing array, no allocation per name
// beyond its spelling), and copying it copies only those. A table also looks
// through the frozen layers pushed onto it (pushLayer: an included header's
// recorded writes), newest first, instead of copying their names; a write
// made after a layer was pushed shadows it, one made before is shadowed by
// it. Past kMaxLayers layers the table copies them into its own names, so a
// lookup probes at most that many layers besides its own names and the base.
// Not thread-safe for writes; a const table (and so a base) may be read from
// many threads.

#include "Preprocessor/PPToken.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Preprocessor {

struct MacroDefinition {
    std::string name;
    bool functionLike = false;
    // Parameter names in order; a variadic macro's last parameter is
    // "__VA_ARGS__" for "..." or the written name for "name...".
    std::vector<std::string> parameters;
    bool variadic = false;
    std::vector<PPToken> replacement;
    // Where it was defined, shared by the definitions of one file; null for
    // predefined and -D.
    std::shared_ptr<const std::string> file;
    std::uint32_t line = 0;
    std::uint64_t nameHash = 0; // macroNameHash(name), set by parseDefine; 0: not computed
    bool cached = false; // held by a HeaderCache for its whole life: others that share it add no memory

    // The index of `name` among the parameters, or -1.
    int parameterIndex(std::string_view name) const;
    // Whether two definitions are the same (names, parameters, replacement
    // spellings and spacing).
    bool sameAs(const MacroDefinition& other) const;
};

// The hash the tables use for a macro name (never 0).
std::uint64_t macroNameHash(std::string_view name);

// A definition read from the body of a #define ("NAME(a, b) a + b"): the
// tokens after the word "define". Null when the body does not start with a
// name or its parameter list is malformed.
std::shared_ptr<const MacroDefinition> parseDefine(const std::vector<PPToken>& body);
// The same, taking the tokens (the replacement list is moved out of them),
// for a caller that sets the definition's place before sharing it.
std::shared_ptr<MacroDefinition> parseDefinition(std::vector<PPToken> body);

// Told of every name a table's state() or find() is asked about.
class ReadObserver {
public:
    virtual ~ReadObserver() = default;
    virtual void read(std::string_view name) = 0;
};

enum class MacroState : std::uint8_t { Undefined, Defined, Unknown };

struct MacroAlternative {
    std::shared_ptr<const MacroDefinition> definition; // null: undefined
    std::string condition;                             // the condition it was under
};

struct MacroEntry {
    MacroState state = MacroState::Undefined;
    std::shared_ptr<const MacroDefinition> definition; // when Defined
    std::vector<MacroAlternative> alternatives;       // when Unknown
};

// What a table holds for a name, without a copy: a whole entry, or a
// definition that a layer keeps alone (the name is then Defined), or nothing.
// Valid while the table is not written and its layers live.
struct MacroView {
    const MacroEntry* entry = nullptr;
    const MacroDefinition* cachedDefinition = nullptr;

    explicit operator bool() const { return entry || cachedDefinition; }
    MacroState state() const { return entry ? entry->state : cachedDefinition ? MacroState::Defined : MacroState::Undefined; }
    // The definition when the name is Defined, else null.
    const MacroDefinition* definition() const
    {
        if (entry)
            return entry->state == MacroState::Defined ? entry->definition.get() : nullptr;
        return cachedDefinition;
    }
    // The state as an entry of its own (a kept definition is shared without
    // a count: its cache outlives the tables).
    MacroEntry copy() const;
};

class MacroLayer;

class MacroTable {
public:
    static constexpr std::size_t kMaxAlternatives = 16;
    static constexpr std::size_t kMaxLayers = 16;

    MacroTable() = default;
    ~MacroTable();
    MacroTable(const MacroTable& other);
    MacroTable& operator=(const MacroTable& other);
    MacroTable(MacroTable&& other) noexcept;
    MacroTable& operator=(MacroTable&& other) noexcept;

    // A table that starts as `base` (its names, not its policy or observer)
    // and shares it.
    static MacroTable over(std::shared_ptr<const MacroTable> base);

    // Makes room for `names` written names without growing (a hint: the
    // table still grows past it).
    void reserve(std::size_t names);
    // How many slots the written names occupy now.
    std::size_t capacity() const { return slots.size(); }
    // How many names the table holds itself (not through its layers or
    // base): a hint for reserve().
    std::size_t ownNames() const { return used; }

    // The storage of large tables that ended is kept (a few of them, in one
    // process-wide pool) for the next tables of the same size: units that
    // follow one another reuse it instead of allocating and clearing it
    // again. This frees what the pool holds. Thread-safe.
    static void releaseSpareStorage();

    void define(std::shared_ptr<const MacroDefinition> definition);
    void undefine(std::string_view name);
    // A #define or #undef inside an undecided branch whose (accumulated)
    // condition is `condition`: the name becomes Unknown and keeps what it
    // was as one alternative and the new one as another. Past
    // kMaxAlternatives the oldest alternatives are dropped.
    void defineUnder(std::shared_ptr<const MacroDefinition> definition, const std::string& condition);
    void undefineUnder(std::string_view name, const std::string& condition);
    // Puts an entry as it is (a recorded effect being applied).
    void set(std::string_view name, MacroEntry entry);
    // Every name of `layer` takes the layer's state, as if set() one by one;
    // the table keeps the layer alive.
    void pushLayer(std::shared_ptr<const MacroLayer> layer);

    MacroState state(std::string_view name) const;
    // The definition when the name is Defined, else null.
    const MacroDefinition* find(std::string_view name) const;
    // What the table holds for the name, else an empty view (the policy is
    // not asked).
    MacroView entry(std::string_view name) const;
    // The entry as the table sees it, the policy applied.
    MacroEntry lookup(std::string_view name) const;

    // Names the table never saw are Unknown when this returns true for them.
    void setOutsidePolicy(std::function<bool(std::string_view)> mayBeDefinedOutside);

    // While set, every state() and find() tells `observer` the name asked
    // (the include memo learns so which names a header read). Null stops it.
    void setReadObserver(ReadObserver* observer);

    // False when the table surely holds no entry for the name: one probe of a
    // bit filter, for scanning code where most words are no macros.
    bool mayHold(std::string_view name) const { return mayHold(macroNameHash(name)); }

    std::size_t size() const;
    // How many layers the table looks through now.
    std::size_t layerCount() const { return layers.size(); }
    // Calls f(name, entry) for every name the table holds, in no order.
    void forEach(const std::function<void(std::string_view, const MacroEntry&)>& f) const;

private:
    struct Slot {
        std::string_view name; // in `names`
        MacroEntry entry;
        std::uint64_t hash = 0;
        std::uint32_t layersBelow = 0; // the layers pushed before its last write
        bool used = false;
    };
    // The name's state in this table (its own names and layers, not its
    // base); `level`, when given, tells where: 0 its own names, l + 1 layer l.
    MacroView find(std::string_view name, std::uint64_t hash, std::size_t* level = nullptr) const;
    // Copies the layers into the table's own names and drops them.
    void flattenLayers();
    // The entry of a name, made if new: as the base or policy sees it when
    // `withPrevious`, else default (for a write that replaces it whole).
    MacroEntry& slot(std::string_view name, bool withPrevious = true);
    MacroEntry& slot(std::string_view name, std::uint64_t hash, bool withPrevious);
    void grow(std::size_t size);
    struct SparePool;
    static SparePool& sparePool();
    static std::vector<Slot> spareSlots(std::size_t size);
    // A copy of `name` that lives as long as the table.
    std::string_view keepName(std::string_view name);
public:
    // The bit of mayHold's filter for a name of macroNameHash `hash`. The
    // filter is large (64 Ki bits) as a unit sees 10,000 names and more.
    static constexpr std::size_t kFilterWords = 1024;
    static std::uint16_t filterBit(std::uint64_t hash) { return std::uint16_t(hash >> 40); }

private:
    bool mayHold(std::uint64_t hash) const
    {
        const std::uint16_t b = filterBit(hash);
        return (filter[b >> 6] >> (b & 63)) & 1;
    }
    void setFilterBit(std::uint64_t hash)
    {
        const std::uint16_t b = filterBit(hash);
        filter[b >> 6] |= std::uint64_t(1) << (b & 63);
    }

    std::vector<Slot> slots; // a power of two in size, or empty
    std::vector<std::unique_ptr<char[]>> names; // the names' spellings, in chunks filled in turn
    char* chunkNext = nullptr; // free space of the last chunk
    std::size_t chunkLeft = 0;
    std::size_t used = 0;
    std::shared_ptr<const MacroTable> base;
    std::vector<std::shared_ptr<const MacroLayer>> layers; // oldest first
    std::function<bool(std::string_view)> outside;
    ReadObserver* observer = nullptr;
    std::array<std::uint64_t, kFilterWords> filter{}; // a bit per filterBit of every name held
};

} // namespace Preprocessor
