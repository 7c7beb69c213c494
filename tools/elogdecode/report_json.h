// An error report as an elogsim input line: what an answer's example is,
// so that elogsim can be fed it and show the same record.
#pragma once

#include "tools/elogdecode/json_writer.h"
#include "tools/elogsim/report.h"

namespace elogdecode {

// Writes the report as one JSON object. Fields at 0 are left out (elogsim
// reads them as 0); 64-bit values as hex text.
void WriteReportJson(JsonWriter &w, const elogsim::Report &report);

}  // namespace elogdecode
