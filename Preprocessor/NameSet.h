#pragma once
// NameSet: a set of macro names for the bookkeeping of one header walk
// (which names it read, which it wrote).
//
// Holds views, not copies: the caller keeps every name it inserts alive as
// long as the set. Open addressing over one flat array, keyed by
// macroNameHash (which the caller usually has already), so an insert
// allocates nothing but the array's growth. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Preprocessor {

class NameSet {
public:
    bool contains(std::string_view name, std::uint64_t hash) const;
    // False when the name was already in the set.
    bool insert(std::string_view name, std::uint64_t hash);
    std::size_t size() const { return count; }
    // Makes room for `names` names in all without growing.
    void reserve(std::size_t names);

private:
    struct Item {
        std::string_view name;
        std::uint64_t hash = 0; // 0: empty (macroNameHash is never 0)
    };
    void grow(std::size_t size);

    std::vector<Item> items; // a power of two in size, or empty
    std::size_t count = 0;
};

} // namespace Preprocessor
