// elogdecode --fields: the report fields as the decoder names them, one JSON
// object per field of each kind, in the table's order. The schema
// document's field list is generated from it, and the tests read from it
// which fields each kind's answers must account for.
#pragma once

#include <string>

namespace elogdecode {

// One line per field: {"kind":K,"name":N,"label":L,"term":T,"role":R,
// "variants":[V,...],"bound":B|null,"derived":TEXT|null,"schema":TEXT|null}.
std::string ReportFieldList();

}  // namespace elogdecode
