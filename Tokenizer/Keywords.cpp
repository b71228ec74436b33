/*
 * Maps an identifier's spelling to its Keyword through an index computed at compile time. The
 * index groups the entries by length and first byte, so keywordOf compares a spelling only with
 * the few entries that share both. The entry table is the single place to edit; the index follows
 * from it, within the limits of maxLength and of the 8-bit positions.
 */
#include "Tokenizer/Keywords.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Tokenizer {

namespace {

struct Entry {
    std::string_view spelling;
    Keyword keyword;
};

// Several spellings may share one Keyword: "public", "private" and "protected" all give Access, so
// a caller that must tell them apart has to look at the token's text. Other is for words that get
// no value of their own; unlike None, it still makes the lexer report a keyword token. The order
// of entries matters only for a repeated spelling, where the first one wins.
constexpr Entry entries[] = {
    {"class", Keyword::Class},
    {"struct", Keyword::Struct},
    {"union", Keyword::Union},
    {"enum", Keyword::Enum},
    {"typedef", Keyword::Typedef},
    {"using", Keyword::Using},
    {"namespace", Keyword::Namespace},
    {"template", Keyword::Template},
    {"typename", Keyword::Typename},
    {"friend", Keyword::Friend},
    {"extern", Keyword::Extern},
    {"inline", Keyword::Inline},
    {"__inline", Keyword::Inline},
    {"__inline__", Keyword::Inline},
    {"operator", Keyword::Operator},
    {"decltype", Keyword::Decltype},
    {"typeof", Keyword::Typeof},
    {"__typeof", Keyword::Typeof},
    {"__typeof__", Keyword::Typeof},
    {"alignas", Keyword::Alignas},
    {"_Alignas", Keyword::Alignas},
    {"__attribute__", Keyword::Attribute},
    {"__attribute", Keyword::Attribute},
    {"__declspec", Keyword::Declspec},
    {"__extension__", Keyword::Extension},
    {"static_assert", Keyword::StaticAssert},
    {"_Static_assert", Keyword::StaticAssert},
    {"public", Keyword::Access},
    {"private", Keyword::Access},
    {"protected", Keyword::Access},
    {"const", Keyword::CvQualifier},
    {"volatile", Keyword::CvQualifier},
    {"__const", Keyword::CvQualifier},
    {"__volatile__", Keyword::CvQualifier},
    {"__restrict", Keyword::CvQualifier},
    {"__restrict__", Keyword::CvQualifier},
    {"void", Keyword::BuiltinType},
    {"bool", Keyword::BuiltinType},
    {"char", Keyword::BuiltinType},
    {"wchar_t", Keyword::BuiltinType},
    {"char8_t", Keyword::BuiltinType},
    {"char16_t", Keyword::BuiltinType},
    {"char32_t", Keyword::BuiltinType},
    {"short", Keyword::BuiltinType},
    {"int", Keyword::BuiltinType},
    {"long", Keyword::BuiltinType},
    {"signed", Keyword::BuiltinType},
    {"__signed__", Keyword::BuiltinType},
    {"unsigned", Keyword::BuiltinType},
    {"float", Keyword::BuiltinType},
    {"double", Keyword::BuiltinType},
    {"auto", Keyword::BuiltinType},
    {"__int128", Keyword::BuiltinType},
    {"_Bool", Keyword::BuiltinType},
    {"_Complex", Keyword::BuiltinType},
    {"static", Keyword::DeclSpecifier},
    {"mutable", Keyword::DeclSpecifier},
    {"virtual", Keyword::DeclSpecifier},
    {"explicit", Keyword::DeclSpecifier},
    {"constexpr", Keyword::DeclSpecifier},
    {"consteval", Keyword::DeclSpecifier},
    {"constinit", Keyword::DeclSpecifier},
    {"thread_local", Keyword::DeclSpecifier},
    {"register", Keyword::DeclSpecifier},
    {"requires", Keyword::Requires},
    {"concept", Keyword::Concept},
    {"export", Keyword::Export},
    {"sizeof", Keyword::Sizeof},
    {"alignof", Keyword::Sizeof},
    {"noexcept", Keyword::Noexcept},
    {"asm", Keyword::Asm},
    {"__asm", Keyword::Asm},
    {"__asm__", Keyword::Asm},
    {"return", Keyword::Other},
    {"if", Keyword::Other},
    {"else", Keyword::Other},
    {"for", Keyword::Other},
    {"while", Keyword::Other},
    {"do", Keyword::Other},
    {"switch", Keyword::Other},
    {"case", Keyword::Other},
    {"default", Keyword::Other},
    {"break", Keyword::Other},
    {"continue", Keyword::Other},
    {"goto", Keyword::Other},
    {"new", Keyword::Other},
    {"delete", Keyword::Other},
    {"this", Keyword::Other},
    {"throw", Keyword::Other},
    {"try", Keyword::Other},
    {"catch", Keyword::Other},
    {"true", Keyword::Other},
    {"false", Keyword::Other},
    {"nullptr", Keyword::Other},
    {"static_cast", Keyword::Other},
    {"dynamic_cast", Keyword::Other},
    {"const_cast", Keyword::Other},
    {"reinterpret_cast", Keyword::Other},
    {"typeid", Keyword::Other},
    {"co_await", Keyword::Other},
    {"co_return", Keyword::Other},
    {"co_yield", Keyword::Other},
};

// Length of the longest entry, "reinterpret_cast". Raise it when adding a longer word: the index
// skips longer entries without an error, and keywordOf would answer None for them.
constexpr std::size_t maxLength = 16;
constexpr std::size_t entryCount = sizeof(entries) / sizeof(entries[0]);

// Entries bucketed by (length, first byte): an index range into `sorted`.
struct Index {
    // Positions in `entries` are stored in 8 bits, so the table must stay below 256 entries;
    // beyond that the casts in the constructor would wrap silently.
    std::array<std::uint8_t, entryCount> sorted{};
    std::array<std::array<std::uint8_t, 128>, maxLength + 1> first{};
    std::array<std::array<std::uint8_t, 128>, maxLength + 1> count{};

    constexpr Index()
    {
        // `next` only grows, so each bucket is a contiguous run of `sorted` in table order. The
        // bucket for length 5 and 'c' holds "class", "const" and "catch", with a count of 3.
        std::size_t next = 0;
        for (std::size_t length = 1; length <= maxLength; ++length)
            for (std::size_t c = 0; c < 128; ++c) {
                first[length][c] = std::uint8_t(next);
                for (std::size_t i = 0; i < entryCount; ++i)
                    if (entries[i].spelling.size() == length && std::size_t(entries[i].spelling[0]) == c)
                        sorted[next++] = std::uint8_t(i);
                count[length][c] = std::uint8_t(next - first[length][c]);
            }
    }
};

constexpr Index index{};

} // namespace

Keyword keywordOf(std::string_view spelling)
{
    const std::size_t length = spelling.size();
    if (length == 0 || length > maxLength)
        return Keyword::None;
    const auto c = static_cast<unsigned char>(spelling[0]);
    // The tables have 128 columns, and no keyword starts with a byte of 0x80 or above. The
    // unsigned cast before this keeps such a byte from becoming a negative index.
    if (c >= 128)
        return Keyword::None;
    const std::size_t begin = index.first[length][c];
    const std::size_t end = begin + index.count[length][c];
    for (std::size_t i = begin; i < end; ++i) {
        const std::string_view candidate = entries[index.sorted[i]].spelling;
        // The bucket already guarantees equal length and first byte, so comparing starts at 1 and
        // candidate[k] stays in range. For "catch", the candidates "class" and "const" fail at k =
        // 1, and "catch" itself runs to k = 5.
        std::size_t k = 1;
        while (k < length && candidate[k] == spelling[k])
            ++k;
        if (k == length)
            return entries[index.sorted[i]].keyword;
    }
    return Keyword::None;
}

} // namespace Tokenizer
