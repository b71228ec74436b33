/*
 * Builds a unit's key from its path, flags and text digest, and reads or writes the entry stored
 * under that key. A found entry is accepted in holds(), which compares the recorded file states
 * with FileDigests and asks the recorded include lookups again through answerNow(). When that
 * fails, the caller analyses the unit and hands the facts to storeTypes(), which records the
 * inputs for the next run's check. The stamp index frames this: useStampIndex() loads it before
 * the first key is asked for, and saveStamps() writes it after the pass.
 */
#include "AnalysisCache/FactsCache.h"

#include "AnalysisCache/EntryFormat.h"

#include <algorithm>

namespace AnalysisCache {

// Members are initialised in the order the class declares them, so the clock is read before the
// store and the digests exist. No file can have been read through this cache earlier than
// startTime.
FactsCache::FactsCache(CacheSettings settings, FileDigests::Reader reader, Resolve resolve)
    : toolVersion(std::move(settings.toolVersion)), startTime(stampClockNow()), store(std::move(settings.folder), settings.maxBytes),
      digests(std::move(reader)), resolve(std::move(resolve))
{
}

UnitKey FactsCache::keyOf(const std::string& path, std::string_view text, const std::string& flags)
{
    const Digest content = hashBytes(text);
    // Registering the text lets a unit that includes this path compare against the digest without
    // reading the file again. If the path already has a state, that state stays, while this key
    // still uses the digest of the text passed in.
    digests.know(path, content);
    return keyWith(path, content, flags);
}

std::optional<UnitKey> FactsCache::keyIfRead(const std::string& path, const std::string& flags)
{
    // This is a lookup by the path's digest and reads nothing. A path not seen yet and a path that
    // could not be read both give nullopt.
    const std::optional<FileState> state = digests.known(hashBytes(path));
    if (!state || !state->readable)
        return std::nullopt;
    return keyWith(path, state->digest, flags);
}

std::optional<UnitKey> FactsCache::keyIfUnchanged(const std::string& path, const std::string& flags)
{
    const std::optional<Digest> content = digests.unchanged(path);
    if (!content)
        return std::nullopt;
    return keyWith(path, *content, flags);
}

// The kind keeps the tree entry and the stamp entry of one identity under different names. The
// versions are part of the name too, so a changed tool version looks under another name instead of
// finding the old entry.
Digest FactsCache::runEntryName(const char* kind, const std::string& identity) const
{
    return KeyHasher()
        .add(std::string("orrisgate ") + kind)
        .add(std::uint64_t(entryFormatVersion))
        .add(toolVersion)
        .add(identity)
        .digest();
}

void FactsCache::useStampIndex(const std::string& identity)
{
    // Kept for saveStamps(), which does nothing while this is empty.
    stampIdentity = identity;
    const Digest name = runEntryName("file stamps", identity);
    std::int64_t time = 0;
    std::vector<StampRecord> records;
    const std::optional<std::string> bytes = store.read(name, EntryKind::Stamps);
    if (bytes) {
        const DecodedEntry entry = decodeEntry(*bytes, toolVersion, name);
        const std::string_view* section = entry.find(SectionId::StampRecords);
        // A failed decode may have filled part of the list, so it is emptied and the run starts
        // with no trusted stamps.
        if (entry.problem != EntryProblem::None || !section || !decodeStampRecords(*section, time, records))
            records.clear();
        else
            store.markUsed(name, EntryKind::Stamps);
    }
    // The count has to be taken before the records are moved into the index on the next line.
    stampsBefore = records.size();
    digests.useStamps(StampIndex(time, std::move(records)));
}

void FactsCache::saveStamps()
{
    if (!stampIdentity.empty()) {
        std::vector<StampRecord> records = digests.records();
        // With 500 records loaded, nothing hashed and 500 records now, the stored index is left
        // alone. One hashed file, or 499 records because a file was not met this time, causes a
        // new one to be written.
        if (digests.hashed() != 0 || records.size() != stampsBefore) {
            // The records come out of hash maps in no useful order; sorting by path makes the
            // encoded bytes independent of it.
            std::sort(records.begin(), records.end(),
                      [](const StampRecord& a, const StampRecord& b) { return a.path < b.path; });
            std::vector<Section> sections(1);
            sections[0].id = SectionId::StampRecords;
            // The time stored is the cache's start and not the moment of saving, so edits made
            // during the run fall after it.
            sections[0].bytes = encodeStampRecords(startTime, records);
            const Digest name = runEntryName("file stamps", stampIdentity);
            store.write(name, encodeEntry(toolVersion, name, sections), EntryKind::Stamps);
        }
    }
}

UnitKey FactsCache::keyWith(const std::string& path, const Digest& content, const std::string& flags) const
{
    UnitKey unit;
    unit.path = path;
    // The flags get a digest of their own because it also goes into each lookup's question in
    // holds() and selects the group in gather().
    unit.flags = hashBytes(flags);
    unit.key = KeyHasher()
                   .add("orrisgate analysis unit")
                   .add(std::uint64_t(entryFormatVersion))
                   .add(toolVersion)
                   .add(unit.flags)
                   .add(path)
                   .add(content)
                   .digest();
    return unit;
}

Preprocessor::ResolvedInclude FactsCache::answerNow(const UnitKey& unit, const Digest& question,
                                                   const std::function<Preprocessor::IncludeLookup()>& lookup)
{
    // The question's digest picks one of 64 shards, so a high half of 130 goes to shard 2 and
    // threads asking different questions seldom share a mutex.
    AnswerShard& shard = answerShards[question.high % shardCount];
    {
        std::shared_lock<Concurrency::SharedMutex> lock(shard.mutex);
        auto it = shard.answers.find(question);
        if (it != shard.answers.end())
            return it->second;
    }
    // The search runs with no lock held, so readers of the shard are not blocked by it. Two
    // threads can therefore resolve the same question at once; emplace keeps the first answer and
    // both return that one.
    const Preprocessor::ResolvedInclude answer = resolve(unit.path, lookup());
    std::lock_guard<Concurrency::SharedMutex> lock(shard.mutex);
    return shard.answers.emplace(question, answer).first->second;
}

namespace {

// The digest of a few digests and a byte, without allocating.
Digest combined(const Digest& a, const Digest& b, const Digest& c, unsigned char form)
{
    // Three digests of 16 bytes and the form byte make 49. Each half is written lowest byte first,
    // so the second digest's high half fills bytes 16 to 23 and its low half 24 to 31 on any
    // machine.
    char bytes[49];
    const Digest parts[3] = {a, b, c};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 8; ++i) {
            bytes[16 * p + i] = static_cast<char>((parts[p].high >> (8 * i)) & 0xFF);
            bytes[16 * p + 8 + i] = static_cast<char>((parts[p].low >> (8 * i)) & 0xFF);
        }
    bytes[48] = static_cast<char>(form);
    return hashBytes(std::string_view(bytes, sizeof bytes));
}

} // namespace

// Files first: a changed file is the common miss, and costs no lookup.
bool FactsCache::holds(const UnitKey& unit, const InputsView& inputs)
{
    std::vector<Digest> digestOf(inputs.strings.size());
    std::vector<bool> known(inputs.strings.size(), false);
    // Strings are named by index and may recur in many lookups, so each is hashed on first use.
    // The returned reference stays valid because digestOf is not resized afterwards.
    const auto digest = [&](std::uint32_t i) -> const Digest& {
        if (!known[i]) {
            digestOf[i] = hashBytes(inputs.strings[i]);
            known[i] = true;
        }
        return digestOf[i];
    };
    for (const InputsView::File& f : inputs.files)
        if (!(digests.stateOf(digest(f.path), inputs.strings[f.path]) == f.state))
            return false;
    for (const InputsView::Lookup& l : inputs.lookups) {
        // The form byte is 0 for a plain lookup, 1 for angled, 2 for next and 3 for both. The
        // unit's path is left out, so units with equal flags share an answer.
        const Digest question = combined(unit.flags, digest(l.includer), digest(l.name),
                                         static_cast<unsigned char>((l.angled ? 1 : 0) | (l.next ? 2 : 0)));
        const Preprocessor::ResolvedInclude answer = answerNow(unit, question, [&] {
            Preprocessor::IncludeLookup asked;
            asked.includer = std::string(inputs.strings[l.includer]);
            asked.name = std::string(inputs.strings[l.name]);
            asked.angled = l.angled;
            asked.next = l.next;
            return asked;
        });
        if (answer.status != l.status || answer.path != inputs.strings[l.path])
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
        InputsView inputs;
        // The order matters: the inputs are checked before the facts are decoded, so an outdated
        // entry costs no decoding and leaves `out` untouched.
        found = entry.problem == EntryProblem::None && inputBytes && typeBytes &&
                decodeInputs(*inputBytes, inputs) && holds(unit, inputs) && decodeTypeFacts(*typeBytes, out);
        if (found && gathering.load())
            gather(unit, inputs);
    }
    if (found) {
        store.markUsed(unit.key);
        hitCount.fetch_add(1);
    } else {
        missCount.fetch_add(1);
    }
    return found;
}

void FactsCache::storeTypes(const UnitKey& unit, const std::vector<std::uint32_t>& ids, const TypeFacts& facts)
{
    RecordedInputs inputs;
    for (const std::uint32_t id : ids) {
        const Preprocessor::UnitInput& input = Preprocessor::inputOf(id);
        // The file's state comes from the run's shared digests, so the entry records the same
        // first reading that other units are checked against.
        if (input.kind == Preprocessor::UnitInput::Kind::FileRead)
            inputs.files.push_back(RecordedFile{input.path, digests.stateOf(input.path)});
        else
            inputs.lookups.push_back(input.lookup);
    }
    if (gathering.load())
        gather(unit, ids);
    std::vector<Section> sections(2);
    sections[0].id = SectionId::Inputs;
    sections[0].bytes = encodeInputs(inputs);
    sections[1].id = SectionId::TypeFacts;
    sections[1].bytes = encodeTypeFacts(facts.types, facts.warnings, facts.includedFiles, facts.definedInDeadBranches);
    // The key does not cover included files. After a header changes, the unit has the same key,
    // and this write replaces the entry that no longer holds.
    store.write(unit.key, encodeEntry(toolVersion, unit.key, sections));
}

} // namespace AnalysisCache
