/*
 * Checks a dependency graph against rules and returns the violations, edges first and cycles after
 * them. Patterns are matched against the nodes up front, giving tables by rule and node index.
 * From these, one winning rule is found for each node edge, and a forbidden edge yields a
 * violation for each file edge behind it. No-cycles rules work apart from that: the graph's cycles
 * are narrowed to the nodes in scope and searched again. A second entry point reports the graph's
 * cycles without any rules.
 */
#include "Rules/RuleCheck.h"

#include "Dependencies/StronglyConnected.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace Rules {

namespace {

using DependencyGraph::DependencyAnswers;
constexpr std::size_t none = static_cast<std::size_t>(-1);

// Each node name split once, and each distinct pattern (by its text)
// matched against every node once, however many rules use it.
class NodeMatcher {
public:
    explicit NodeMatcher(const DependencyAnswers& answers)
    {
        names.reserve(answers.nodes.size());
        for (const DependencyGraph::Node& node : answers.nodes)
            names.push_back(PathPattern::splitName(node.name));
    }

    // The result is a reference into the map, which keeps its elements in place as it grows, so it
    // stays valid over later calls while the matcher lives.
    const std::vector<char>& matches(const PathPattern& pattern)
    {
        const auto found = byText.find(pattern.text());
        if (found != byText.end())
            return found->second;
        std::vector<char>& matched = byText[pattern.text()];
        matched.resize(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            matched[i] = pattern.matchesComponents(names[i]);
        return matched;
    }

    std::size_t nodeCount() const { return names.size(); }

private:
    // These are views into the node names in `answers`, which must therefore outlive the matcher
    // with its names unchanged.
    std::vector<std::vector<std::string_view>> names;
    std::map<std::string, std::vector<char>> byText;
};

// Each node's layer in a layers rule: the first from the top that matches
// it, or none.
std::vector<std::size_t> layerOfNodes(const Rule& rule, NodeMatcher& matcher)
{
    std::vector<std::size_t> layer(matcher.nodeCount(), none);
    // Going from the last layer to the first lets an upper layer overwrite a lower one: a node
    // matched by layers 0 and 2 is first given 2, then 0. The test comes before the decrement, so
    // the body sees size - 1 down to 0.
    for (std::size_t l = rule.layers.size(); l-- > 0;)
        for (const PathPattern& pattern : rule.layers[l].patterns) {
            const std::vector<char>& matched = matcher.matches(pattern);
            for (std::size_t n = 0; n < matched.size(); ++n)
                if (matched[n])
                    layer[n] = l;
        }
    return layer;
}

// What each rule's patterns say of each node, computed once.
struct NodeMatches {
    // The outer index is the rule, the inner one the node. A rule fills only the tables its kind
    // uses and leaves the others empty, so its kind must be tested before a table is read.
    std::vector<std::vector<char>> from, to, scope;
    std::vector<std::vector<std::size_t>> layer;
};

NodeMatches matchRules(const RulesFile& rules, const DependencyAnswers& answers)
{
    NodeMatcher matcher(answers);
    NodeMatches m;
    const std::size_t count = rules.rules.size();
    m.from.resize(count);
    m.to.resize(count);
    m.scope.resize(count);
    m.layer.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
        const Rule& rule = rules.rules[r];
        switch (rule.kind) {
        case RuleKind::Forbid:
        case RuleKind::Allow:
            m.from[r] = matcher.matches(*rule.from);
            m.to[r] = matcher.matches(*rule.to);
            break;
        case RuleKind::Layers: m.layer[r] = layerOfNodes(rule, matcher); break;
        case RuleKind::NoCycles:
            // Without a scope, every node is in.
            m.scope[r] = rule.scope ? matcher.matches(*rule.scope) : std::vector<char>(answers.nodes.size(), 1);
            break;
        }
    }
    return m;
}

// The rule that decides a node edge: the most specific candidate; ties go
// to allow over forbid, then to the later line.
struct Decision {
    std::size_t rule = none;
    std::size_t specificity = 0;
    bool allow = false;

    void consider(std::size_t candidate, std::size_t candidateSpecificity, bool candidateAllow)
    {
        // The first candidate needs its own test: with specificity 0 and no allow it would lose
        // the comparison against `none`, the largest index. After that, 9 literal characters beat
        // 5 whatever the kind, and at 9 against 9 an allow wins because true is greater than
        // false.
        if (rule == none ||
            std::tie(candidateSpecificity, candidateAllow, candidate) > std::tie(specificity, allow, rule)) {
            rule = candidate;
            specificity = candidateSpecificity;
            allow = candidateAllow;
        }
    }
};

Decision decide(const RulesFile& rules, const NodeMatches& m, std::size_t from, std::size_t to)
{
    Decision decision;
    for (std::size_t r = 0; r < rules.rules.size(); ++r) {
        const Rule& rule = rules.rules[r];
        if (rule.kind == RuleKind::Forbid || rule.kind == RuleKind::Allow) {
            if (m.from[r][from] && m.to[r][to])
                decision.consider(r, rule.from->literalCharacters() + rule.to->literalCharacters(),
                                  rule.kind == RuleKind::Allow);
        } else if (rule.kind == RuleKind::Layers) {
            // `upper` is simply the layer the edge starts in and `lower` the one it ends in. Layer
            // 0 is the top, so an edge from layer 2 to layer 0 points upwards and is forbidden. A
            // downward edge adds no candidate, which is not the same as allowing it: another rule
            // may still forbid it.
            const std::size_t upper = m.layer[r][from], lower = m.layer[r][to];
            if (upper == none || lower == none)
                continue;
            if (lower < upper || (lower == upper && rule.strict))
                decision.consider(r,
                                  rule.layers[upper].patterns.front().literalCharacters() +
                                      rule.layers[lower].patterns.front().literalCharacters(),
                                  false);
        }
    }
    return decision;
}

std::vector<std::vector<std::size_t>> outgoingEdges(const DependencyAnswers& answers)
{
    std::vector<std::vector<std::size_t>> out(answers.nodes.size());
    for (std::size_t e = 0; e < answers.edges.size(); ++e)
        out[answers.edges[e].from].push_back(e);
    return out;
}

// A cycle violation over `members` (ascending node indices): the cuts of
// answer cycle `cycle` that lie within it and the files of its file edges.
Violation cycleOver(const DependencyAnswers& answers, const std::vector<std::vector<std::size_t>>& out,
                    std::vector<std::size_t> members, std::size_t cycle)
{
    Violation v;
    v.kind = Violation::Kind::Cycle;
    v.nodes = std::move(members);
    // Looks in v.nodes because `members` has been moved from; the binary search needs the nodes in
    // ascending order.
    const auto inside = [&](std::size_t node) { return std::binary_search(v.nodes.begin(), v.nodes.end(), node); };
    // The set drops files that occur in several edges and gives the list a sorted order.
    std::set<std::string> files;
    for (const std::size_t node : v.nodes)
        for (const std::size_t e : out[node])
            if (inside(answers.edges[e].to))
                for (const std::size_t f : answers.edges[e].fileEdges) {
                    files.insert(answers.fileEdges[f].from);
                    files.insert(answers.fileEdges[f].to);
                }
    v.files.assign(files.begin(), files.end());
    // A scope may have left out one end of a cut, so both ends are tested. `cycle` must be the
    // index in the answers, as the cuts refer to it.
    for (const DependencyGraph::Cut& cut : answers.cuts)
        if (cut.cycle == cycle && inside(answers.edges[cut.edge].from) && inside(answers.edges[cut.edge].to))
            v.cuts.push_back(cut.edge);
    std::sort(v.cuts.begin(), v.cuts.end());
    return v;
}

// The cycles that remain among the nodes of `cycle` that `inScope` keeps.
std::vector<Violation> cyclesWithin(const DependencyAnswers& answers, const std::vector<std::vector<std::size_t>>& out,
                                    std::size_t cycle, const std::vector<char>& inScope)
{
    std::vector<std::size_t> members;
    for (const std::size_t node : answers.cycles[cycle])
        if (inScope[node])
            members.push_back(node);
    std::vector<Violation> found;
    if (members.size() < 2)
        return found;
    // Members are renumbered from 0 for the component search: with members 3, 7 and 9, the edge 7
    // -> 9 becomes 1 -> 2. Edges that leave the scope are dropped, so one cycle may fall apart
    // into several or none. The look-up by lower_bound needs the cycle's nodes in ascending order.
    std::vector<std::vector<std::size_t>> adjacency(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        for (const std::size_t e : out[members[i]]) {
            const auto to = std::lower_bound(members.begin(), members.end(), answers.edges[e].to);
            if (to != members.end() && *to == answers.edges[e].to)
                adjacency[i].push_back(static_cast<std::size_t>(to - members.begin()));
        }
    for (std::vector<std::size_t>& component : Dependencies::stronglyConnectedComponents(adjacency)) {
        // A single node is not taken for a cycle, even if it has an edge to itself.
        if (component.size() < 2)
            continue;
        // Turns the local numbers back into node indices, then sorts them as cycleOver requires.
        for (std::size_t& local : component)
            local = members[local];
        std::sort(component.begin(), component.end());
        found.push_back(cycleOver(answers, out, std::move(component), cycle));
    }
    return found;
}

} // namespace

std::vector<Violation> checkRules(const RulesFile& rules, const DependencyAnswers& answers)
{
    const NodeMatches matches = matchRules(rules, answers);
    std::vector<Violation> edges;
    for (std::size_t e = 0; e < answers.edges.size(); ++e) {
        const DependencyGraph::NodeEdge& edge = answers.edges[e];
        const Decision decision = decide(rules, matches, edge.from, edge.to);
        // An allow rule takes effect here, by outweighing a forbid and leaving no violation.
        if (decision.rule == none || decision.allow)
            continue;
        for (const std::size_t f : edge.fileEdges) {
            Violation v;
            v.rule = decision.rule;
            v.fileEdge = f;
            v.nodeEdge = e;
            edges.push_back(std::move(v));
        }
    }
    // Comparing by `*a.rule` needs the rule to be set, which the loop above does for each entry;
    // cycles are added only after this sort.
    std::sort(edges.begin(), edges.end(), [](const Violation& a, const Violation& b) {
        return std::tie(a.fileEdge, *a.rule) < std::tie(b.fileEdge, *b.rule);
    });

    const std::vector<std::vector<std::size_t>> out = outgoingEdges(answers);
    for (std::size_t r = 0; r < rules.rules.size(); ++r) {
        if (rules.rules[r].kind != RuleKind::NoCycles)
            continue;
        std::vector<Violation> cycles;
        for (std::size_t c = 0; c < answers.cycles.size(); ++c)
            for (Violation& v : cyclesWithin(answers, out, c, matches.scope[r])) {
                v.rule = r;
                cycles.push_back(std::move(v));
            }
        // Nodes are sorted and there are at least two, so front() exists and is the smallest index
        // of the cycle.
        std::sort(cycles.begin(), cycles.end(),
                  [](const Violation& a, const Violation& b) { return a.nodes.front() < b.nodes.front(); });
        for (Violation& v : cycles)
            edges.push_back(std::move(v));
    }
    return edges;
}

std::vector<Violation> cycleViolations(const DependencyAnswers& answers)
{
    const std::vector<std::vector<std::size_t>> out = outgoingEdges(answers);
    std::vector<Violation> cycles;
    // The graph's cycles are taken whole, with no new search, and `rule` stays unset because no
    // rule stands behind them.
    for (std::size_t c = 0; c < answers.cycles.size(); ++c)
        cycles.push_back(cycleOver(answers, out, answers.cycles[c], c));
    return cycles;
}

// The result depends on the `known` marks, which checkRules does not set, so known violations must
// be marked before counting.
std::size_t newViolations(const std::vector<Violation>& violations)
{
    return static_cast<std::size_t>(
        std::count_if(violations.begin(), violations.end(), [](const Violation& v) { return !v.known; }));
}

} // namespace Rules
