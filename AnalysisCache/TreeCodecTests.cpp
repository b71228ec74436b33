// The tree entry's sections: each gives back every field, and refuses every
// truncation, trailing bytes and values out of range.

#include "AnalysisCache/TreeResultCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace AnalysisCache;

TypeTable::TypeEntry entry(const char* file, const char* qualified, TypeExtraction::TypeKind kind, std::uint32_t line,
                           std::vector<std::string> refersTo)
{
    TypeTable::TypeEntry e;
    e.file = file;
    e.definition.qualified = qualified;
    // For "ns::A" rfind() gives 3 and the name starts at 4. With no colon it gives npos, and
    // adding 1 wraps to 0, which keeps the whole of "B".
    e.definition.name = std::string(qualified).substr(std::string(qualified).rfind(':') + 1);
    e.definition.kind = kind;
    e.definition.line = line;
    // Both flags come from the line number, so the choice of line picks the combination: 3 and 9
    // set only declaration, 4 only specialisation, 1 neither.
    e.definition.specialisation = line % 2 == 0;
    e.definition.declaration = line % 3 == 0;
    e.definition.refersTo = std::move(refersTo);
    return e;
}

// Cut into runs of two, the first run holds /t/a.h and /t/b.h and the second /t/a.h again, so the
// same path has to resolve in two separate file tables. The kinds all differ, and the last type
// refers to nothing.
TreeTypes sampleTypes()
{
    TreeTypes t;
    t.types = {entry("/t/a.h", "ns::A", TypeExtraction::TypeKind::Class, 3, {"Base", "ns::Other"}),
               entry("/t/b.h", "B", TypeExtraction::TypeKind::Alias, 4, {"int"}),
               entry("/t/a.h", "ns::C", TypeExtraction::TypeKind::Struct, 9, {})};
    // The empty message checks that a text of length zero is kept in its place.
    t.messages = {"orrisgate-analyze: /t/a.h:2: X: cut", ""};
    return t;
}

// The first group has a file of each state and a lookup; the second has no inputs at all, and must
// still come back as a group of its own.
std::vector<InputGroup> sampleGroups()
{
    InputGroup g;
    g.flags = hashBytes("flags");
    g.unitPath = "/t/a.h";
    g.inputs.files = {RecordedFile{"/t/a.h", FileState{true, hashBytes("a")}}, RecordedFile{"/t/gone.h", FileState{}}};
    Preprocessor::IncludeLookup l;
    l.includer = "/t/a.h";
    l.name = "b.h";
    l.angled = true;
    l.answer.status = Preprocessor::IncludeStatus::Found;
    l.answer.path = "/t/b.h";
    g.inputs.lookups = {l};
    InputGroup other;
    other.flags = hashBytes("other flags");
    other.unitPath = "/t/b.h";
    return {g, other};
}

TEST(TreeResultCodec, GivesBackEverySection)
{
    const std::vector<TreeUnit> units = {{"/t/a.h", hashBytes("1")}, {"/t/b.h", hashBytes("2")}};
    std::vector<TreeUnit> gotUnits;
    ASSERT_TRUE(decodeTreeUnits(encodeTreeUnits(units), gotUnits));
    ASSERT_EQ(gotUnits.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(gotUnits[i].path, units[i].path);
        EXPECT_EQ(gotUnits[i].key, units[i].key);
    }

    const TreeTypes types = sampleTypes();
    TreeTypes gotTypes;
    ASSERT_TRUE(decodeTreeTypes(encodeTreeTypes(types.types, types.messages, 2), gotTypes)); // in two runs
    ASSERT_EQ(gotTypes.types.size(), types.types.size());
    for (std::size_t i = 0; i < types.types.size(); ++i) {
        const TypeExtraction::TypeDefinition& x = gotTypes.types[i].definition;
        const TypeExtraction::TypeDefinition& y = types.types[i].definition;
        EXPECT_EQ(gotTypes.types[i].file, types.types[i].file);
        EXPECT_EQ(std::tie(x.name, x.qualified, x.kind, x.line, x.specialisation, x.declaration, x.refersTo),
                  std::tie(y.name, y.qualified, y.kind, y.line, y.specialisation, y.declaration, y.refersTo));
    }
    EXPECT_EQ(gotTypes.messages, types.messages);

    // Held in a variable because the strings in the decoded inputs are views into these bytes,
    // which must outlive the checks below.
    const std::string groupBytes = encodeInputGroups(sampleGroups());
    std::vector<InputGroupView> groups;
    ASSERT_TRUE(decodeInputGroups(groupBytes, groups));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].flags, hashBytes("flags"));
    EXPECT_EQ(groups[0].unitPath, "/t/a.h");
    EXPECT_EQ(groups[1].unitPath, "/t/b.h");
    const InputsView& in = groups[0].inputs;
    ASSERT_EQ(in.files.size(), 2u);
    EXPECT_EQ(in.strings[in.files[1].path], "/t/gone.h");
    EXPECT_FALSE(in.files[1].state.readable);
    EXPECT_EQ(in.files[0].state.digest, hashBytes("a"));
    ASSERT_EQ(in.lookups.size(), 1u);
    EXPECT_EQ(in.strings[in.lookups[0].path], "/t/b.h");
    EXPECT_TRUE(in.lookups[0].angled);
    EXPECT_TRUE(groups[1].inputs.files.empty());
}

TEST(TreeResultCodec, RefusesTruncationsTrailingBytesAndValuesOutOfRange)
{
    struct Section {
        const char* what;
        std::string bytes;
        // One signature for the three decoders, so that a single loop serves them. Each call fills
        // a fresh object and sees nothing an earlier attempt left.
        std::function<bool(std::string_view)> decode;
    };
    const std::vector<Section> sections = {
        {"units", encodeTreeUnits({{"/t/a.h", hashBytes("1")}, {"/t/b.h", hashBytes("2")}}),
         [](std::string_view b) {
             std::vector<TreeUnit> u;
             return decodeTreeUnits(b, u);
         }},
        {"inputs", encodeInputGroups(sampleGroups()),
         [](std::string_view b) {
             std::vector<InputGroupView> g;
             return decodeInputGroups(b, g);
         }},
        {"types", encodeTreeTypes(sampleTypes().types, sampleTypes().messages, 2),
         [](std::string_view b) {
             TreeTypes t;
             return decodeTreeTypes(b, t);
         }},
    };
    for (const Section& s : sections) {
        SCOPED_TRACE(s.what);
        // Without this, a decoder that refused everything would pass the checks below.
        ASSERT_TRUE(s.decode(s.bytes));
        // From the empty input up to one byte short of the whole.
        for (std::size_t n = 0; n < s.bytes.size(); ++n)
            EXPECT_FALSE(s.decode(std::string_view(s.bytes).substr(0, n))) << n;
        // The character, not the literal "\0", which would append nothing.
        EXPECT_FALSE(s.decode(s.bytes + '\0'));
    }
    // A type's file index past the table of files, and a kind past the last.
    TreeTypes one;
    one.types = {entry("/t/a.h", "A", TypeExtraction::TypeKind::Class, 1, {})};
    const std::string good = encodeTreeTypes(one.types, one.messages);
    // The message count, the run count, the run's type count and length, its file count and path.
    const std::size_t fileIndexAt = 4 + 4 + 4 + 4 + 4 + 4 + 6;
    std::string badIndex = good;
    // The offset is 30. The only file has index 0, so a nonzero value in any of the index's four
    // bytes puts it past the table.
    badIndex[fileIndexAt] = 1;
    std::string badKind = good;
    // Offset 44. No length changes, so only the kind's value can cause the refusal.
    badKind[fileIndexAt + 4 + 4 + 1 + 4 + 1] = 0x7f; // after the index, the name and the qualified name
    TreeTypes out;
    EXPECT_TRUE(decodeTreeTypes(good, out));
    EXPECT_FALSE(decodeTreeTypes(badIndex, out));
    EXPECT_FALSE(decodeTreeTypes(badKind, out));
}

} // namespace
