/*
 * Gives each TypeKind its lower-case word through a switch, and falls back to "class" for a value
 * outside the cases.
 */
#include "TypeExtraction/TypeDefinition.h"

namespace TypeExtraction {

const char* kindName(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Class: return "class";
    case TypeKind::Struct: return "struct";
    case TypeKind::Union: return "union";
    case TypeKind::Enum: return "enum";
    case TypeKind::Typedef: return "typedef";
    case TypeKind::Alias: return "alias";
    }
    return "class";
}

} // namespace TypeExtraction
