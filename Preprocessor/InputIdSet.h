#pragma once
// A set of UnitInputs.h ids, open addressing over a power-of-two table:
// what a header walk or a unit has read, kept without repeats however many
// effects with overlapping inputs it takes in. Ids are below 2^32 - 1.

#include <cstdint>
#include <vector>

namespace Preprocessor {

class InputIdSet {
public:
    // True when `id` was not in the set (it is now).
    bool insert(std::uint32_t id)
    {
        if ((count + 1) * 4 > slots.size() * 3)
            grow();
        const std::uint32_t key = id + 1; // 0 marks an empty slot
        std::size_t i = spread(key) & (slots.size() - 1);
        while (slots[i] != 0) {
            if (slots[i] == key)
                return false;
            i = (i + 1) & (slots.size() - 1);
        }
        slots[i] = key;
        ++count;
        return true;
    }
    std::size_t size() const { return count; }
    void clear()
    {
        slots = {};
        count = 0;
    }

private:
    static std::size_t spread(std::uint32_t key) { return std::size_t(key) * 0x9E3779B97F4A7C15ull >> 20; }
    void grow()
    {
        std::vector<std::uint32_t> old = std::move(slots);
        slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        count = 0;
        for (const std::uint32_t key : old)
            if (key != 0)
                insert(key - 1);
    }

    std::vector<std::uint32_t> slots;
    std::size_t count = 0;
};

} // namespace Preprocessor
