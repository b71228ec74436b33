#include "Dependencies/IncludeGraph.h"

#include "Dependencies/StronglyConnected.h"
#include "FileSystem/File.h"
#include "FileSystem/Path.h"

#include <algorithm>
#include <unordered_set>

namespace Dependencies {

IncludeGraph::IncludeGraph(const FileIncludes& files, const std::string& root,
                           const std::vector<std::string>& includeDirs, const ParallelFor& parallel)
{
    for (const auto& file : files)
        if (indexOf.emplace(file.first, paths.size()).second)
            paths.push_back(file.first);
    includes.resize(paths.size());
    includeLines.resize(paths.size());

    const std::string fullRoot = FileSystem::Path::getFullFileSpec(root);
    std::vector<std::string> fullDirs;
    for (const auto& dir : includeDirs)
        fullDirs.push_back(FileSystem::Path::getFullFileSpec(dir));

    // The files' directives resolved in parts of the files, each part its
    // own files' (a file listed twice gathers the directives of both
    // listings, in order, so then in one part).
    constexpr std::size_t parts = 16;
    const bool repeats = paths.size() != files.size();
    const std::size_t partCount = repeats ? 1 : std::max<std::size_t>(1, std::min(parts, files.size()));
    parallel(partCount, [&](std::size_t part) {
        DiskCache onDisk;
        for (std::size_t position = files.size() * part / partCount;
             position < files.size() * (part + 1) / partCount; ++position) {
            const auto& [includer, directives] = files[position];
            const std::size_t from = indexOf.at(includer);
            auto& out = includes[from];
            for (const auto& directive : directives)
                if (const auto included = resolve(includer, directive, fullRoot, fullDirs, onDisk))
                    if (std::find(out.begin(), out.end(), *included) == out.end()) {
                        out.push_back(*included);
                        includeLines[from].push_back(directive.line);
                    }
        }
    });
    includers.resize(paths.size());
    for (std::size_t file = 0; file < paths.size(); ++file)
        for (std::size_t position = 0; position < includes[file].size(); ++position)
            includers[includes[file][position]].emplace_back(file, position);
    condense();
    label();
}

void IncludeGraph::condense()
{
    members = stronglyConnectedComponents(includes);
    componentOf.assign(paths.size(), 0);
    for (std::size_t component = 0; component < members.size(); ++component)
        for (std::size_t file : members[component])
            componentOf[file] = component;
    componentIncludes.assign(members.size(), {});
    cyclic.assign(members.size(), false);
    std::vector<std::size_t> lastAdded(members.size(), members.size());
    for (std::size_t component = 0; component < members.size(); ++component) {
        cyclic[component] = members[component].size() > 1;
        for (std::size_t file : members[component])
            for (std::size_t included : includes[file]) {
                const std::size_t target = componentOf[included];
                if (target == component)
                    cyclic[component] = true; // a file including itself, too
                else if (lastAdded[target] != component) {
                    lastAdded[target] = component;
                    componentIncludes[component].push_back(target);
                }
            }
    }
}

std::optional<std::size_t> IncludeGraph::find(const std::string& path) const
{
    const auto it = indexOf.find(path);
    if (it == indexOf.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::size_t> IncludeGraph::resolve(const std::string& includer,
                                                 const TypeExtraction::IncludeDirective& directive,
                                                 const std::string& root, const std::vector<std::string>& includeDirs,
                                                 DiskCache& onDisk) const
{
    if (directive.name.empty())
        return std::nullopt;
    std::vector<const std::string*> folders;
    const std::string beside = FileSystem::Path::getPath(includer);
    if (!directive.angled) {
        folders.push_back(&beside);
        folders.push_back(&root);
    }
    for (const auto& dir : includeDirs)
        folders.push_back(&dir);
    if (directive.angled)
        folders.push_back(&root);

    for (const std::string* folder : folders) {
        if (folder->empty())
            continue;
        std::size_t file = 0;
        switch (lookUp(FileSystem::Path::getFullFileSpec(FileSystem::Path::fileSpec(*folder, directive.name)), file,
                       onDisk)) {
        case Found::analysed:
            return file;
        case Found::elsewhere:
            return std::nullopt;
        case Found::nothing:
            break;
        }
    }
    return std::nullopt;
}

IncludeGraph::Found IncludeGraph::lookUp(const std::string& candidate, std::size_t& file, DiskCache& onDisk) const
{
    if (candidate.empty())
        return Found::nothing;
    const auto it = indexOf.find(candidate);
    if (it != indexOf.end()) {
        file = it->second;
        return Found::analysed;
    }
    auto known = onDisk.find(candidate);
    if (known == onDisk.end())
        known = onDisk.emplace(candidate, FileSystem::File::exists(candidate)).first;
    return known->second ? Found::elsewhere : Found::nothing;
}

void IncludeGraph::label()
{
    const std::size_t count = members.size();
    labels.assign(count, {});
    for (int walk = 0; walk < 2; ++walk) {
        // Two different orders, so that what one walk's intervals cannot
        // rule out the other's often can: the first starts from the last
        // components (those that include the others) and takes includes in
        // directive order, the second the other way round.
        std::vector<bool> seen(count, false);
        std::vector<std::pair<std::size_t, std::size_t>> stack; // component, position of its next include
        std::uint32_t counter = 0;
        for (std::size_t root = 0; root < count; ++root) {
            const std::size_t start = walk == 0 ? count - 1 - root : root;
            if (seen[start])
                continue;
            seen[start] = true;
            if (walk == 0)
                labels[start].treeLow = counter;
            stack.emplace_back(start, 0);
            while (!stack.empty()) {
                auto& [current, position] = stack.back();
                const auto& next = componentIncludes[current];
                if (position < next.size()) {
                    const std::size_t included = walk == 0 ? next[position] : next[next.size() - 1 - position];
                    ++position;
                    if (!seen[included]) {
                        seen[included] = true;
                        if (walk == 0)
                            labels[included].treeLow = counter;
                        stack.emplace_back(included, 0); // invalidates current and position
                    }
                    continue;
                }
                labels[current].post[walk] = counter;
                if (walk == 0)
                    labels[current].treePost = counter;
                ++counter;
                stack.pop_back();
            }
        }
        // Components come after those they include, so one pass in index
        // order gives each the lowest number of all it reaches.
        for (std::size_t component = 0; component < count; ++component) {
            std::uint32_t lowest = labels[component].post[walk];
            for (std::size_t included : componentIncludes[component])
                lowest = std::min(lowest, labels[included].reachLow[walk]);
            labels[component].reachLow[walk] = lowest;
        }
    }
}

bool IncludeGraph::mayReach(std::size_t from, std::size_t to) const
{
    if (to > from) // components come after all they reach
        return false;
    for (int walk = 0; walk < 2; ++walk) {
        const std::uint32_t target = labels[to].post[walk];
        if (target < labels[from].reachLow[walk] || target > labels[from].post[walk])
            return false;
    }
    return true;
}

bool IncludeGraph::treeReaches(std::size_t from, std::size_t to) const
{
    return labels[from].treeLow <= labels[to].treePost && labels[to].treePost <= labels[from].treePost;
}

bool IncludeGraph::reaches(std::size_t from, std::size_t to) const
{
    const std::size_t source = componentOf[from];
    const std::size_t target = componentOf[to];
    if (source == target)
        return cyclic[source];
    if (!mayReach(source, target))
        return false;
    if (treeReaches(source, target))
        return true;
    // The labels leave it open: search, into no component that they rule out.
    std::vector<std::size_t> pending{source};
    std::unordered_set<std::size_t> visited{source};
    while (!pending.empty()) {
        const std::size_t current = pending.back();
        pending.pop_back();
        for (std::size_t next : componentIncludes[current]) {
            if (next == target)
                return true;
            if (!mayReach(next, target) || !visited.insert(next).second)
                continue;
            if (treeReaches(next, target))
                return true;
            pending.push_back(next);
        }
    }
    return false;
}

namespace {

// The walk's state per file, valid where its stamp is the walk's: made once
// per thread (24 bytes a file of the largest graph walked there) and
// reused, so a walk costs what it covers, not the tree.
struct ContextScratch {
    struct Entry {
        std::uint32_t readStamp = 0, order = 0;
        std::uint32_t ancestorStamp = 0;
        std::uint32_t upToStamp = 0;
        std::uint32_t upTo = 0; // a position among one file's includes
        std::uint32_t allStamp = 0;
    };
    std::vector<Entry> entries;
    std::uint32_t stamp = 0;

    void start(std::size_t files)
    {
        if (entries.size() < files)
            entries.resize(files);
        if (++stamp == 0) { // wrapped: no entry may look current
            std::fill(entries.begin(), entries.end(), Entry{});
            stamp = 1;
        }
    }
};

} // namespace

UnitOrder IncludeGraph::context(std::size_t file, bool fragment) const
{
    if (includers[file].empty())
        return {};
    thread_local ContextScratch scratch;
    scratch.start(paths.size());
    auto& entries = scratch.entries;
    const std::uint32_t stamp = scratch.stamp;
    std::vector<std::pair<std::size_t, std::uint32_t>> places;
    auto unread = [&](std::size_t f) { return entries[f].readStamp != stamp; };
    auto isAncestor = [&](std::size_t f) { return entries[f].ancestorStamp == stamp; };
    std::uint32_t next = 0;
    auto place = [&](std::size_t f) {
        entries[f].readStamp = stamp;
        entries[f].order = ++next;
        places.emplace_back(f, next);
    };
    std::size_t budget = maxContextSteps;
    auto spend = [&budget] {
        if (budget == 0)
            return false;
        --budget;
        return true;
    };
    std::vector<std::pair<std::size_t, std::size_t>> stack; // file, position of its next include
    // Depth first from `start`, never into an includer of `file`: those are
    // read only up to the include that leads to it.
    auto readFrom = [&](std::size_t start) {
        if (!unread(start) || isAncestor(start) || !spend())
            return;
        place(start);
        stack.emplace_back(start, 0);
        while (!stack.empty()) {
            auto& [current, position] = stack.back();
            if (position == includes[current].size()) {
                stack.pop_back();
                continue;
            }
            if (!spend()) {
                stack.clear();
                return;
            }
            const std::size_t included = includes[current][position++];
            if (unread(included) && !isAncestor(included)) {
                place(included);
                stack.emplace_back(included, 0);
            }
        }
    };

    // Breadth first up the includers, so nearer ones come first.
    std::vector<std::size_t> level{file};
    entries[file].ancestorStamp = stamp;
    std::vector<std::pair<std::size_t, std::size_t>> steps; // (includer, position of the included) on the way up
    for (std::size_t at = 0; at < level.size() && budget != 0; ++at)
        for (const auto& [parent, position] : includers[level[at]]) {
            if (!spend())
                break;
            steps.emplace_back(parent, position);
            if (!isAncestor(parent)) {
                entries[parent].ancestorStamp = stamp;
                level.push_back(parent);
            }
        }
    // readFrom() does nothing for a file read already, so each includer's
    // includes are read once: up to the furthest step seen so far, and all
    // of them in the second round.
    auto readUpTo = [&](std::size_t f) -> std::uint32_t& {
        if (entries[f].upToStamp != stamp) {
            entries[f].upToStamp = stamp;
            entries[f].upTo = 0;
        }
        return entries[f].upTo;
    };
    for (const auto& [parent, position] : steps) {
        const auto& parentIncludes = includes[parent];
        // A file included last, after its includer's own code (an
        // implementation file at the end of a header), sees that code.
        if (parentIncludes[position] == file && (fragment || position + 1 == parentIncludes.size()) && unread(parent))
            place(parent);
        for (std::size_t earlier = readUpTo(parent); earlier < position && budget != 0; ++earlier)
            readFrom(parentIncludes[earlier]);
        readUpTo(parent) = std::max(readUpTo(parent), static_cast<std::uint32_t>(position));
    }
    // Then what they include after it: a declaration read before may have
    // its definition there, later in the same translation unit.
    for (std::size_t step = 0; step < steps.size() && budget != 0; ++step) {
        auto& entry = entries[steps[step].first];
        if (entry.allStamp != stamp) {
            entry.allStamp = stamp;
            for (std::size_t later : includes[steps[step].first])
                readFrom(later);
        }
    }
    places.erase(std::remove_if(places.begin(), places.end(), [file](const auto& entry) { return entry.first == file; }),
                 places.end());
    return UnitOrder(std::move(places));
}

} // namespace Dependencies
