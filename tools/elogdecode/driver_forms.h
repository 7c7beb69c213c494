// Every form in which the driver can write a record, per variant: the
// machine-check forms from the driver's bank-kind rows, the forms of the
// other kinds from the fields their builders read. A form that gives no
// record in a variant (a kind without a SEL form there) is listed all the
// same; its table tells.
#pragma once

#include <vector>

#include "tools/elogdecode/form_definition.h"

namespace elogdecode {

// Built once per variant; the forms stay where they are.
const std::vector<RecordForm> &FormsOf(Variant variant);

// The protocol entry of a kind, as the text names it: "LogMcaError".
const char *EntryName(ReportKind kind);

}  // namespace elogdecode
