/*
 * Builds a fixed hash index over two lists of macro names and answers lookups from it. The
 * constructor hashes the names and fills the slots; find() follows the same probe sequence from
 * the same starting slot. Positions run through `defines` first and then `writes`, and both sides
 * depend on that order.
 */
#include "Preprocessor/MacroLayer.h"

#include <stdexcept>

namespace Preprocessor {

namespace {

constexpr unsigned kIndexBits = 20;
constexpr std::uint32_t kIndexMask = (std::uint32_t(1) << kIndexBits) - 1;

// Moves the top 12 bits of the hash into bits 20 to 31. The slot comes from the low bits, so the
// tag tells apart names that collide there.
std::uint32_t tagOf(std::uint64_t hash) { return std::uint32_t(hash >> (64 - (32 - kIndexBits))) << kIndexBits; }

} // namespace

MacroLayer::MacroLayer(std::vector<const MacroDefinition*> defines_,
                       std::vector<std::pair<std::string, MacroEntry>> writes_)
    : defines(std::move(defines_)), writes(std::move(writes_))
{
    writeHashes.reserve(writes.size());
    for (const auto& w : writes)
        writeHashes.push_back(macroNameHash(w.first));
    const std::size_t n = size();
    if (n == 0)
        return;
    // Position plus one must fit in 20 bits.
    if (n >= kIndexMask)
        throw std::length_error("a macro layer of more than a million names");
    // A power of two lets a mask replace the modulo: 10 names fit in 16 slots, 11 need 32. The
    // free slots are what ends a probe in find().
    std::size_t slots = 16;
    while (slots * 2 < n * 3) // at most two thirds full
        slots *= 2;
    index.assign(slots, 0);
    bits.reserve(n);
    const std::size_t mask = slots - 1;
    const auto put = [&](std::uint64_t hash, std::size_t position) {
        std::size_t i = std::size_t(hash) & mask;
        while (index[i] != 0)
            i = (i + 1) & mask;
        // Adding one keeps a used slot from being 0, the mark for empty.
        index[i] = tagOf(hash) | std::uint32_t(position + 1);
        bits.push_back(MacroTable::filterBit(hash));
    };
    for (std::size_t p = 0; p < defines.size(); ++p)
        put(defines[p]->nameHash ? defines[p]->nameHash : macroNameHash(defines[p]->name), p);
    for (std::size_t p = 0; p < writes.size(); ++p)
        put(writeHashes[p], defines.size() + p);
}

MacroView MacroLayer::find(std::string_view name, std::uint64_t hash) const
{
    if (index.empty())
        return {};
    const std::size_t mask = index.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
        const std::uint32_t e = index[i];
        if (e == 0)
            return {};
        if ((e & ~kIndexMask) != tag)
            continue;
        const std::size_t p = (e & kIndexMask) - 1;
        if (p < defines.size()) {
            const MacroDefinition* d = defines[p];
            if (d->name == name)
                return MacroView{nullptr, d};
        } else {
            const auto& w = writes[p - defines.size()];
            // Comparing the full hash first avoids most string comparisons.
            if (writeHashes[p - defines.size()] == hash && w.first == name)
                return MacroView{&w.second, nullptr};
        }
    }
}

std::size_t MacroLayer::approximateBytes() const
{
    std::size_t n = sizeof(MacroLayer) + defines.size() * sizeof(void*) + index.size() * sizeof(std::uint32_t) +
                    writeHashes.size() * sizeof(std::uint64_t) + bits.size() * sizeof(std::uint16_t);
    for (const auto& w : writes)
        n += w.first.size() + sizeof(w);
    return n;
}

} // namespace Preprocessor
