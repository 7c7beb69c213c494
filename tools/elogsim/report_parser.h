// Reads one input line (a JSON object) into a Report, or says why it is not one.
#pragma once

#include <string>
#include <string_view>

#include "tools/elogsim/options.h"
#include "tools/elogsim/report.h"

namespace elogsim {

// The lines that are not reports at all: blank, or a # comment.
bool IsSkippedLine(std::string_view line);

struct ParsedReport {
  Report report;
  std::string error;  // empty when the line is a good report
};

// The variant decides how many banks an mca report may carry.
ParsedReport ParseReportLine(std::string_view line, Variant variant);

}  // namespace elogsim
