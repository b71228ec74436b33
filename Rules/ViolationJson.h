#pragma once
// The JSON objects that the violation report and the baseline share (shapes
// in ViolationReport.h), appended to one line; paths made relative to `root`.

#include "DependencyGraph/DependencyAnswers.h"
#include "Rules/RuleCheck.h"
#include "Rules/RulesFile.h"

#include <string>
#include <vector>

namespace Rules {

void appendEdgeJson(std::string& line, const DependencyGraph::FileEdge& edge, const std::string& root);
void appendViolationJson(std::string& line, const RulesFile& rules, const DependencyGraph::DependencyAnswers& answers,
                         const Violation& violation, const std::string& root);
// The files of a cycle violation, relative to `root`.
std::vector<std::string> relativeFiles(const std::vector<std::string>& files, const std::string& root);

} // namespace Rules
