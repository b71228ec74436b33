#pragma once
// IncludeGraph: which analysed file each include directive names, and which
// files one file reaches through its includes, directly or transitively.
//
// A quoted include ("name") is searched beside the including file, then in
// the root, then in each include folder in order; an angled one (<name>) in
// each include folder in order, then in the root. The first candidate that
// exists wins, as it would for a compiler: when that is a file outside the
// analysed set, or nothing exists at all, the directive leads nowhere.
// Candidates are compared as full paths with "." and ".." folded lexically.
// Built once (it checks the disk for candidates outside the analysed set,
// each answer remembered while it is built, and condenses the include
// cycles into one node each); afterwards every member is const and safe to
// call from many threads at once. Nothing it keeps grows with files times
// files, and no answer costs the size of the tree: whether one file reaches
// another is asked per pair, and the rest of a file's units is walked within
// a fixed bound.

#include "Dependencies/ParallelFor.h"
#include "TypeExtraction/FileTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Dependencies {

// The rest of the units of one file (IncludeGraph::context): the place of
// each file read there, 0 for the others. Holds only the files read.
class UnitOrder {
public:
    UnitOrder() = default;
    // (file, place) pairs, each file once, in any order.
    explicit UnitOrder(std::vector<std::pair<std::size_t, std::uint32_t>> places) : places(std::move(places))
    {
        std::sort(this->places.begin(), this->places.end());
    }
    std::uint32_t of(std::size_t file) const
    {
        const auto it = std::lower_bound(places.begin(), places.end(), std::make_pair(file, std::uint32_t(0)));
        return it == places.end() || it->first != file ? 0 : it->second;
    }
    bool empty() const { return places.empty(); }
    std::size_t size() const { return places.size(); }

private:
    std::vector<std::pair<std::size_t, std::uint32_t>> places; // sorted by file
};

class IncludeGraph {
public:
    using FileIncludes = std::vector<std::pair<std::string, std::vector<TypeExtraction::IncludeDirective>>>;

    // `files`: every analysed file (full paths) with its include directives;
    // `parallel` resolves the directives of parts of the files at once (the
    // graph is the same however it runs them).
    IncludeGraph(const FileIncludes& files, const std::string& root, const std::vector<std::string>& includeDirs,
                 const ParallelFor& parallel = sequentially);

    std::size_t size() const { return paths.size(); }
    const std::string& path(std::size_t file) const { return paths[file]; }
    std::optional<std::size_t> find(const std::string& path) const;

    // The analysed files that `file`'s own directives lead to, without repeats.
    const std::vector<std::size_t>& directIncludes(std::size_t file) const { return includes[file]; }
    // The line of the first directive that leads to each of directIncludes(file), in the same order.
    const std::vector<std::uint32_t>& directIncludeLines(std::size_t file) const { return includeLines[file]; }

    // Whether `from` reaches `to` through includes, directly or
    // transitively; a file reaches itself only when an include cycle leads
    // back to it. Answered over the graph of include cycles from labels made
    // once (topological order, and the intervals of two depth-first orders,
    // which settle most answers at once), with a search for the rest that
    // those labels prune; nothing of the size of the tree is made per call.
    bool reaches(std::size_t from, std::size_t to) const;

    // The rest of the translation units that `file` is part of, for a header
    // written to be included only from a collection header (which includes
    // first what it needs, and may define later what it only declared
    // before): what each includer, direct or transitive, includes, and
    // through them transitively. The includers themselves are left out (what
    // they define mostly follows their includes), except a direct includer
    // whose last include is `file` (an implementation file included at the
    // end). The result holds one number per file: 0 for the files not in
    // those units, else the order of reading as far as the includes tell it:
    // the files read before `file` first (nearer includers first, each one's
    // includes in their order, depth first), then those read after it.
    // Empty (no file) when nothing includes `file`. Walks at most
    // maxContextSteps include directives (up the includers, then down what
    // they include), nearest includers first: beyond that (files that sit in
    // huge include cycles or are included from thousands of places) the
    // units are cut where the walk stopped.
    // `fragment`: `file` is included inside its includers' code (a namespace
    // or class body they open), so their own text before the directive is
    // read before it: each direct includer counts, placed as the
    // implementation file's includer above.
    static constexpr std::size_t maxContextSteps = 16384;
    UnitOrder context(std::size_t file, bool fragment = false) const;

private:
    // Files other than the analysed ones, whether they exist on disk: one
    // per part of the construction.
    using DiskCache = std::unordered_map<std::string, bool>;
    std::optional<std::size_t> resolve(const std::string& includer, const TypeExtraction::IncludeDirective& directive,
                                       const std::string& root, const std::vector<std::string>& includeDirs,
                                       DiskCache& onDisk) const;
    // Whether `candidate` is an analysed file (then `file` is set), some
    // other existing file, or nothing.
    enum class Found { analysed, elsewhere, nothing };
    Found lookUp(const std::string& candidate, std::size_t& file, DiskCache& onDisk) const;
    void condense();
    void label();
    // Whether component `to` lies within the reach that the labels of
    // component `from` allow (false: surely not reached).
    bool mayReach(std::size_t from, std::size_t to) const;
    bool treeReaches(std::size_t from, std::size_t to) const;

    std::vector<std::string> paths;
    std::unordered_map<std::string, std::size_t> indexOf;
    std::vector<std::vector<std::size_t>> includes; // in directive order
    std::vector<std::vector<std::uint32_t>> includeLines; // parallel to includes
    // Per file: (includer, position of the file among the includer's includes).
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> includers;
    // The include graph condensed: each file's strongly connected component,
    // each component's files, the other components its files include
    // (without repeats), and whether its files reach themselves.
    std::vector<std::size_t> componentOf;
    std::vector<std::vector<std::size_t>> members;
    std::vector<std::vector<std::size_t>> componentIncludes;
    std::vector<bool> cyclic;
    // Per component, from depth-first walks of the condensed graph: the
    // post-order number in the first walk and the lowest one of the
    // component's subtree there (a component in that range is reached),
    // and for both walks the lowest post-order number of everything it
    // reaches (a component outside [that, its own] is not).
    struct Labels {
        std::uint32_t treePost = 0, treeLow = 0;
        std::uint32_t post[2] = {0, 0}, reachLow[2] = {0, 0};
    };
    std::vector<Labels> labels;
};

} // namespace Dependencies
