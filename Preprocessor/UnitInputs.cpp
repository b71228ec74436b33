#include "Preprocessor/UnitInputs.h"

#include <deque>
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

class InputTable {
public:
    std::uint32_t intern(UnitInput input)
    {
        std::string key = keyOf(input);
        {
            std::shared_lock<std::shared_mutex> lock(mutex);
            auto it = ids.find(key);
            if (it != ids.end())
                return it->second;
        }
        std::unique_lock<std::shared_mutex> lock(mutex);
        auto inserted = ids.emplace(std::move(key), static_cast<std::uint32_t>(inputs.size()));
        if (inserted.second)
            inputs.push_back(std::move(input));
        return inserted.first->second;
    }

    const UnitInput& at(std::uint32_t id) const
    {
        std::shared_lock<std::shared_mutex> lock(mutex);
        return inputs.at(id); // a deque's elements never move
    }

private:
    mutable std::shared_mutex mutex;
    std::unordered_map<std::string, std::uint32_t> ids;
    std::deque<UnitInput> inputs;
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
