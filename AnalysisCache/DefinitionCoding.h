#pragma once
// One type definition as the cache's entries hold it: name, qualified name,
// kind, line, flags, the names it refers to. The per-file facts keep whether
// it is a using-declaration; the tree entry's reported types (never one) do
// not.

#include "AnalysisCache/ByteCoding.h"
#include "TypeExtraction/TypeDefinition.h"

namespace AnalysisCache {

void writeDefinition(ByteWriter& out, const TypeExtraction::TypeDefinition& d, bool withUsingFlag);
// A kind out of range fails the reader.
void readDefinition(ByteReader& in, TypeExtraction::TypeDefinition& d, bool withUsingFlag);

} // namespace AnalysisCache
