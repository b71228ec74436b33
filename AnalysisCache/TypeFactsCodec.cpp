/*
 * Turns one file's type facts into a flat run of bytes and back. encodeTypeFacts() writes each
 * list as a count followed by its elements, and decodeTypeFacts() reads the same fields in the
 * same order. No field is labelled in the bytes, so one added, dropped or moved in either function
 * needs the same change in the other. The decoder checks enumerators and event ranges as it reads,
 * but asks whether the reader failed only once, after the last field.
 */
#include "AnalysisCache/TypeFactsCodec.h"

#include "AnalysisCache/ByteCoding.h"
#include "AnalysisCache/DefinitionCoding.h"

namespace AnalysisCache {

namespace {

using namespace TypeExtraction;

// These bounds must name the highest enumerator of each kind. If one is added above them, facts
// that use it still encode but are refused on decoding.
constexpr std::uint8_t lastScopeKind = static_cast<std::uint8_t>(ScopeKind::Code);
constexpr std::uint8_t lastEventKind = static_cast<std::uint8_t>(ScopeEvent::Kind::Include);
constexpr std::uint8_t lastStepKind = static_cast<std::uint8_t>(MacroStep::Kind::Use);

// An enumerator read back, or a failed reader when it is out of range.
template <typename E>
E enumerator(ByteReader& in, std::uint8_t last)
{
    const std::uint8_t v = in.u8();
    // A bad value only marks the reader as failed. The cast value is still returned and the
    // caller's loop runs on, so the result counts for nothing until the final check has passed.
    if (v > last)
        in.fail();
    return static_cast<E>(v);
}

} // namespace

std::string encodeTypeFacts(const FileTypes& t, const std::vector<Preprocessor::PreprocessorWarning>& warnings,
                            const std::vector<std::pair<std::string, std::uint32_t>>& includedFiles,
                            const std::vector<std::string>& definedInDeadBranches)
{
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(t.definitions.size()));
    for (const TypeDefinition& d : t.definitions)
        writeDefinition(out, d, true);
    out.u32(static_cast<std::uint32_t>(t.includes.size()));
    for (const IncludeDirective& i : t.includes) {
        out.text(i.name);
        out.u8(i.angled);
        out.u32(i.line);
    }
    // The text, like the definitions and includes above, goes before the events because the
    // decoder checks each event against all three while reading it.
    out.text(t.eventText);
    out.u32(static_cast<std::uint32_t>(t.events.size()));
    for (const ScopeEvent& e : t.events) {
        out.u8(static_cast<std::uint8_t>(e.kind));
        out.u8(static_cast<std::uint8_t>(e.scope));
        out.u8(e.flag);
        out.u32(e.textBegin);
        out.u32(e.textLength);
        // An index into definitions for a Definition event and into includes for an Include event.
        out.u32(e.definition);
    }
    out.u32(static_cast<std::uint32_t>(t.macros.size()));
    for (const MacroDefinition& m : t.macros) {
        out.text(m.name);
        out.u32(static_cast<std::uint32_t>(m.steps.size()));
        for (const MacroStep& s : m.steps) {
            out.u8(static_cast<std::uint8_t>(s.kind));
            out.u8(static_cast<std::uint8_t>(s.scope));
            out.text(s.name);
        }
    }
    out.u32(static_cast<std::uint32_t>(t.defines.size()));
    for (const MacroText& m : t.defines) {
        out.text(m.name);
        out.u8(m.functionLike);
        out.text(m.words);
    }
    out.u32(static_cast<std::uint32_t>(warnings.size()));
    for (const Preprocessor::PreprocessorWarning& w : warnings) {
        out.text(w.file);
        out.u32(w.line);
        out.text(w.subject);
        out.text(w.message);
    }
    out.u8(t.callsUndefinedMacro);
    out.u8(t.reachesError);
    out.u8(t.testsUndefinedMacro);
    out.u32(static_cast<std::uint32_t>(includedFiles.size()));
    for (const auto& [path, line] : includedFiles) {
        out.text(path);
        out.u32(line);
    }
    out.u32(static_cast<std::uint32_t>(definedInDeadBranches.size()));
    for (const std::string& name : definedInDeadBranches)
        out.text(name);
    return std::move(out.data());
}

bool decodeTypeFacts(std::string_view bytes, TypeFacts& facts)
{
    ByteReader in(bytes);
    FileTypes t;
    t.definitions.resize(in.count(16));
    for (TypeDefinition& d : t.definitions)
        readDefinition(in, d, true);
    // The argument is the fewest bytes one element can take, here 9: 4 for the length of an empty
    // name, 1 for the flag and 4 for the line. Keep it in step with the fields, since too large a
    // figure would refuse valid input.
    t.includes.resize(in.count(9));
    for (IncludeDirective& i : t.includes) {
        i.name = in.text();
        i.angled = in.flag();
        i.line = in.u32();
    }
    t.eventText = in.text();
    t.events.resize(in.count(15));
    for (ScopeEvent& e : t.events) {
        e.kind = enumerator<ScopeEvent::Kind>(in, lastEventKind);
        e.scope = enumerator<ScopeKind>(in, lastScopeKind);
        e.flag = in.flag();
        e.textBegin = in.u32();
        e.textLength = in.u32();
        e.definition = in.u32();
        // Subtracting avoids a 32-bit sum that could wrap. With 12 bytes of text, an event at 10
        // may be 2 long but not 3, and an empty one at 12 passes. The first test keeps the
        // subtraction from going below zero.
        if (e.textBegin > t.eventText.size() || e.textLength > t.eventText.size() - e.textBegin)
            in.fail();
        if (e.kind == ScopeEvent::Kind::Definition && e.definition >= t.definitions.size())
            in.fail();
        if (e.kind == ScopeEvent::Kind::Include && e.definition >= t.includes.size())
            in.fail();
    }
    t.macros.resize(in.count(8));
    for (MacroDefinition& m : t.macros) {
        m.name = in.text();
        m.steps.resize(in.count(6));
        for (MacroStep& s : m.steps) {
            s.kind = enumerator<MacroStep::Kind>(in, lastStepKind);
            s.scope = enumerator<ScopeKind>(in, lastScopeKind);
            s.name = in.text();
        }
    }
    t.defines.resize(in.count(9));
    for (MacroText& m : t.defines) {
        m.name = in.text();
        m.functionLike = in.flag();
        m.words = in.text();
    }
    std::vector<Preprocessor::PreprocessorWarning> warnings(in.count(16));
    for (Preprocessor::PreprocessorWarning& w : warnings) {
        w.file = in.text();
        w.line = in.u32();
        w.subject = in.text();
        w.message = in.text();
    }
    t.callsUndefinedMacro = in.flag();
    t.reachesError = in.flag();
    t.testsUndefinedMacro = in.flag();
    std::vector<std::pair<std::string, std::uint32_t>> includedFiles(in.count(8));
    for (auto& [path, line] : includedFiles) {
        path = in.text();
        line = in.u32();
    }
    std::vector<std::string> definedInDeadBranches(in.count(4));
    for (std::string& name : definedInDeadBranches)
        name = in.text();
    // Bytes left over are refused as well as a failed read. The caller's facts are assigned only
    // below this point, so a refused section leaves them as they were.
    if (in.failed() || !in.atEnd())
        return false;
    facts.types = std::move(t);
    facts.warnings = std::move(warnings);
    facts.includedFiles = std::move(includedFiles);
    facts.definedInDeadBranches = std::move(definedInDeadBranches);
    return true;
}

} // namespace AnalysisCache
