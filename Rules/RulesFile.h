#pragma once
// RulesFile: the dependency rules that a change must keep, read from a small
// text file, one rule a line:
//
//   layers: app > ui > core > platform     # top to bottom
//   layers strict: a > b                   # not even within one layer
//   forbid: core/** -> ui/**
//   allow: tests/** -> **
//   no-cycles                              # no cycle at all
//   no-cycles: core/**                     # none among the nodes named
//
// A "#" at the start of a line or after a blank starts a comment; blank
// lines are skipped. A layer written as a bare name (no wildcard, no "/")
// stands for both `name` and `name/**`. docs/rules.md states the meaning of
// each rule and their precedence.
//
// Parsing never throws: a malformed file gives an error that names
// FILE:LINE and what is wrong, and no rules.

#include "Rules/PathPattern.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Rules {

enum class RuleKind { Layers, Forbid, Allow, NoCycles };

// One layer of a layers rule: the pattern as written and what it matches
// (two patterns for a bare name, one otherwise).
struct Layer {
    std::string text;
    std::vector<PathPattern> patterns; // the first is the one written
};

struct Rule {
    RuleKind kind = RuleKind::Forbid;
    std::size_t line = 0; // 1-based line in the rules file
    // The rule in its one canonical spelling ("forbid: core/** -> ui/**",
    // "layers: app > ui", "no-cycles: core/**"), whatever blanks the file
    // had: what violations and baselines name the rule by.
    std::string text;

    bool strict = false;         // Layers: a layer may not use its own nodes
    std::vector<Layer> layers;   // Layers: top to bottom, at least two
    std::optional<PathPattern> from, to; // Forbid, Allow
    std::optional<PathPattern> scope;    // NoCycles: empty for every node
};

struct RulesFile {
    std::vector<Rule> rules; // in file order
};

struct RulesParse {
    RulesFile rules;
    std::string error; // empty on success: "rules.txt:3: expected ..."
};

// `fileName` is only used in error messages.
RulesParse parseRules(std::string_view text, const std::string& fileName);
// Reads and parses the file; one that cannot be read is an error
// ("FILE: cannot read: REASON").
RulesParse readRulesFile(const std::string& path);

// The identifier of a rule in reports: its keyword and line ("forbid-3",
// "layers-1", "no-cycles-5", "allow-2").
std::string ruleId(const Rule& rule);

} // namespace Rules
