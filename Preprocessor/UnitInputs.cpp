#include "Preprocessor/UnitInputs.h"
#include "Concurrency/SharedMutex.h"

#include <deque>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace Preprocessor {

namespace {

// One string per input, unambiguous (fields separated by a byte that no
// path or header name holds), as the interning key.
std::string keyOf(const UnitInput& input)
{
    std::string key(1, input.kind == UnitInput::Kind::FileRead ? 'F' : 'L');
    if (input.kind == UnitInput::Kind::FileRead)
        return key + input.path;
    const IncludeLookup& l = input.lookup;
    key += l.angled ? '<' : '"';
    key += l.next ? 'n' : '-';
    key += static_cast<char>('0' + static_cast<int>(l.answer.status));
    key += l.includer;
    key += '\0';
    key += l.name;
    key += '\0';
    key += l.answer.path;
    return key;
}

// Sharded by the key's hash, so that workers interning at once seldom meet
// on one lock: an id is its shard's index in the low bits, its place in the
// shard above them.
class InputTable {
public:
    std::uint32_t intern(UnitInput input)
    {
        std::string key = keyOf(input);
        const std::size_t s = std::hash<std::string>()(key) % shardCount;
        Shard& shard = shards[s];
        {
            std::shared_lock<Concurrency::SharedMutex> lock(shard.mutex);
            auto it = shard.ids.find(key);
            if (it != shard.ids.end())
                return it->second;
        }
        std::unique_lock<Concurrency::SharedMutex> lock(shard.mutex);
        const auto id = static_cast<std::uint32_t>(shard.inputs.size() * shardCount + s);
        auto inserted = shard.ids.emplace(std::move(key), id);
        if (inserted.second)
            shard.inputs.push_back(std::move(input));
        return inserted.first->second;
    }

    const UnitInput& at(std::uint32_t id) const
    {
        const Shard& shard = shards[id % shardCount];
        std::shared_lock<Concurrency::SharedMutex> lock(shard.mutex);
        return shard.inputs.at(id / shardCount); // a deque's elements never move
    }

private:
    static constexpr std::size_t shardCount = 64;
    struct Shard {
        mutable Concurrency::SharedMutex mutex;
        std::unordered_map<std::string, std::uint32_t> ids;
        std::deque<UnitInput> inputs;
    };
    Shard shards[shardCount];
};

InputTable& table()
{
    static InputTable t;
    return t;
}

} // namespace

std::uint32_t fileReadId(const std::string& path)
{
    UnitInput input;
    input.path = path;
    return table().intern(std::move(input));
}

std::uint32_t lookupId(const IncludeLookup& lookup)
{
    UnitInput input;
    input.kind = UnitInput::Kind::Lookup;
    input.lookup = lookup;
    return table().intern(std::move(input));
}

const UnitInput& inputOf(std::uint32_t id)
{
    return table().at(id);
}

} // namespace Preprocessor
