#pragma once
// StripedMap: a hash map that many threads read and fill at once, cut into
// stripes by the key's hash, each with its own reader-writer lock on its own
// cache line: readers of different keys do not take turns on one lock word
// (which, read by every worker for every included file, cost more than the
// lookups it guarded). Entries are never erased, so a value's address stays
// valid for the map's life.

#include "Concurrency/SharedMutex.h"

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace Concurrency {

template <typename Key, typename Value, std::size_t Stripes = 64, typename Hash = std::hash<Key>>
class StripedMap {
    static_assert((Stripes & (Stripes - 1)) == 0, "a power of two");

public:
    // The value's address, or null when the key is not there.
    const Value* find(const Key& key) const
    {
        const Stripe& s = stripeOf(key);
        std::shared_lock<SharedMutex> lock(s.mutex);
        const auto it = s.map.find(key);
        return it == s.map.end() ? nullptr : &it->second;
    }

    // Calls f(value) under the stripe's exclusive lock, the value made by
    // default first when the key is new; returns what f returns. A value
    // that readers may hold the address of must not be changed.
    template <typename F>
    auto update(const Key& key, F&& f)
    {
        Stripe& s = stripeOf(key);
        std::unique_lock<SharedMutex> lock(s.mutex);
        return f(s.map[key]);
    }

    // Adds the key with the value unless the key is there already (whose
    // value then stays as it is, for readers that hold its address).
    void insert(const Key& key, Value value)
    {
        Stripe& s = stripeOf(key);
        std::unique_lock<SharedMutex> lock(s.mutex);
        s.map.emplace(key, std::move(value));
    }

private:
    struct alignas(64) Stripe {
        mutable SharedMutex mutex;
        std::unordered_map<Key, Value, Hash> map;
    };
    // The top bits: the maps below use the low ones.
    Stripe& stripeOf(const Key& key) { return stripes[index(key)]; }
    const Stripe& stripeOf(const Key& key) const { return stripes[index(key)]; }
    static std::size_t index(const Key& key)
    {
        const std::size_t h = Hash{}(key) * std::size_t(0x9E3779B97F4A7C15ull);
        return h >> (sizeof(std::size_t) * 8 - bits());
    }
    static constexpr unsigned bits()
    {
        unsigned b = 0;
        while ((std::size_t(1) << b) < Stripes)
            ++b;
        return b;
    }

    std::array<Stripe, Stripes> stripes;
};

} // namespace Concurrency
