/*
 * Encodes and decodes three sections: units, input groups and types. Each decoder reads the fields
 * in the order the encoder wrote them, lets the reader remember a failure, and checks at the end
 * that nothing failed and no byte is left. Types are cut into runs, each with its own table of
 * files and its length in bytes, so that TreeTypesReader::open() can size the result without
 * decoding a type and decode() can then fill each run's part separately.
 */
#include "AnalysisCache/TreeResultCodec.h"

#include "AnalysisCache/ByteCoding.h"
#include "AnalysisCache/DefinitionCoding.h"

#include <algorithm>
#include <unordered_map>

namespace AnalysisCache {

namespace {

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
    // 20 is the least a unit takes: a 4-byte path length and a 16-byte digest.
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
    // At least a 16-byte digest and two 4-byte lengths each.
    std::vector<InputGroupView> groups(in.count(24));
    for (InputGroupView& g : groups) {
        g.flags = digest(in);
        g.unitPath = in.view(in.u32());
        // The outer reader has already stepped over the nested bytes, so a failure inside them
        // must be passed on to it, or the check below would accept the group.
        if (!in.failed() && !decodeInputs(in.view(in.u32()), g.inputs))
            in.fail();
    }
    if (in.failed() || !in.atEnd())
        return false;
    out = std::move(groups);
    return true;
}

namespace {

// One run: the files' paths once each, then the types referring to them by index.
std::string encodeRun(const TypeTable::TypeEntry* begin, const TypeTable::TypeEntry* end)
{
    std::unordered_map<std::string_view, std::uint32_t> index;
    std::vector<std::string_view> files;
    // Kept apart because the file table goes first and is complete only after the last type.
    ByteWriter entries;
    for (const TypeTable::TypeEntry* e = begin; e != end; ++e) {
        // Paths a, b, a get the indexes 0, 1, 0; a repeated path leaves the table as it is.
        const auto it = index.emplace(e->file, static_cast<std::uint32_t>(files.size()));
        if (it.second)
            files.push_back(e->file);
        entries.u32(it.first->second);
        writeDefinition(entries, e->definition, false);
    }
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(files.size()));
    for (const std::string_view f : files)
        out.text(f);
    out.raw(entries.data());
    return std::move(out.data());
}

} // namespace

std::string encodeTreeTypes(const std::vector<TypeTable::TypeEntry>& types, const std::vector<std::string>& messages,
                            std::size_t chunkSize)
{
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(messages.size()));
    for (const std::string& m : messages)
        out.text(m);
    const std::size_t size = chunkSize == 0 ? 1 : chunkSize;
    // Rounded up: 3 types in twos make 2 runs, and no types make none. A chunk size of zero became
    // 1 above, which keeps the division defined.
    const std::size_t runCount = (types.size() + size - 1) / size;
    out.u32(static_cast<std::uint32_t>(runCount));
    for (std::size_t r = 0; r < runCount; ++r) {
        const std::size_t first = r * size;
        const std::size_t last = std::min(types.size(), first + size);
        out.u32(static_cast<std::uint32_t>(last - first));
        out.text(encodeRun(types.data() + first, types.data() + last));
    }
    return std::move(out.data());
}

bool TreeTypesReader::open(std::string_view bytes, TreeTypes& out)
{
    ByteReader in(bytes);
    std::vector<std::string> messages(in.count(4));
    for (std::string& m : messages)
        m = in.text();
    std::vector<Run> found(in.count(8));
    std::size_t total = 0;
    for (Run& r : found) {
        r.count = in.u32();
        r.bytes = in.view(in.u32());
        // Runs of 2 and 1 types start at 0 and 2.
        r.first = total;
        // Each type takes at least 23 bytes: a forged count reserves nothing.
        if (r.count > r.bytes.size() / 23)
            in.fail();
        total += r.count;
    }
    if (in.failed() || !in.atEnd())
        return false;
    runs = std::move(found);
    out.messages = std::move(messages);
    // Every entry exists from here on, so decode() only assigns within its run's range and never
    // resizes.
    out.types.assign(total, TypeTable::TypeEntry());
    return true;
}

// Needs a successful open() into the same out, and i below chunks().
bool TreeTypesReader::decode(std::size_t i, TreeTypes& out) const
{
    const Run& run = runs[i];
    ByteReader in(run.bytes);
    std::vector<std::string> files(in.count(4));
    for (std::string& f : files)
        f = in.text();
    for (std::size_t t = run.first; t < run.first + run.count && !in.failed(); ++t) {
        TypeTable::TypeEntry& e = out.types[t];
        const std::uint32_t file = in.u32();
        if (file >= files.size()) {
            in.fail();
            break;
        }
        e.file = files[file];
        readDefinition(in, e.definition, false);
    }
    // A count lower than the types really stored leaves bytes over and is refused here.
    return !in.failed() && in.atEnd();
}

// On false, out may already hold the messages and some of the types; the other two decoders here
// leave it untouched.
bool decodeTreeTypes(std::string_view bytes, TreeTypes& out)
{
    TreeTypesReader reader;
    if (!reader.open(bytes, out))
        return false;
    for (std::size_t i = 0; i < reader.chunks(); ++i)
        if (!reader.decode(i, out))
            return false;
    return true;
}

} // namespace AnalysisCache
