#pragma once
// IncludeSight: which files one file sees through its includes, directly or
// transitively, asked one file at a time (IncludeGraph::reaches), each
// answer remembered. It holds only the answers asked for, so a file that
// asks about a few definers costs a few entries, whatever the tree's size.
//
// One per analysed file and thread: sees() is const for its callers but
// fills the memo, so it must not be called from two threads at once. The
// graph must outlive it.

#include "Dependencies/IncludeGraph.h"

#include <cstddef>
#include <unordered_map>

namespace Dependencies {

class IncludeSight {
public:
    // `graph` null or `file` outside it: the file sees nothing.
    IncludeSight(const IncludeGraph* graph, std::size_t file) : graph(graph), file(file) {}

    // Whether `file` includes `other`, directly or not (itself only through
    // an include cycle). False for files the graph does not know.
    bool sees(std::size_t other) const
    {
        if (graph == nullptr || file >= graph->size() || other >= graph->size())
            return false;
        const auto known = answers.find(other);
        if (known != answers.end())
            return known->second;
        const bool answer = graph->reaches(file, other);
        answers.emplace(other, answer);
        return answer;
    }

    // Whether `from` includes `to`, directly or not; not remembered (asked
    // rarely: of the files of a name defined in several).
    bool includes(std::size_t from, std::size_t to) const
    {
        return graph != nullptr && from < graph->size() && to < graph->size() && graph->reaches(from, to);
    }

private:
    const IncludeGraph* graph;
    std::size_t file;
    mutable std::unordered_map<std::size_t, bool> answers;
};

} // namespace Dependencies
