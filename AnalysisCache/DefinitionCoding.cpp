/*
 * Writes a type definition field by field and reads it back in the same order; the bytes do not
 * record `withUsingFlag`, so both sides must pass the same value or the fields after it shift by
 * one byte.
 */
#include "AnalysisCache/DefinitionCoding.h"

namespace AnalysisCache {

namespace {

// A kind placed after Alias would be written but refused on reading until this bound moves.
constexpr std::uint8_t lastTypeKind = static_cast<std::uint8_t>(TypeExtraction::TypeKind::Alias);

} // namespace

void writeDefinition(ByteWriter& out, const TypeExtraction::TypeDefinition& d, bool withUsingFlag)
{
    out.text(d.name);
    out.text(d.qualified);
    out.u8(static_cast<std::uint8_t>(d.kind));
    out.u32(d.line);
    out.u8(d.specialisation);
    out.u8(d.declaration);
    if (withUsingFlag)
        out.u8(d.usingDeclaration);
    out.u32(static_cast<std::uint32_t>(d.refersTo.size()));
    for (const std::string& r : d.refersTo)
        out.text(r);
}

void readDefinition(ByteReader& in, TypeExtraction::TypeDefinition& d, bool withUsingFlag)
{
    d.name = in.text();
    d.qualified = in.text();
    const std::uint8_t kind = in.u8();
    if (kind > lastTypeKind)
        in.fail();
    d.kind = static_cast<TypeExtraction::TypeKind>(kind);
    d.line = in.u32();
    d.specialisation = in.flag();
    d.declaration = in.flag();
    if (withUsingFlag)
        d.usingDeclaration = in.flag();
    // Each name takes at least its 4-byte length: with 10 bytes left, a count of 3 fails and gives
    // 0, so nothing is resized for it.
    d.refersTo.resize(in.count(4));
    for (std::string& r : d.refersTo)
        r = in.text();
}

} // namespace AnalysisCache
