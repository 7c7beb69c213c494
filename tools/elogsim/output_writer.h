// The two output formats: one JSON object per report line, or a block of
// text per report for a person.
#pragma once

#include <string>

#include "tools/elogsim/driver_session.h"
#include "tools/elogsim/report.h"

namespace elogsim {

// {"line":N,"kind":"K","smbios":HEX|null,"sel":HEX|null} and, with trace,
// "debug":[...]; no trailing newline.
std::string JsonReportLine(size_t line, ReportKind kind, const ReportOutcome &outcome, bool trace);
// {"line":N,"error":"REASON"}
std::string JsonErrorLine(size_t line, const std::string &reason);

// A block of lines ending with an empty line.
std::string TextReportBlock(size_t line, ReportKind kind, const ReportOutcome &outcome, bool trace);
std::string TextErrorBlock(size_t line, const std::string &reason);

}  // namespace elogsim
