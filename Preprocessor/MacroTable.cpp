#include "Preprocessor/MacroTable.h"

#include <algorithm>

namespace Preprocessor {

int MacroDefinition::parameterIndex(std::string_view parameter) const
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] == parameter)
            return int(i);
    return -1;
}

bool MacroDefinition::sameAs(const MacroDefinition& other) const
{
    if (name != other.name || functionLike != other.functionLike || variadic != other.variadic ||
        parameters != other.parameters || replacement.size() != other.replacement.size())
        return false;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const PPToken& a = replacement[i];
        const PPToken& b = other.replacement[i];
        if (a.text != b.text || (i > 0 && a.spaceBefore != b.spaceBefore))
            return false;
    }
    return true;
}

std::shared_ptr<const MacroDefinition> parseDefine(const std::vector<PPToken>& body)
{
    if (body.empty() || !body[0].isWord())
        return nullptr;
    auto macro = std::make_shared<MacroDefinition>();
    macro->name = body[0].text;
    macro->line = body[0].line;
    std::size_t i = 1;
    if (i < body.size() && body[i].text == "(" && !body[i].spaceBefore) {
        macro->functionLike = true;
        ++i;
        bool expectName = true; // at the start or after a comma
        bool first = true;
        for (;;) {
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
    macro->replacement.assign(body.begin() + std::ptrdiff_t(i), body.end());
    if (!macro->replacement.empty())
        macro->replacement.front().spaceBefore = false;
    return macro;
}

MacroTable::MacroTable(const MacroTable& other) { copyFrom(other); }

MacroTable& MacroTable::operator=(const MacroTable& other)
{
    if (this != &other) {
        entries.clear();
        filter.fill(0);
        copyFrom(other);
    }
    return *this;
}

void MacroTable::copyFrom(const MacroTable& other)
{
    entries.reserve(other.entries.size());
    for (const auto& kv : other.entries) {
        auto copy = std::make_unique<Slot>(*kv.second);
        const std::string_view key = copy->name;
        entries.emplace(key, std::move(copy));
    }
    outside = other.outside;
    observer = other.observer;
    filter = other.filter;
}

MacroEntry& MacroTable::slot(std::string_view name)
{
    auto it = entries.find(name);
    if (it != entries.end())
        return it->second->entry;
    const std::uint32_t h = filterHash(name);
    filter[h >> 6] |= std::uint64_t(1) << (h & 63);
    auto fresh = std::make_unique<Slot>();
    fresh->name = std::string(name);
    fresh->entry = lookup(name);
    const std::string_view key = fresh->name;
    MacroEntry& entry = fresh->entry;
    entries.emplace(key, std::move(fresh));
    return entry;
}

void MacroTable::define(std::shared_ptr<const MacroDefinition> definition)
{
    if (!definition)
        return;
    MacroEntry& e = slot(definition->name);
    e.state = MacroState::Defined;
    e.alternatives.clear();
    e.definition = std::move(definition);
}

void MacroTable::undefine(std::string_view name)
{
    MacroEntry& e = slot(name);
    e.state = MacroState::Undefined;
    e.definition.reset();
    e.alternatives.clear();
}

namespace {

// The alternatives an entry stands for, before a conditional change.
std::vector<MacroAlternative> alternativesOf(const MacroEntry& e)
{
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
    MacroEntry& e = slot(definition->name);
    addAlternative(e, MacroAlternative{std::move(definition), condition});
}

void MacroTable::undefineUnder(std::string_view name, const std::string& condition)
{
    addAlternative(slot(name), MacroAlternative{nullptr, condition});
}

void MacroTable::set(std::string_view name, MacroEntry entry) { slot(name) = std::move(entry); }

MacroState MacroTable::state(std::string_view name) const
{
    if (observer)
        observer->emplace_back(name);
    auto it = entries.find(name);
    if (it != entries.end())
        return it->second->entry.state;
    return outside && outside(name) ? MacroState::Unknown : MacroState::Undefined;
}

const MacroDefinition* MacroTable::find(std::string_view name) const
{
    if (observer)
        observer->emplace_back(name);
    auto it = entries.find(name);
    if (it == entries.end() || it->second->entry.state != MacroState::Defined)
        return nullptr;
    return it->second->entry.definition.get();
}

const MacroEntry* MacroTable::entry(std::string_view name) const
{
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it->second->entry;
}

MacroEntry MacroTable::lookup(std::string_view name) const
{
    auto it = entries.find(name);
    if (it != entries.end())
        return it->second->entry;
    MacroEntry e;
    if (outside && outside(name))
        e.state = MacroState::Unknown;
    return e;
}

void MacroTable::setOutsidePolicy(std::function<bool(std::string_view)> mayBeDefinedOutside)
{
    outside = std::move(mayBeDefinedOutside);
}

void MacroTable::setReadObserver(std::vector<std::string>* names) { observer = names; }

void MacroTable::forEach(const std::function<void(std::string_view, const MacroEntry&)>& f) const
{
    for (const auto& kv : entries)
        f(kv.first, kv.second->entry);
}

} // namespace Preprocessor
