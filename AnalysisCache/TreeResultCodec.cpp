#include "AnalysisCache/TreeResultCodec.h"

#include "AnalysisCache/ByteCoding.h"

#include <unordered_map>

namespace AnalysisCache {

namespace {

constexpr std::uint8_t lastTypeKind = static_cast<std::uint8_t>(TypeExtraction::TypeKind::Alias);

void digest(ByteWriter& out, const Digest& d)
{
    out.u64(d.high);
    out.u64(d.low);
}

Digest digest(ByteReader& in)
{
    Digest d;
    d.high = in.u64();
    d.low = in.u64();
    return d;
}

bool flag(ByteReader& in)
{
    const std::uint8_t v = in.u8();
    if (v > 1)
        in.fail();
    return v == 1;
}

} // namespace

std::string encodeTreeUnits(const std::vector<TreeUnit>& units)
{
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(units.size()));
    for (const TreeUnit& u : units) {
        out.text(u.path);
        digest(out, u.key);
    }
    return std::move(out.data());
}

bool decodeTreeUnits(std::string_view bytes, std::vector<TreeUnit>& out)
{
    ByteReader in(bytes);
    std::vector<TreeUnit> units(in.count(20));
    for (TreeUnit& u : units) {
        u.path = in.text();
        u.key = digest(in);
    }
    if (in.failed() || !in.atEnd())
        return false;
    out = std::move(units);
    return true;
}

std::string encodeInputGroups(const std::vector<InputGroup>& groups)
{
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(groups.size()));
    for (const InputGroup& g : groups) {
        digest(out, g.flags);
        out.text(g.unitPath);
        out.text(encodeInputs(g.inputs));
    }
    return std::move(out.data());
}

bool decodeInputGroups(std::string_view bytes, std::vector<InputGroupView>& out)
{
    ByteReader in(bytes);
    std::vector<InputGroupView> groups(in.count(24));
    for (InputGroupView& g : groups) {
        g.flags = digest(in);
        g.unitPath = in.view(in.u32());
        if (!in.failed() && !decodeInputs(in.view(in.u32()), g.inputs))
            in.fail();
    }
    if (in.failed() || !in.atEnd())
        return false;
    out = std::move(groups);
    return true;
}

// The files' paths once each, then the entries referring to them by index.
std::string encodeTreeTypes(const TreeTypes& result)
{
    std::unordered_map<std::string_view, std::uint32_t> index;
    std::vector<std::string_view> files;
    ByteWriter entries;
    entries.u32(static_cast<std::uint32_t>(result.types.size()));
    for (const TypeTable::TypeEntry& e : result.types) {
        const auto it = index.emplace(e.file, static_cast<std::uint32_t>(files.size()));
        if (it.second)
            files.push_back(e.file);
        entries.u32(it.first->second);
        const TypeExtraction::TypeDefinition& d = e.definition;
        entries.text(d.name);
        entries.text(d.qualified);
        entries.u8(static_cast<std::uint8_t>(d.kind));
        entries.u32(d.line);
        entries.u8(d.specialisation);
        entries.u8(d.declaration);
        entries.u32(static_cast<std::uint32_t>(d.refersTo.size()));
        for (const std::string& r : d.refersTo)
            entries.text(r);
    }
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(files.size()));
    for (const std::string_view f : files)
        out.text(f);
    out.raw(entries.data());
    out.u32(static_cast<std::uint32_t>(result.messages.size()));
    for (const std::string& m : result.messages)
        out.text(m);
    return std::move(out.data());
}

bool decodeTreeTypes(std::string_view bytes, TreeTypes& out)
{
    ByteReader in(bytes);
    std::vector<std::string> files(in.count(4));
    for (std::string& f : files)
        f = in.text();
    TreeTypes r;
    r.types.resize(in.count(23));
    for (TypeTable::TypeEntry& e : r.types) {
        const std::uint32_t file = in.u32();
        if (file >= files.size()) {
            in.fail();
            break;
        }
        e.file = files[file];
        TypeExtraction::TypeDefinition& d = e.definition;
        d.name = in.text();
        d.qualified = in.text();
        const std::uint8_t kind = in.u8();
        if (kind > lastTypeKind)
            in.fail();
        d.kind = static_cast<TypeExtraction::TypeKind>(kind);
        d.line = in.u32();
        d.specialisation = flag(in);
        d.declaration = flag(in);
        d.refersTo.resize(in.count(4));
        for (std::string& ref : d.refersTo)
            ref = in.text();
    }
    r.messages.resize(in.count(4));
    for (std::string& m : r.messages)
        m = in.text();
    if (in.failed() || !in.atEnd())
        return false;
    out = std::move(r);
    return true;
}

} // namespace AnalysisCache
