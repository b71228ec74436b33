/*
 * Writes a unit's inputs as a string table followed by fixed-size records that name strings by
 * index, and reads them back as views. The encoder makes the records first, because the table is
 * complete only after the last of them, and then puts the table in front. The decoder can so check
 * each index as it meets it.
 */
#include "AnalysisCache/RecordedInputs.h"

#include "AnalysisCache/ByteCoding.h"

#include <unordered_map>

namespace AnalysisCache {

namespace {

class StringIndex {
public:
    std::uint32_t operator()(const std::string& s)
    {
        auto it = index.emplace(s, static_cast<std::uint32_t>(strings.size()));
        // The pointer is to the map's own key, which stays in place when the map rehashes. A
        // repeated string gets its first index and adds nothing.
        if (it.second)
            strings.push_back(&it.first->first);
        return it.first->second;
    }
    std::vector<const std::string*> strings;

private:
    std::unordered_map<std::string, std::uint32_t> index;
};

} // namespace

std::string encodeInputs(const RecordedInputs& inputs)
{
    StringIndex index;
    ByteWriter records;
    records.u32(static_cast<std::uint32_t>(inputs.files.size()));
    for (const RecordedFile& f : inputs.files) {
        records.u32(index(f.path));
        records.u8(f.state.readable);
        // Zeros for an unreadable file keep leftover digest values out of the entry.
        records.u64(f.state.readable ? f.state.digest.high : 0);
        records.u64(f.state.readable ? f.state.digest.low : 0);
    }
    records.u32(static_cast<std::uint32_t>(inputs.lookups.size()));
    for (const Preprocessor::IncludeLookup& l : inputs.lookups) {
        records.u32(index(l.includer));
        records.u32(index(l.name));
        records.u8(static_cast<std::uint8_t>((l.angled ? 1 : 0) | (l.next ? 2 : 0)));
        records.u8(static_cast<std::uint8_t>(l.answer.status));
        records.u32(index(l.answer.path));
    }
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(index.strings.size()));
    for (const std::string* s : index.strings)
        out.text(*s);
    out.raw(records.data());
    return std::move(out.data());
}

bool decodeInputs(std::string_view bytes, InputsView& out)
{
    ByteReader in(bytes);
    InputsView r;
    r.strings.resize(in.count(4));
    for (std::string_view& s : r.strings)
        s = in.view(in.u32());
    // A bad index only marks the reader as failed; nothing here follows it, and the check at the
    // end discards the result.
    const auto string = [&](std::uint32_t i) {
        if (i >= r.strings.size())
            in.fail();
        return i;
    };
    // A file record takes 4 + 1 + 8 + 8 = 21 bytes.
    r.files.resize(in.count(21));
    for (InputsView::File& f : r.files) {
        f.path = string(in.u32());
        const std::uint8_t readable = in.u8();
        if (readable > 1)
            in.fail();
        f.state.readable = readable == 1;
        f.state.digest.high = in.u64();
        f.state.digest.low = in.u64();
    }
    // A lookup record takes 4 + 4 + 1 + 1 + 4 = 14 bytes.
    r.lookups.resize(in.count(14));
    for (InputsView::Lookup& l : r.lookups) {
        l.includer = string(in.u32());
        l.name = string(in.u32());
        const std::uint8_t flags = in.u8();
        const std::uint8_t status = in.u8();
        // Two flag bits give 0 to 3; 2, say, is `next` without `angled`.
        if (flags > 3 || status > static_cast<std::uint8_t>(Preprocessor::IncludeStatus::Unknown))
            in.fail();
        l.angled = (flags & 1) != 0;
        l.next = (flags & 2) != 0;
        l.status = static_cast<Preprocessor::IncludeStatus>(status);
        l.path = string(in.u32());
    }
    if (in.failed() || !in.atEnd())
        return false;
    // Assigned only on success, so a refused input leaves `out` as it was. The strings still view
    // `bytes`, which must outlive them.
    out = std::move(r);
    return true;
}

} // namespace AnalysisCache
