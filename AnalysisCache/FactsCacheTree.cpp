// FactsCache's tree entry: the result of a whole type pass, named by the
// run's identity, and the union of its units' inputs, which must all still
// hold for the result to be taken.

#include "AnalysisCache/FactsCache.h"

#include "AnalysisCache/EntryFormat.h"

#include <algorithm>

namespace AnalysisCache {

void FactsCache::gather(const UnitKey& unit, const std::vector<std::uint32_t>& ids)
{
    std::lock_guard<std::mutex> lock(gatherMutex);
    GatheredGroup& group = gathered[unit.flags];
    // The first unit seen with these flags lends its path to the group, and checkTree() later
    // resolves all the group's lookups as that unit. An empty path marks a group just created.
    if (group.unitPath.empty())
        group.unitPath = unit.path;
    // The set drops repeats, so a header read by 300 units with the same flags is recorded and
    // checked once.
    group.ids.insert(ids.begin(), ids.end());
}

// Turns the strings of a decoded entry back into this run's input ids, so that units found and
// units analysed end up in the same sets.
void FactsCache::gather(const UnitKey& unit, const InputsView& inputs)
{
    std::vector<std::uint32_t> ids;
    ids.reserve(inputs.files.size() + inputs.lookups.size());
    for (const InputsView::File& f : inputs.files)
        ids.push_back(Preprocessor::fileReadId(std::string(inputs.strings[f.path])));
    for (const InputsView::Lookup& l : inputs.lookups) {
        Preprocessor::IncludeLookup lookup;
        lookup.includer = std::string(inputs.strings[l.includer]);
        lookup.name = std::string(inputs.strings[l.name]);
        lookup.angled = l.angled;
        lookup.next = l.next;
        // The recorded answer can be used as it stands, because findTypes() gathers after holds()
        // has confirmed it.
        lookup.answer.status = l.status;
        lookup.answer.path = std::string(inputs.strings[l.path]);
        ids.push_back(Preprocessor::lookupId(lookup));
    }
    gather(unit, ids);
}

std::unique_ptr<TreeCandidate> FactsCache::findTree(const std::string& identity)
{
    auto tree = std::make_unique<TreeCandidate>();
    tree->name = runEntryName("analysis tree", identity);
    std::optional<std::string> bytes = store.read(tree->name, EntryKind::Tree);
    if (!bytes)
        return nullptr;
    // The bytes must reach their final place before decoding, since the sections kept below are
    // views into them. Moving a short string afterwards could copy its characters and leave the
    // views dangling.
    tree->bytes = std::move(*bytes);
    const DecodedEntry entry = decodeEntry(tree->bytes, toolVersion, tree->name);
    const std::string_view* units = entry.find(SectionId::TreeUnits);
    const std::string_view* inputs = entry.find(SectionId::TreeInputs);
    const std::string_view* types = entry.find(SectionId::TreeTypes);
    std::vector<TreeUnit> list;
    // The unit list is decoded here, while the inputs and types stay encoded until checkTree().
    // Nothing is marked used or counted yet; that waits for useTree().
    if (entry.problem != EntryProblem::None || !units || !inputs || !types || !decodeTreeUnits(*units, list))
        return nullptr;
    tree->units.reserve(list.size());
    for (TreeUnit& u : list)
        if (!tree->units.emplace(std::move(u.path), u.key).second)
            return nullptr; // a path twice: not an entry this program wrote
    tree->inputs = *inputs;
    tree->types = *types;
    return tree;
}

std::unique_ptr<TreeCheck> FactsCache::checkTree(const TreeCandidate& tree, const std::atomic<bool>& stop)
{
    // The tasks hold references to this object, so it lives on the heap, where handing over the
    // pointer does not move it. The candidate and `stop` must outlive the tasks too: the groups
    // view the candidate's bytes, and the keys point into its unit map.
    auto check = std::make_unique<TreeCheck>();
    TreeCheck& c = *check;
    if (!decodeInputGroups(tree.inputs, c.groups) || !c.reader.open(tree.types, c.out))
        return nullptr;
    c.keys.reserve(tree.units.size());
    for (const auto& unit : tree.units)
        c.keys.push_back(&unit.second);
    // A part that stops early leaves the check failed.
    const auto going = [&c, &stop] {
        // Without this store, a stopped check could look as if it held, because the skipped inputs
        // were not compared. Relaxed order is enough, as the flags just end the loops early.
        if (stop.load(std::memory_order_relaxed))
            c.holding.store(false);
        return c.holding.load(std::memory_order_relaxed);
    };
    for (const InputGroupView& g : c.groups)
        c.tasks.push_back([this, &c, going, group = &g] {
            const InputsView& in = group->inputs;
            const std::string unitPath(group->unitPath);
            // Declared outside the loop so that assign() can reuse the strings' buffers from one
            // lookup to the next.
            Preprocessor::IncludeLookup asked;
            for (std::size_t i = 0; i < in.lookups.size() && going(); ++i) {
                const InputsView::Lookup& l = in.lookups[i];
                asked.includer.assign(in.strings[l.includer]);
                asked.name.assign(in.strings[l.name]);
                asked.angled = l.angled;
                asked.next = l.next;
                const Preprocessor::ResolvedInclude answer = resolve(unitPath, asked);
                // One mismatch clears the flag that going() reads, so this loop and the other
                // parts end at their next step.
                if (answer.status != l.status || answer.path != in.strings[l.path])
                    c.holding.store(false);
            }
        });
    // A group with 600 files gives three parts, starting at 0, 256 and 512, the last with 88
    // files.
    constexpr std::size_t partSize = 256;
    for (const InputGroupView& g : c.groups)
        for (std::size_t b = 0; b < g.inputs.files.size(); b += partSize)
            c.tasks.push_back([this, &c, going, group = &g, b] {
                const InputsView& in = group->inputs;
                for (std::size_t i = b; i < std::min(in.files.size(), b + partSize) && going(); ++i) {
                    const InputsView::File& f = in.files[i];
                    // States found here stay in the run's digests, so if the tree is refused, the
                    // check of single units does not read those files again.
                    if (!(digests.stateOf(hashBytes(in.strings[f.path]), in.strings[f.path]) == f.state))
                        c.holding.store(false);
                }
            });
    for (std::size_t r = 0; r < c.reader.chunks(); ++r)
        c.tasks.push_back([&c, going, r] {
            // A chunk that does not decode clears its own flag, which going() does not look at;
            // holds() combines both at the end.
            if (going() && !c.reader.decode(r, c.out))
                c.decoded.store(false);
        });
    for (std::size_t b = 0; b < c.keys.size(); b += partSize)
        c.tasks.push_back([this, &c, going, b] {
            // Marking does not wait for the other parts, so some entries may be marked even when
            // the tree is then refused.
            for (std::size_t i = b; i < std::min(c.keys.size(), b + partSize) && going(); ++i)
                store.markUsed(*c.keys[i]);
        });
    return check;
}

// Meant for a candidate whose check held. The units' own entries were marked by the check's parts,
// so just the tree entry is left; a tree of 1200 units adds 1200 hits and no misses.
void FactsCache::useTree(const TreeCandidate& tree)
{
    store.markUsed(tree.name, EntryKind::Tree);
    hitCount.fetch_add(tree.units.size());
    treeTaken.store(true);
}

void FactsCache::storeTree(const std::string& identity, std::vector<TreeUnit> units,
                           const std::vector<TypeTable::TypeEntry>& types, const std::vector<std::string>& messages)
{
    // Sorting makes the encoded list independent of the order in which units finished. Each path
    // may occur once, because findTree() refuses an entry that repeats one.
    std::sort(units.begin(), units.end(), [](const TreeUnit& a, const TreeUnit& b) { return a.path < b.path; });
    std::vector<InputGroup> groups;
    {
        std::lock_guard<std::mutex> lock(gatherMutex);
        for (const auto& [flags, gatheredGroup] : gathered) {
            InputGroup g;
            g.flags = flags;
            g.unitPath = gatheredGroup.unitPath;
            std::vector<std::uint32_t> ids(gatheredGroup.ids.begin(), gatheredGroup.ids.end());
            // The ids come from a hash set; sorting them puts files and lookups in id order
            // instead of hash order.
            std::sort(ids.begin(), ids.end());
            for (const std::uint32_t id : ids) {
                const Preprocessor::UnitInput& input = Preprocessor::inputOf(id);
                if (input.kind == Preprocessor::UnitInput::Kind::FileRead)
                    g.inputs.files.push_back(RecordedFile{input.path, digests.stateOf(input.path)});
                else
                    g.inputs.lookups.push_back(input.lookup);
            }
            groups.push_back(std::move(g));
        }
    }
    std::vector<Section> sections(3);
    sections[0].id = SectionId::TreeUnits;
    sections[0].bytes = encodeTreeUnits(units);
    sections[1].id = SectionId::TreeInputs;
    sections[1].bytes = encodeInputGroups(groups);
    sections[2].id = SectionId::TreeTypes;
    sections[2].bytes = encodeTreeTypes(types, messages);
    // The kind must be spelled as in findTree(), or the entry would be stored under a name that is
    // not looked up.
    const Digest name = runEntryName("analysis tree", identity);
    store.write(name, encodeEntry(toolVersion, name, sections), EntryKind::Tree);
}

} // namespace AnalysisCache
