#pragma once
// A readable report of one sound set, rendered as indented text or as JSON
// from the same tree so the two never drift apart.
#include "app/ParameterSet.h"

#include <string>
#include <vector>

namespace sonalis::cli {

struct ReportNode {
    std::string key;
    std::string value;   // leaf value (already formatted)
    bool quoted = false; // JSON string rather than number/bool
    bool isList = false; // children are array items
    std::vector<ReportNode> children;
};

ReportNode DescribeSet(const ParameterSet& set, int slot);
std::string RenderText(const ReportNode& node);
std::string RenderJson(const ReportNode& node);

} // namespace sonalis::cli
