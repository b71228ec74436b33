#include "TypeTable/EnclosingScopes.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace TypeTable {

namespace {

// One file whose scope is being found: its sites in order, the next to
// take, and the scope they agree on so far.
struct Work {
    const std::string* file;
    std::vector<const IncludeSite*> ordered;
    std::size_t next = 0;
    std::string first;
};

} // namespace

std::unordered_map<std::string, std::string>
enclosingScopes(const std::unordered_map<std::string, std::vector<IncludeSite>>& sites)
{
    // Each file's scope once known; a file met again while its own is being
    // found (an include cycle) counts as global there. An explicit stack, so
    // that a long chain of includers costs heap, not stack.
    std::unordered_map<std::string, std::optional<std::string>> known;
    const auto start = [&](const std::string& file, std::vector<Work>& stack) {
        known.emplace(file, std::nullopt);
        Work w{&file, {}, 0, {}};
        for (const IncludeSite& site : sites.at(file))
            w.ordered.push_back(&site);
        std::sort(w.ordered.begin(), w.ordered.end(), [](const IncludeSite* a, const IncludeSite* b) {
            return std::tie(a->includer, a->line) < std::tie(b->includer, b->line);
        });
        stack.push_back(std::move(w));
    };
    // In path order, so that an include cycle is cut at the same place in every run.
    std::vector<const std::string*> files;
    for (const auto& entry : sites)
        files.push_back(&entry.first);
    std::sort(files.begin(), files.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    for (const std::string* file : files) {
        if (known.count(*file) != 0)
            continue;
        std::vector<Work> stack;
        start(*file, stack);
        while (!stack.empty()) {
            Work& w = stack.back();
            bool done = w.next == w.ordered.size();
            if (!done) {
                const IncludeSite& site = *w.ordered[w.next];
                std::string scope;
                if (site.includer != *w.file && sites.count(site.includer) != 0) {
                    const auto it = known.find(site.includer);
                    if (it == known.end()) {
                        start(site.includer, stack); // `w` is no longer valid
                        continue;
                    }
                    if (it->second)
                        scope = *it->second;
                }
                if (!scope.empty() && !site.scope.empty())
                    scope += "::";
                scope += site.scope;
                ++w.next;
                // Read in two different scopes, or at the global scope
                // somewhere: the text has no one place, and keeps its own names.
                if (scope.empty() || (!w.first.empty() && scope != w.first)) {
                    w.first.clear();
                    done = true;
                } else if (w.first.empty()) {
                    w.first = std::move(scope);
                }
            }
            if (done) {
                known[*w.file] = std::move(w.first);
                stack.pop_back();
            }
        }
    }
    std::unordered_map<std::string, std::string> out;
    for (auto& entry : known)
        if (entry.second && !entry.second->empty())
            out.emplace(entry.first, std::move(*entry.second));
    return out;
}

} // namespace TypeTable
