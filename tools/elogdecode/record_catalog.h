// The catalogue: every record form the driver writes, per variant, with the
// meaning of each byte, as Markdown. Constant bytes are what the driver
// writes; a byte that follows the enumerated fields lists each value with
// the fields that give it; a byte copied from a field names the field.
#pragma once

#include <string>
#include <vector>

#include "tools/elogdecode/record_explainer.h"

namespace elogdecode {

// Markdown, or one JSON object per form, of each explainer's variant.
std::string RecordCatalog(const std::vector<RecordExplainer> &explainers, bool json);

}  // namespace elogdecode
