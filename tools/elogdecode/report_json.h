// An error report as an elogsim input line: what an answer's example is,
// so that elogsim can be fed it and show the same record.
#pragma once

#include <nlohmann/json.hpp>

#include "tools/elogsim/report.h"

namespace elogdecode {

// Fields at 0 are left out (elogsim reads them as 0); 64-bit values as hex text.
nlohmann::ordered_json ReportJson(const elogsim::Report &report);

}  // namespace elogdecode
