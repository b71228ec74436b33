#pragma once
// HideSet: the macros whose expansion produced a token, each by the address
// of its definition's name (while one expansion runs, the table, and so each
// name's definition, stays the same), sorted by address, without duplicates:
// copying a set or testing a name compares no text.
//
// HideSetRef shares one immutable set between the tokens of an expansion,
// counting its holders without atomic operations: a token that carries a
// hide set never leaves the thread of the expansion that made it (what an
// expansion gives its caller is read there and then: a condition's value, an
// include's name, the unit's text), and the atomic counts of a shared
// pointer cost more than the rest of copying a token.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Preprocessor {

using HideSet = std::vector<const std::string*>;

class HideSetRef {
public:
    HideSetRef() = default;
    HideSetRef(std::nullptr_t) {}
    static HideSetRef make(HideSet names)
    {
        HideSetRef r;
        r.node = new Node{1, std::move(names)};
        return r;
    }
    HideSetRef(const HideSetRef& other) : node(other.node)
    {
        if (node)
            ++node->holders;
    }
    HideSetRef(HideSetRef&& other) noexcept : node(std::exchange(other.node, nullptr)) {}
    HideSetRef& operator=(const HideSetRef& other)
    {
        HideSetRef copy(other);
        std::swap(node, copy.node);
        return *this;
    }
    HideSetRef& operator=(HideSetRef&& other) noexcept
    {
        HideSetRef old(std::move(*this));
        node = std::exchange(other.node, nullptr);
        return *this;
    }
    ~HideSetRef()
    {
        if (node && --node->holders == 0)
            delete node;
    }

    explicit operator bool() const { return node != nullptr; }
    const HideSet* get() const { return node ? &node->names : nullptr; }
    const HideSet& operator*() const { return node->names; }
    const HideSet* operator->() const { return &node->names; }
    bool operator==(const HideSetRef& other) const { return node == other.node; }
    bool operator!=(const HideSetRef& other) const { return node != other.node; }

private:
    struct Node {
        std::size_t holders;
        HideSet names;
    };
    Node* node = nullptr;
};

} // namespace Preprocessor
