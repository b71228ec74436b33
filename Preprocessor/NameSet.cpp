/*
 * Open addressing with linear probing: hash & (size - 1) picks the first slot, and a zero hash
 * marks a free one. insert makes room before it probes, so the loops always meet a free slot and
 * end. No name is ever removed, so a free slot proves that the name is absent.
 */
#include "Preprocessor/NameSet.h"

namespace Preprocessor {

bool NameSet::contains(std::string_view name, std::uint64_t hash) const
{
    if (items.empty())
        return false;
    const std::size_t mask = items.size() - 1;
    for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
        const Item& item = items[i];
        if (item.hash == 0)
            return false;
        if (item.hash == hash && item.name == name)
            return true;
    }
}

bool NameSet::insert(std::string_view name, std::uint64_t hash)
{
    // Keeps a quarter of the slots free: the 49th name in 64 slots gives 196 > 192 and doubles the
    // table.
    if ((count + 1) * 4 > items.size() * 3)
        grow(items.empty() ? 64 : items.size() * 2);
    const std::size_t mask = items.size() - 1;
    std::size_t i = std::size_t(hash) & mask;
    for (; items[i].hash != 0; i = (i + 1) & mask)
        if (items[i].hash == hash && items[i].name == name)
            return false;
    items[i] = Item{name, hash};
    ++count;
    return true;
}

void NameSet::reserve(std::size_t names)
{
    std::size_t size = items.empty() ? 64 : items.size();
    while (names * 4 > size * 3)
        size *= 2;
    if (size > items.size())
        grow(size);
}

void NameSet::grow(std::size_t size)
{
    std::vector<Item> old(size);
    old.swap(items);
    const std::size_t mask = items.size() - 1;
    // The mask has changed, so each name needs a new slot; the names are distinct already and need
    // no comparing.
    for (const Item& item : old) {
        if (item.hash == 0)
            continue;
        std::size_t i = std::size_t(item.hash) & mask;
        while (items[i].hash != 0)
            i = (i + 1) & mask;
        items[i] = item;
    }
}

} // namespace Preprocessor
