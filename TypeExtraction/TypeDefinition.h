#pragma once
// One type definition as a file's text gives it: what kind of type, its name,
// the scopes it is written in and the line of its name.

#include "Scopes/TypeKind.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TypeExtraction {

using Scopes::TypeKind;

// "class", "struct", "union", "enum", "typedef" or "alias".
const char* kindName(TypeKind kind);

struct TypeDefinition {
    std::string name;      // "Inner"
    std::string qualified; // "ns::Outer::Inner": named namespaces and classes, then the name
    TypeKind kind = TypeKind::Class;
    std::uint32_t line = 0; // 1-based line of the name's own token
    bool specialisation = false; // a class template's specialisation ("struct hash<int> {")
    bool declaration = false;    // only declared ("class S;"): a target of uses, never reported
    // A using-declaration at namespace scope ("using other::S;", with
    // `declaration` set): the name stands for `refersTo`'s one entry, looked
    // up from the declaration's scope (a leading "::" from the global one,
    // kept as written). Never reported.
    bool usingDeclaration = false;
    // A typedef's or alias's type when it is a name ("posix_lock",
    // "ns::impl<T>" as "ns::impl"), or a class's bases, as written.
    std::vector<std::string> refersTo;
};

} // namespace TypeExtraction
