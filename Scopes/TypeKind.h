#pragma once
// TypeKind: what kind of type a declaration names, as the scope walker tells
// its listeners and as the type table keeps it.

namespace Scopes {

enum class TypeKind { Class, Struct, Union, Enum, Typedef, Alias };

} // namespace Scopes
