/*
 * Turns JSON Lines text into a Baseline, marks the violations that a Baseline holds, and writes
 * the current result in the same shapes. Text runs from readBaseline to parseBaseline, which cuts
 * it into lines and hands each to one BaselineReader; the reader fills the sets of the result's
 * Baseline directly and leaves its reason in `error` when it refuses a line. markKnown then looks
 * up the names made relative to the current root in those sets, so both sides must be shortened
 * against the same root.
 */
#include "Rules/Baseline.h"

#include "IncludeSearch/JsonValue.h"
#include "Escaping/JsonString.h"
#include "Platform/PathSeparator.h"
#include "Rules/TextFile.h"
#include "Rules/ViolationJson.h"

#include <algorithm>

namespace Rules {

using IncludeSearch::JsonValue;

// Holds references to the Baseline being filled and to the root, so both must outlive it. Methods
// that return false or null have set `error`; parseBaseline adds the file name and line number.
struct BaselineReader {
    Baseline& baseline;
    const std::string& root;
    std::string error;

    // With root /src, the absolute /src/core/a.h becomes core/a.h, while a path that is already
    // relative passes unchanged.
    std::string relative(const std::string& path) const
    {
        return isAbsolutePath(path) ? relativeName(path, root) : path;
    }

    // The returned pointer points into `object` and lasts only as long as the parsed value does. A
    // missing member and one of another kind give the same error.
    const std::string* text(const JsonValue& object, const char* key)
    {
        const JsonValue* value = object.member(key);
        if (value && value->kind == JsonValue::Kind::String)
            return &value->string;
        error = std::string("expected a string \"") + key + "\"";
        return nullptr;
    }

    // `list` may be null, so callers can pass the result of member() unchecked. On failure `into`
    // may already hold the earlier items; callers drop it.
    bool paths(const JsonValue* list, const char* key, std::set<std::string>& into)
    {
        if (!list || list->kind != JsonValue::Kind::Array) {
            error = std::string("expected a list \"") + key + "\"";
            return false;
        }
        for (const JsonValue& item : list->items) {
            if (item.kind != JsonValue::Kind::String) {
                error = std::string("expected paths in \"") + key + "\"";
                return false;
            }
            into.insert(relative(item.string));
        }
        return true;
    }

    bool edge(const JsonValue& object, std::pair<std::string, std::string>& ends)
    {
        const std::string* from = text(object, "from");
        // "to" is looked up only when "from" was found, so the error names the first end that is
        // missing.
        const std::string* to = from ? text(object, "to") : nullptr;
        if (!to)
            return false;
        ends = {relative(*from), relative(*to)};
        return true;
    }

    bool violation(const JsonValue& v)
    {
        if (v.kind != JsonValue::Kind::Object) {
            error = "expected an object after \"violation\"";
            return false;
        }
        const std::string* rule = text(v, "rule");
        if (!rule)
            return false;
        // Needed beside edgeViolations: a baseline whose only violations are cycles must still
        // count as holding violations, or markKnown would fall back to the plain edges and accept
        // every old edge under any rule.
        baseline.anyViolation = true;
        if (const JsonValue* e = v.member("edge")) {
            std::pair<std::string, std::string> ends;
            if (e->kind != JsonValue::Kind::Object) {
                error = "expected an object after \"edge\"";
                return false;
            }
            if (!edge(*e, ends))
                return false;
            baseline.edgeViolations.emplace(*rule, ends.first, ends.second);
            return true;
        }
        std::set<std::string> files;
        // "files" wins when both members are present; with neither, the null list makes paths()
        // fail.
        const JsonValue* list = v.member("files") ? v.member("files") : v.member("cycle");
        if (!paths(list, v.member("files") ? "files" : "cycle", files)) {
            // Replaces the narrower reason from paths(), since an "edge" would have been accepted
            // here too.
            error = "expected an \"edge\" or a \"cycle\" with its \"files\"";
            return false;
        }
        // The rule text is not kept for a cycle, so a cycle is later matched by its files alone.
        baseline.cycles.push_back(std::move(files));
        return true;
    }

    bool line(std::string_view text)
    {
        const IncludeSearch::JsonParse parse = IncludeSearch::parseJson(text);
        if (!parse.error.empty()) {
            error = "not JSON (" + parse.error + ")";
            return false;
        }
        const JsonValue& value = parse.value;
        if (value.kind != JsonValue::Kind::Object) {
            error = "expected an object";
            return false;
        }
        if (const JsonValue* v = value.member("violation"))
            return violation(*v);
        if (const JsonValue* cycle = value.member("cycle")) {
            std::set<std::string> files;
            if (!paths(cycle, "cycle", files))
                return false;
            baseline.cycles.push_back(std::move(files));
            return true;
        }
        // Either end is enough to treat the line as an edge, so half an edge is reported as a
        // missing string and not as an unknown shape.
        if (value.member("from") || value.member("to")) {
            std::pair<std::string, std::string> ends;
            if (!edge(value, ends))
                return false;
            baseline.edges.insert(std::move(ends));
            return true;
        }
        error = "not an edge, a cycle or a violation";
        return false;
    }
};

BaselineRead parseBaseline(std::string_view text, const std::string& fileName, const std::string& root)
{
    BaselineRead result;
    BaselineReader reader{result.baseline, root, {}};
    std::size_t number = 0, start = 0;
    while (start < text.size()) {
        // A last line without a line end gives npos, which min() turns into the text's size. For
        // "a\nb" the ends are 1 and 3, and start becomes 2 and then 4, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines are skipped after being counted, so the numbers in errors match those an
        // editor shows.
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        if (!reader.line(line)) {
            // Drops what the earlier lines stored: a failed read gives an empty baseline, never
            // half of one.
            result.baseline = Baseline();
            result.error = fileName + ":" + std::to_string(number) + ": " + reader.error;
            return result;
        }
    }
    return result;
}

BaselineRead readBaseline(const std::string& path, const std::string& root)
{
    std::string text, reason;
    if (!readTextFile(path, text, reason)) {
        BaselineRead result;
        result.error = path + ": " + reason;
        return result;
    }
    return parseBaseline(text, path, root);
}

void Baseline::markKnown(std::vector<Violation>& violations, const RulesFile& rules,
                         const DependencyGraph::DependencyAnswers& answers, const std::string& root) const
{
    // Decided once for the whole baseline: as soon as it holds one violation of either kind, its
    // plain edge lines no longer make anything known.
    const bool byRule = holdsViolations();
    for (Violation& v : violations) {
        if (v.kind == Violation::Kind::Edge) {
            const DependencyGraph::FileEdge& edge = answers.fileEdges[v.fileEdge];
            // `fileEdge` indexes answers.fileEdges, so `answers` must be the one the violations
            // were computed from.
            const std::string from = relativeName(edge.from, root), to = relativeName(edge.to, root);
            // A violation without a rule is never known in the by-rule case; the check also guards
            // the dereference of v.rule.
            v.known = byRule ? v.rule && edgeViolations.count({rules.rules[*v.rule].text, from, to}) != 0
                             : edges.count({from, to}) != 0;
            continue;
        }
        const std::vector<std::string> files = relativeFiles(v.files, root);
        // A cycle that shrank stays known: {a, w} lies within an old {a, w, v}. One that gained a
        // file does not, nor does one spread over two old cycles. The test for empty is needed
        // because all_of is true for no files.
        v.known = !files.empty() && std::any_of(cycles.begin(), cycles.end(), [&](const std::set<std::string>& cycle) {
            return std::all_of(files.begin(), files.end(), [&](const std::string& f) { return cycle.count(f) != 0; });
        });
    }
}

void writeBaseline(std::ostream& out, const RulesFile& rules, const DependencyGraph::DependencyAnswers& answers,
                   const std::vector<Violation>& violations, const std::string& root)
{
    std::string line;
    for (const DependencyGraph::FileEdge& edge : answers.fileEdges) {
        line.clear();
        appendEdgeJson(line, edge, root);
        out << line << '\n';
    }
    // The cycles come from the answers and not from the rules, so a baseline written without a
    // cycle rule still knows them when one is adopted later.
    for (const Violation& cycle : cycleViolations(answers)) {
        line = "{\"cycle\": ";
        Escaping::appendJsonStrings(line, relativeFiles(cycle.files, root));
        out << line << "}\n";
    }
    for (const Violation& v : violations) {
        line.clear();
        appendViolationJson(line, rules, answers, v, root);
        out << line << '\n';
    }
}

} // namespace Rules
