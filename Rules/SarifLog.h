#pragma once
// writeSarifLog: a rules check as a SARIF 2.1.0 log, for code-scanning
// services that show results on the lines of a change.
//
// One run; the tool's driver is `tool` with its version and one
// reportingDescriptor per rule (id as ruleId() gives it, e.g. "forbid-3"),
// or the single descriptor "cycle" when the check ran without rules and its
// results are the cycles. Each violation is one result: level "error" and
// baselineState "new", or level "note" and baselineState "unchanged" when
// known; located at the first use line of the edge's first type in the
// depending file (a cycle: at its first cut's first file edge, likewise),
// the include chain as relatedLocations. Paths are relative to ROOT with
// uriBaseId "SRCROOT"; originalUriBaseIds gives ROOT as a file URI. Every
// URI is percent-encoded where RFC 3986 requires it.

#include "DependencyGraph/DependencyAnswers.h"
#include "Rules/RuleCheck.h"
#include "Rules/RulesFile.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Rules {

struct SarifTool {
    std::string name = "orrisgate-analyze";
    std::string version; // e.g. "0.1.0"
};

void writeSarifLog(std::ostream& out, const SarifTool& tool, const RulesFile& rules,
                   const DependencyGraph::DependencyAnswers& answers, const std::vector<Violation>& violations,
                   const std::string& root);

// A relative "/"-separated path as a URI reference: each byte outside the
// unreserved characters and "/" written %XX.
std::string uriPath(std::string_view relative);
// A full path as a "file:" URI ("file:///abs/root/", "file:///C:/src/"),
// ending in "/" (it names a folder).
std::string folderUri(const std::string& fullPath);

} // namespace Rules
