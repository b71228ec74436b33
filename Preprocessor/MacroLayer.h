#pragma once
// MacroLayer: a frozen set of macro names with their final states, as one
// included header's walk left them, that a MacroTable looks through instead
// of copying it (see MacroTable::pushLayer).
//
// A name is either a definition that a HeaderCache holds for its whole life
// (kept as a plain pointer, named by the definition's own name: the cache
// must outlive the layer) or a whole entry (any other state, or a definition
// the cache does not hold). Each name appears once. Lookups hash nothing
// themselves: the caller passes macroNameHash(name). Immutable once built, so
// any number of threads may read one layer at once.

#include "Preprocessor/MacroTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Preprocessor {

class MacroLayer {
public:
    // `defines` and `writes` name distinct macros.
    MacroLayer(std::vector<const MacroDefinition*> defines, std::vector<std::pair<std::string, MacroEntry>> writes);
    MacroLayer(const MacroLayer&) = delete;
    MacroLayer& operator=(const MacroLayer&) = delete;

    // The layer's state of the name, or an empty view.
    MacroView find(std::string_view name, std::uint64_t hash) const;

    std::size_t size() const { return defines.size() + writes.size(); }
    const std::vector<const MacroDefinition*>& cachedDefinitions() const { return defines; }
    const std::vector<std::pair<std::string, MacroEntry>>& entries() const { return writes; }
    // Calls f(name, view, hash) for every name, in no order.
    template <typename F>
    void forEach(F&& f) const
    {
        for (const MacroDefinition* d : defines)
            f(std::string_view(d->name), MacroView{nullptr, d}, d->nameHash ? d->nameHash : macroNameHash(d->name));
        for (std::size_t p = 0; p < writes.size(); ++p)
            f(std::string_view(writes[p].first), MacroView{&writes[p].second, nullptr}, writeHashes[p]);
    }

    // The MacroTable::filterBit of each name, for the table that takes the
    // layer in.
    const std::vector<std::uint16_t>& filterBits() const { return bits; }
    // An estimate of the memory the layer holds besides the definitions.
    std::size_t approximateBytes() const;

private:
    std::vector<const MacroDefinition*> defines;
    std::vector<std::pair<std::string, MacroEntry>> writes;
    std::vector<std::uint64_t> writeHashes;
    // Open addressing over the names: 0 is empty, else the name's position
    // plus one in the low kIndexBits and the top bits of its hash above them.
    std::vector<std::uint32_t> index;
    std::vector<std::uint16_t> bits;
};

} // namespace Preprocessor
