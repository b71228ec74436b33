#include "AnalysisCache/FactsCache.h"

#include "AnalysisCache/EntryFormat.h"

namespace AnalysisCache {

FactsCache::FactsCache(CacheSettings settings, FileDigests::Reader reader, Resolve resolve)
    : toolVersion(std::move(settings.toolVersion)), store(std::move(settings.folder), settings.maxBytes),
      digests(std::move(reader)), resolve(std::move(resolve))
{
}

UnitKey FactsCache::keyOf(const std::string& path, std::string_view text, const std::string& flags)
{
    digests.know(path, text);
    UnitKey unit;
    unit.path = path;
    unit.flags = hashBytes(flags);
    unit.key = KeyHasher()
                   .add("orrisgate analysis unit")
                   .add(std::uint64_t(entryFormatVersion))
                   .add(toolVersion)
                   .add(unit.flags)
                   .add(path)
                   .add(hashBytes(text))
                   .digest();
    return unit;
}

Preprocessor::ResolvedInclude FactsCache::answerNow(const UnitKey& unit, const Preprocessor::IncludeLookup& l)
{
    std::string question = hexText(unit.flags);
    question += l.angled ? '<' : '"';
    question += l.next ? 'n' : '-';
    question += l.includer;
    question += '\0';
    question += l.name;
    AnswerShard& shard = answerShards[std::hash<std::string>()(question) % shardCount];
    {
        std::lock_guard<std::mutex> lock(shard.mutex);
        auto it = shard.answers.find(question);
        if (it != shard.answers.end())
            return it->second;
    }
    const Preprocessor::ResolvedInclude answer = resolve(unit.path, l);
    std::lock_guard<std::mutex> lock(shard.mutex);
    return shard.answers.emplace(std::move(question), answer).first->second;
}

bool FactsCache::holds(const UnitKey& unit, const RecordedInputs& inputs)
{
    for (const RecordedFile& f : inputs.files)
        if (!(digests.stateOf(f.path) == f.state))
            return false;
    for (const Preprocessor::IncludeLookup& l : inputs.lookups) {
        const Preprocessor::ResolvedInclude now = answerNow(unit, l);
        if (now.status != l.answer.status || now.path != l.answer.path)
            return false;
    }
    return true;
}

bool FactsCache::findTypes(const UnitKey& unit, TypeFacts& out)
{
    const std::optional<std::string> bytes = store.read(unit.key);
    bool found = false;
    if (bytes) {
        const DecodedEntry entry = decodeEntry(*bytes, toolVersion, unit.key);
        const std::string_view* inputBytes = entry.find(SectionId::Inputs);
        const std::string_view* typeBytes = entry.find(SectionId::TypeFacts);
        RecordedInputs inputs;
        found = entry.problem == EntryProblem::None && inputBytes && typeBytes &&
                decodeInputs(*inputBytes, inputs) && holds(unit, inputs) && decodeTypeFacts(*typeBytes, out);
    }
    if (found) {
        store.markUsed(unit.key);
        hitCount.fetch_add(1);
    } else {
        missCount.fetch_add(1);
    }
    return found;
}

void FactsCache::storeTypes(const UnitKey& unit, const std::vector<std::uint32_t>& ids,
                            const TypeExtraction::FileTypes& types,
                            const std::vector<Preprocessor::PreprocessorWarning>& warnings)
{
    RecordedInputs inputs;
    for (const std::uint32_t id : ids) {
        const Preprocessor::UnitInput& input = Preprocessor::inputOf(id);
        if (input.kind == Preprocessor::UnitInput::Kind::FileRead)
            inputs.files.push_back(RecordedFile{input.path, digests.stateOf(input.path)});
        else
            inputs.lookups.push_back(input.lookup);
    }
    std::vector<Section> sections(2);
    sections[0].id = SectionId::Inputs;
    sections[0].bytes = encodeInputs(inputs);
    sections[1].id = SectionId::TypeFacts;
    sections[1].bytes = encodeTypeFacts(types, warnings);
    store.write(unit.key, encodeEntry(toolVersion, unit.key, sections));
}

} // namespace AnalysisCache
