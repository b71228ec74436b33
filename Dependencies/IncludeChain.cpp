/*
 * Walks the include graph breadth first from one file and gives, for each target reached, a
 * shortest include chain and the line of the #include that starts it. The results stand at the
 * positions of their targets; an entry stays empty for the file itself and for a target not
 * reached.
 */
#include "Dependencies/IncludeChain.h"

#include <unordered_map>

namespace Dependencies {

std::vector<std::optional<IncludeVia>> includeChains(const IncludeGraph& graph, std::size_t file,
                                                     const std::vector<std::size_t>& targets,
                                                     const IncludeSight& sight)
{
    std::vector<std::optional<IncludeVia>> result(targets.size());
    if (targets.empty() || file >= graph.size() || graph.directIncludes(file).empty())
        return result;

    // Each wanted target, and how many are still to be found.
    std::unordered_map<std::size_t, bool> wanted;
    // Duplicate targets share one entry, so the count is of distinct files and the walk can stop
    // once it falls to zero.
    for (std::size_t target : targets)
        if (target != file && sight.sees(target))
            wanted.emplace(target, false);
    std::size_t missing = wanted.size();
    if (missing == 0)
        return result;

    // file reached -> the file it was first reached from; the first-seen
    // parent is the earliest by the tie rule, since the queue is in that order.
    std::unordered_map<std::size_t, std::size_t> parent;
    // The file is its own parent, so a cycle of includes cannot enter it again.
    parent.emplace(file, file);
    std::vector<std::size_t> queue{file};
    for (std::size_t next = 0; next < queue.size() && missing > 0; ++next) {
        const std::size_t from = queue[next];
        for (std::size_t included : graph.directIncludes(from)) {
            if (!parent.emplace(included, from).second)
                continue;
            queue.push_back(included);
            const auto it = wanted.find(included);
            if (it != wanted.end() && !it->second) {
                it->second = true;
                if (--missing == 0)
                    break;
            }
        }
    }

    for (std::size_t position = 0; position < targets.size(); ++position) {
        const std::size_t target = targets[position];
        if (target == file || parent.count(target) == 0)
            continue;
        std::vector<std::size_t> steps{target};
        while (steps.back() != file)
            steps.push_back(parent.at(steps.back()));
        IncludeVia via;
        // The steps run from target to file: for a including b including c they are c, b, a, and
        // the last but one, b, is what the file includes directly. There are at least two, as the
        // target differs from the file.
        const std::size_t first = steps[steps.size() - 2];
        const auto& direct = graph.directIncludes(file);
        for (std::size_t at = 0; at < direct.size(); ++at)
            if (direct[at] == first) {
                via.line = graph.directIncludeLines(file)[at];
                break;
            }
        via.chain.reserve(steps.size());
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            via.chain.push_back(graph.path(*it));
        result[position] = std::move(via);
    }
    return result;
}

} // namespace Dependencies
