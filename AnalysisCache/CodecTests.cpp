/*
 * Checks that the cache's encodings give back what went in, and that bytes which are cut, altered
 * or made for another unit are refused. The usual pattern is to build a value, encode it, require
 * the good bytes to decode, then spoil a copy and expect a refusal. sampleTypes() runs the real
 * extractor over `sample` to feed the type-facts tests, and expectSame() compares field by field.
 * Tests share only constants, so they can run in any order. Several write at fixed byte offsets,
 * which must move together with the encodings.
 */
#include "AnalysisCache/ByteCoding.h"
#include "AnalysisCache/EntryFormat.h"
#include "AnalysisCache/RecordedInputs.h"
#include "AnalysisCache/TypeFactsCodec.h"
#include "TypeExtraction/TypeExtractor.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace AnalysisCache;
using namespace TypeExtraction;

// Every field of the facts, so that a field the codec drops or garbles fails.
void expectSame(const TypeFacts& a, const FileTypes& types, const std::vector<Preprocessor::PreprocessorWarning>& w)
{
    const FileTypes& t = a.types;
    // The sizes are asserted, not just expected, because the loop indexes both lists by the first
    // one's size. A failed ASSERT leaves this helper only: the calling test still runs its
    // remaining checks.
    ASSERT_EQ(t.definitions.size(), types.definitions.size());
    for (std::size_t i = 0; i < t.definitions.size(); ++i) {
        const TypeDefinition& x = t.definitions[i];
        const TypeDefinition& y = types.definitions[i];
        EXPECT_EQ(std::tie(x.name, x.qualified, x.kind, x.line, x.specialisation, x.declaration, x.usingDeclaration,
                           x.refersTo),
                  std::tie(y.name, y.qualified, y.kind, y.line, y.specialisation, y.declaration, y.usingDeclaration,
                           y.refersTo));
    }
    ASSERT_EQ(t.includes.size(), types.includes.size());
    for (std::size_t i = 0; i < t.includes.size(); ++i)
        EXPECT_EQ(std::tie(t.includes[i].name, t.includes[i].angled, t.includes[i].line),
                  std::tie(types.includes[i].name, types.includes[i].angled, types.includes[i].line));
    EXPECT_EQ(t.eventText, types.eventText);
    EXPECT_EQ(t.callsUndefinedMacro, types.callsUndefinedMacro);
    EXPECT_EQ(t.reachesError, types.reachesError);
    EXPECT_EQ(t.testsUndefinedMacro, types.testsUndefinedMacro);
    ASSERT_EQ(t.events.size(), types.events.size());
    for (std::size_t i = 0; i < t.events.size(); ++i) {
        const ScopeEvent& x = t.events[i];
        const ScopeEvent& y = types.events[i];
        EXPECT_EQ(std::tie(x.kind, x.scope, x.flag, x.textBegin, x.textLength, x.definition),
                  std::tie(y.kind, y.scope, y.flag, y.textBegin, y.textLength, y.definition));
    }
    ASSERT_EQ(t.macros.size(), types.macros.size());
    for (std::size_t i = 0; i < t.macros.size(); ++i) {
        EXPECT_EQ(t.macros[i].name, types.macros[i].name);
        EXPECT_EQ(t.macros[i].steps, types.macros[i].steps);
    }
    ASSERT_EQ(t.defines.size(), types.defines.size());
    for (std::size_t i = 0; i < t.defines.size(); ++i)
        EXPECT_EQ(std::tie(t.defines[i].name, t.defines[i].functionLike, t.defines[i].words),
                  std::tie(types.defines[i].name, types.defines[i].functionLike, types.defines[i].words));
    ASSERT_EQ(a.warnings.size(), w.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        EXPECT_EQ(std::tie(a.warnings[i].file, a.warnings[i].line, a.warnings[i].subject, a.warnings[i].message),
                  std::tie(w[i].file, w[i].line, w[i].subject, w[i].message));
}

// A text that gives every kind of fact: scopes, a namespace macro, an
// inline one, conditionals, definitions of each kind, includes (one inside
// a namespace), #defines, an #error.
const char* const sample = "#include <vector>\n#include \"own.h\"\n"
                           "#define NS_BEGIN namespace lib { inline namespace v1 {\n"
                           "#define NS_END } }\n#define MAKE(T) ns::T other::U\n"
                           "NS_BEGIN\nnamespace detail { struct Base {}; }\n"
                           "#if defined(WIN)\nclass Win;\n#else\nclass Posix : public detail::Base { enum E { a }; };\n#endif\n"
                           "template <class T> struct hash; template <> struct hash<int> {};\n"
                           "typedef detail::Base Alias; using Other = Alias; union U { int i; };\nNS_END\n"
                           "namespace inner {\n#include \"part.h\"\nusing lib::detail::Base;\n}\n#error not alone\n";

// The checks here keep the round trip meaningful: were the extractor to stop giving macros or
// events for `sample`, comparing two empty lists would still pass. They are EXPECTs because a
// gtest ASSERT needs a function that returns void.
FileTypes sampleTypes()
{
    FileTypes t = extractTypes(sample);
    EXPECT_GE(t.definitions.size(), 6u);
    EXPECT_FALSE(t.events.empty());
    EXPECT_FALSE(t.macros.empty());
    EXPECT_FALSE(t.defines.empty());
    // <vector>, "own.h", and "part.h" inside namespace inner.
    EXPECT_EQ(t.includes.size(), 3u);
    EXPECT_TRUE(t.reachesError);
    // Rests on the order of `sample`: `using lib::detail::Base;` is its last declaration, so a
    // type added after it breaks this check.
    EXPECT_TRUE(t.definitions.back().usingDeclaration);
    return t;
}

const std::vector<Preprocessor::PreprocessorWarning> sampleWarnings = {
    {"/t/a.h", 3, "MACRO", "expansion cut"}, {"/t/b.h", 9, "<x.h>", "nested too deep"}};

TEST(TypeFactsCodec, GivesBackEveryFieldOfARealFile)
{
    FileTypes types = sampleTypes();
    // Both flags are set by hand, and sampleTypes() already expects reachesError, so all three are
    // true here. A flag the codec dropped would come back false, its default, and go unnoticed if
    // it had been false to begin with.
    types.callsUndefinedMacro = true;
    types.testsUndefinedMacro = true;
    const std::vector<std::pair<std::string, std::uint32_t>> included = {{"/t/own.h", 2}, {"/usr/x/vector", 1}};
    const std::vector<std::string> dead = {"NS_BEGIN", "OTHER"};
    TypeFacts back;
    ASSERT_TRUE(decodeTypeFacts(encodeTypeFacts(types, sampleWarnings, included, dead), back));
    expectSame(back, types, sampleWarnings);
    EXPECT_EQ(back.includedFiles, included);
    EXPECT_EQ(back.definedInDeadBranches, dead);

    // The other extreme: no facts at all, with the two trailing lists left to their defaults.
    // Empty facts are a valid encoding and not a failure.
    TypeFacts empty;
    ASSERT_TRUE(decodeTypeFacts(encodeTypeFacts(FileTypes(), {}), empty));
    EXPECT_TRUE(empty.types.definitions.empty() && empty.warnings.empty());
}

TEST(TypeFactsCodec, RefusesEveryTruncationAndTrailingBytes)
{
    const std::string bytes = encodeTypeFacts(sampleTypes(), sampleWarnings);
    TypeFacts out;
    // Each proper prefix is tried, from no bytes to all but the last, so a cut exactly between two
    // fields must be noticed too.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        ASSERT_FALSE(decodeTypeFacts(std::string_view(bytes).substr(0, n), out)) << "prefix of " << n;
    // The char '\0' appends one zero byte; the literal "\0" would append nothing, and the decoder
    // would rightly accept the bytes.
    EXPECT_FALSE(decodeTypeFacts(bytes + '\0', out));
}

// Every one-byte change of a real encoding: the decoder either refuses it or
// reads exactly what it holds (encoding the result gives the same bytes), so
// nothing it accepts is misread; under the sanitizers, nothing reads out of
// bounds.
TEST(TypeFactsCodec, AChangedByteIsRefusedOrReadExactly)
{
    const std::string good = encodeTypeFacts(sampleTypes(), sampleWarnings);
    std::size_t refused = 0;
    // Three changes per byte: the lowest bit, the highest bit, and all eight. In a flag, 0x01
    // turns 0 into 1, which is valid and must read back as 1, while 0x80 gives 128 or 129, which
    // ByteReader::flag() refuses.
    for (std::size_t at = 0; at < good.size(); ++at)
        for (const unsigned char change : {0x01, 0x80, 0xFF}) {
            std::string bad = good;
            bad[at] = static_cast<char>(static_cast<unsigned char>(bad[at]) ^ change);
            TypeFacts out;
            if (!decodeTypeFacts(bad, out)) {
                ++refused;
                continue;
            }
            // `good` was encoded without included files or dead-branch names, and so is this
            // result. If the decoder accepted a change that added an item to either list, the
            // bytes would differ here.
            ASSERT_EQ(encodeTypeFacts(out.types, out.warnings), bad) << "byte " << at;
        }
    // With three tries per byte this asks for more than a third to be refused. Without it, a
    // decoder that accepted and faithfully repeated all the bytes would pass.
    EXPECT_GT(refused, good.size()); // counts, lengths, enumerators and offsets do get refused
}

// Facts that decode to values the merge would index by: each must be refused.
TEST(TypeFactsCodec, RefusesValuesOutOfRange)
{
    FileTypes base;
    base.eventText = "ns";
    base.definitions.resize(1);
    base.events.resize(1);
    base.events[0].kind = ScopeEvent::Kind::Definition;
    base.events[0].textLength = 2;
    TypeFacts out;
    // `base` itself must decode, so that each refusal below comes from the one byte changed and
    // not from a fault already there.
    ASSERT_TRUE(decodeTypeFacts(encodeTypeFacts(base, {}), out));

    // Offsets of the first event's fields in the encoding of `base`: one
    // definition (4 + 4 + 1 + 4 + 1 + 1 + 1 + 4 bytes after the count), no
    // includes (4), the text (4 + 2), the events' count (4).
    const std::size_t event = 4 + 20 + 4 + 6 + 4;
    // Offsets count from the start of the encoding. The definition's name length is at 4, its
    // qualified name's at 8, its kind at 12, its line at 13 and its flags at 17, 18 and 19. The
    // event starts at 38: kind, scope and flag take a byte each, then come the text's begin at 41,
    // its length at 45 and the definition index at 49. A begin of 1 with length 2 ends at 3, past
    // the 2 bytes of "ns".
    struct Case {
        const char* what;
        std::size_t offset;
        char value;
    } cases[] = {
        {"kind of type", 4 + 8, 9},
        {"definition flag", 4 + 8 + 1 + 4, 2},
        {"event kind", event, 8},
        {"include event without the include", event, 7},
        {"using-declaration flag", 4 + 8 + 1 + 4 + 2, 2},
        {"scope kind", event + 1, 6},
        {"event text past the end", event + 3, 1},
        {"definition index past the end", event + 11, 1},
        {"count larger than the bytes", 0, 0x7f},
    };
    const std::string good = encodeTypeFacts(base, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        ASSERT_LT(c.offset, bad.size());
        bad[c.offset] = c.value;
        EXPECT_FALSE(decodeTypeFacts(bad, out));
    }
    // The file's three flags, just before the two empty lists (4 + 4 bytes)
    // that end the encoding.
    for (std::size_t fromEnd : {11u, 10u, 9u}) {
        SCOPED_TRACE(fromEnd);
        std::string bad = good;
        // `base` leaves the three flags false, so a nonzero byte here means the layout has moved
        // and the offsets need updating. 2 is the smallest value that is not a flag.
        ASSERT_EQ(bad[bad.size() - fromEnd], 0);
        bad[bad.size() - fromEnd] = 2;
        EXPECT_FALSE(decodeTypeFacts(bad, out));
    }
}

TEST(RecordedInputs, GivesBackFilesAndLookupsAndRefusesTruncations)
{
    RecordedInputs in;
    in.files.push_back({"/t/a.h", {true, hashBytes("a")}});
    in.files.push_back({"/t/gone.h", {false, {}}});
    using Preprocessor::IncludeStatus;
    // The three lookups cover the statuses Found, Unknown and Absent, with and without a path, and
    // differ in their `angled` and `next` flags, so swapping those two would show in the second
    // and third.
    in.lookups.push_back({"/t/m.cpp", "a.h", false, false, {IncludeStatus::Found, "/t/a.h"}});
    in.lookups.push_back({"/t/a.h", "sys/x.h", true, true, {IncludeStatus::Unknown, ""}});
    in.lookups.push_back({"/t/a.h", "no.h", true, false, {IncludeStatus::Absent, ""}});
    const std::string bytes = encodeInputs(in);
    InputsView out;
    ASSERT_TRUE(decodeInputs(bytes, out));
    ASSERT_EQ(out.files.size(), 2u);
    EXPECT_EQ(out.strings.at(out.files[0].path), "/t/a.h");
    EXPECT_TRUE(out.files[0].state == in.files[0].state);
    EXPECT_EQ(out.strings.at(out.files[1].path), "/t/gone.h");
    EXPECT_FALSE(out.files[1].state.readable);
    ASSERT_EQ(out.lookups.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const InputsView::Lookup& x = out.lookups[i];
        const auto& y = in.lookups[i];
        EXPECT_EQ(std::tie(out.strings.at(x.includer), out.strings.at(x.name), x.angled, x.next, x.status,
                           out.strings.at(x.path)),
                  std::tie(y.includer, y.name, y.angled, y.next, y.answer.status, y.answer.path));
    }
    // Records refer to strings by index, and the low byte of the last index is 4 from the end. The
    // records above name 11 strings at most, so 99 is out of range however they are shared.
    std::string badIndex = bytes;
    badIndex[bytes.size() - 4] = 99; // the last lookup's path: no such string
    EXPECT_FALSE(decodeInputs(badIndex, out));
    for (std::size_t n = 0; n < bytes.size(); ++n)
        ASSERT_FALSE(decodeInputs(std::string_view(bytes).substr(0, n), out)) << "prefix of " << n;
}

TEST(ContentHash, TellsApartNearTextsAndFieldBoundaries)
{
    EXPECT_EQ(hashBytes("abc"), hashBytes(std::string("abc")));
    // Zero bytes are the hard case, since hashBytes() pads its tail with zeros: "" and one zero
    // byte fill the tail alike and differ only by the length mixed in. The 32-byte text is one
    // full step with an empty tail. std::string(1, '\0') is needed because the literal "\0"
    // converts to an empty string.
    std::vector<std::string> texts = {"", std::string(1, '\0'), std::string(2, '\0'), "a", "b", "ab", "ba"};
    const std::string block(16, 'x');
    texts.push_back(block);
    texts.push_back(block + '\0');
    texts.push_back(block + block);
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_NE(hashBytes(texts[i]), hashBytes(texts[j])) << i << " " << j;
    // Hashed as (2, "ab", 1, "c") against (1, "a", 2, "bc"); without the lengths both would be
    // "abc".
    EXPECT_NE(KeyHasher().add("ab").add("c").digest(), KeyHasher().add("a").add("bc").digest());
    // The low half is the high half's digits reversed, so swapped halves or a reversed digit order
    // would show.
    EXPECT_EQ(hexText(Digest{0x0123456789abcdefull, 0xfedcba9876543210ull}), "0123456789abcdeffedcba9876543210");
}

TEST(EntryFormat, RefusesEntriesThatAreNotThisUnitsOfThisTool)
{
    const Digest key = hashBytes("unit");
    std::vector<Section> sections(2);
    sections[0] = {SectionId::Inputs, "inputs"};
    // An unknown section must not make the entry fail: the decode below still has to report None
    // and find Inputs.
    sections[1] = {static_cast<SectionId>(77), "a kind this reader does not know"};
    const std::string good = encodeEntry("tool 1", key, sections);

    const DecodedEntry ok = decodeEntry(good, "tool 1", key);
    ASSERT_EQ(ok.problem, EntryProblem::None);
    ASSERT_NE(ok.find(SectionId::Inputs), nullptr);
    EXPECT_EQ(*ok.find(SectionId::Inputs), "inputs");
    EXPECT_EQ(ok.find(SectionId::TypeFacts), nullptr);

    std::string otherFormat = good;
    // Byte 8 follows the magic and is the low byte of the version. The change spoils the checksum
    // as well, yet OtherFormat is expected, so decodeEntry() has to judge the version before the
    // checksum.
    otherFormat[8] = static_cast<char>(entryFormatVersion + 1);
    std::string flipped = good;
    // By the layout in EntryFormat.h `good` has 120 bytes, and byte 60 is the low byte of the
    // second section's id: 77 becomes 109, just another unknown kind. Only the checksum can catch
    // it.
    flipped[good.size() / 2] ^= 0x20;
    struct Case {
        const char* what;
        std::string bytes;
        std::string tool;
        Digest key;
        EntryProblem problem;
    } cases[] = {
        {"empty", "", "tool 1", key, EntryProblem::Truncated},
        {"cut in the magic", good.substr(0, 5), "tool 1", key, EntryProblem::Truncated},
        {"garbage", "#include <stdio.h>\nint main() {}\n", "tool 1", key, EntryProblem::NotAnEntry},
        {"another format version", otherFormat, "tool 1", key, EntryProblem::OtherFormat},
        {"another tool version", good, "tool 2", key, EntryProblem::OtherTool},
        {"another unit's entry", good, "tool 1", hashBytes("other"), EntryProblem::OtherKey},
        {"a byte changed", flipped, "tool 1", key, EntryProblem::Damaged},
        {"a byte appended", good + "x", "tool 1", key, EntryProblem::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedEntry d = decodeEntry(c.bytes, c.tool, c.key);
        EXPECT_EQ(d.problem, c.problem);
        // A refused entry hands out no sections, so a caller cannot pick up part of it by mistake.
        EXPECT_TRUE(d.sections.empty());
    }
    // Only None is ruled out, as the reason may depend on where the cut falls.
    for (std::size_t n = 0; n < good.size(); ++n)
        ASSERT_NE(decodeEntry(good.substr(0, n), "tool 1", key).problem, EntryProblem::None) << "prefix of " << n;
}

TEST(ByteReader, FailsPastTheEndAndStaysFailed)
{
    ByteWriter w;
    w.u32(3);
    w.raw("ab");
    ByteReader r(w.data());
    EXPECT_EQ(r.text(), ""); // 3 bytes announced, 2 there
    EXPECT_TRUE(r.failed());
    // The failed text() left the reader in front of "ab", so a reader that forgot its failure
    // would return 'a' here instead of 0.
    EXPECT_EQ(r.u8(), 0u);
    EXPECT_TRUE(r.failed());
}

} // namespace
