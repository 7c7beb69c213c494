// The report fields in a BMC engineer's words: which part of the reading
// each one is (the unit, where it is, how severe, a detail) and what to
// call it. The driver's own field names stay in the JSON output and in
// --verbose.
#pragma once

#include <string_view>

#include "tools/elogdecode/report_fields.h"

namespace elogdecode {

enum class ReaderRole {
  Unit,      // the unit kind and the row's tests, which the form's title names
  Where,     // socket, die, channel, DIMM, bank, PCI address
  Severity,
  Detail,
};

struct ReaderTerm {
  ReaderRole role = ReaderRole::Detail;
  std::string_view label;
  bool memory = false;  // a place only a memory error has (channel, DIMM)
};

ReaderTerm ReaderTermOf(ReportKind kind, const ReportField &field);

// What a severity value means where the record tells it by the event offset:
// "system error (PCI SERR)"; empty where the severity's text says it all.
std::string_view SeverityMeaning(ReportKind kind, uint64_t raw);

}  // namespace elogdecode
