/*
 * Turns the text of a rules file into Rule records, one line at a time. parseRules() cuts off
 * comments and blanks, skips what is then empty and gives each remaining line to a fresh
 * LineParser, which picks a branch by keyword and fills in the Rule. The first line that fails
 * ends the parse with its message. The helpers pass views into the caller's text, so that text
 * must outlive the parse.
 */
#include "Rules/RulesFile.h"

#include "Rules/TextFile.h"

#include <algorithm>

namespace Rules {

namespace {

// "\r" counts as a blank because lines are split at "\n" alone: the "\r" that a "\r\n" file leaves
// at each line's end is trimmed away.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The line without its comment: "#" at its start or after a blank.
std::string_view withoutComment(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || isBlank(line[i - 1])))
            return line.substr(0, i);
    return line;
}

// Works on one line. A method that returns false or nullopt has already set `error`, and its
// callers return at once, so the first problem found is the one reported.
struct LineParser {
    std::string where; // "FILE:LINE: "
    std::string error;

    bool fail(const std::string& message)
    {
        error = where + message;
        return false;
    }

    // `place` only completes the message for an empty text; for other problems PathPattern::parse
    // supplies the whole wording.
    std::optional<PathPattern> pattern(std::string_view text, const std::string& place)
    {
        std::string problem;
        if (text.empty()) {
            fail("empty pattern " + place);
            return std::nullopt;
        }
        std::optional<PathPattern> parsed = PathPattern::parse(text, problem);
        if (!parsed)
            fail(problem);
        return parsed;
    }

    // rule.kind must be set before the call: it chooses between "a" and "an" in the messages.
    bool edgeRule(Rule& rule, std::string_view body, const char* keyword)
    {
        const std::size_t arrow = body.find("->");
        const std::string kind = std::string("in ") + (rule.kind == RuleKind::Forbid ? "a " : "an ") + keyword + " rule";
        if (arrow == std::string_view::npos)
            return fail("expected \"->\" between two patterns " + kind);
        // The search starts two characters on, past the arrow already found. Without this check,
        // "a -> b -> c" would hand "b -> c" to the pattern parser.
        if (body.find("->", arrow + 2) != std::string_view::npos)
            return fail("more than one \"->\" " + kind);
        rule.from = pattern(trim(body.substr(0, arrow)), "before \"->\" " + kind);
        if (!rule.from)
            return false;
        rule.to = pattern(trim(body.substr(arrow + 2)), "after \"->\" " + kind);
        if (!rule.to)
            return false;
        rule.text = std::string(keyword) + ": " + rule.from->text() + " -> " + rule.to->text();
        return true;
    }

    bool layersRule(Rule& rule, std::string_view body)
    {
        std::size_t start = 0;
        // Runs once more than there are ">" signs. A ">" at the end leaves start == body.size(),
        // which substr accepts; the empty piece then fails as an empty pattern.
        for (;;) {
            const std::size_t bar = body.find('>', start);
            const std::string_view text =
                trim(body.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
            std::optional<PathPattern> parsed = pattern(text, "for a layer");
            if (!parsed)
                return false;
            for (const Layer& earlier : rule.layers)
                if (earlier.text == parsed->text())
                    return fail("layer \"" + earlier.text + "\" given twice");
            Layer layer;
            layer.text = parsed->text();
            const bool bare = parsed->isBareName();
            layer.patterns.push_back(*parsed);
            if (bare) {
                std::string unused;
                layer.patterns.push_back(*PathPattern::parse(layer.text + "/**", unused));
            }
            rule.layers.push_back(std::move(layer));
            if (bar == std::string_view::npos)
                break;
            start = bar + 1;
        }
        // Tested after the loop, so an empty or repeated layer is reported before a missing one.
        if (rule.layers.size() < 2)
            return fail("a layers rule needs at least two layers, \">\" between them");
        rule.text = rule.strict ? "layers strict: " : "layers: ";
        for (std::size_t i = 0; i < rule.layers.size(); ++i)
            rule.text += (i ? " > " : "") + rule.layers[i].text;
        return true;
    }

    bool line(std::string_view text, Rule& rule)
    {
        // Only the first colon separates. Without one, substr(0, npos) makes the whole line the
        // keyword, which is what a plain "no-cycles" needs.
        const std::size_t colon = text.find(':');
        const std::string_view keyword = trim(text.substr(0, colon));
        const std::string_view body = colon == std::string_view::npos ? std::string_view() : trim(text.substr(colon + 1));
        const bool known = keyword == "layers" || keyword == "layers strict" || keyword == "forbid" ||
                           keyword == "allow" || keyword == "no-cycles";
        // Must come before the test for unknown rules: in "forbid core -> ui" the keyword is the
        // whole line, and its first word shows that just the colon is missing.
        if (colon == std::string_view::npos && keyword != "no-cycles") {
            const std::string_view firstWord = keyword.substr(0, keyword.find_first_of(" \t"));
            if (firstWord == "layers" || firstWord == "forbid" || firstWord == "allow" || firstWord == "no-cycles")
                return fail("expected \":\" after \"" + std::string(firstWord) + "\"");
        }
        if (!known)
            return fail("unknown rule \"" + std::string(keyword) +
                        "\" (expected layers, layers strict, forbid, allow or no-cycles)");
        if (keyword == "forbid") {
            rule.kind = RuleKind::Forbid;
            return edgeRule(rule, body, "forbid");
        }
        if (keyword == "allow") {
            rule.kind = RuleKind::Allow;
            return edgeRule(rule, body, "allow");
        }
        if (keyword == "no-cycles") {
            rule.kind = RuleKind::NoCycles;
            rule.text = "no-cycles";
            // No colon leaves the scope empty, meaning every node. "no-cycles:" with nothing after
            // it goes on to pattern() and fails.
            if (colon == std::string_view::npos)
                return true;
            rule.scope = pattern(body, "after \"no-cycles:\"");
            if (!rule.scope)
                return false;
            rule.text += ": " + rule.scope->text();
            return true;
        }
        rule.kind = RuleKind::Layers;
        rule.strict = keyword == "layers strict";
        return layersRule(rule, body);
    }
};

} // namespace

RulesParse parseRules(std::string_view text, const std::string& fileName)
{
    RulesParse result;
    std::size_t number = 0, start = 0;
    while (start < text.size()) {
        // npos is larger than any size, so a last line without "\n" ends at text.size().
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim(withoutComment(text.substr(start, end - start)));
        start = end + 1;
        // Counted before the skip, so blank and comment lines keep the numbers true to the file.
        ++number;
        if (line.empty())
            continue;
        LineParser parser{fileName + ":" + std::to_string(number) + ": ", {}};
        Rule rule;
        rule.line = number;
        if (!parser.line(line, rule)) {
            // Rules from earlier lines are dropped too, so that a caller never works with part of
            // a file.
            result.rules.rules.clear();
            result.error = parser.error;
            return result;
        }
        result.rules.rules.push_back(std::move(rule));
    }
    return result;
}

RulesParse readRulesFile(const std::string& path)
{
    std::string text, reason;
    if (!readTextFile(path, text, reason)) {
        RulesParse result;
        result.error = path + ": " + reason;
        return result;
    }
    return parseRules(text, path);
}

std::string ruleId(const Rule& rule)
{
    // Strict and plain layers share one keyword. The line number tells rules apart, as a line
    // holds at most one, but it changes when lines are inserted above.
    const char* keyword = rule.kind == RuleKind::Layers   ? "layers"
                          : rule.kind == RuleKind::Forbid ? "forbid"
                          : rule.kind == RuleKind::Allow  ? "allow"
                                                          : "no-cycles";
    return std::string(keyword) + "-" + std::to_string(rule.line);
}

} // namespace Rules
