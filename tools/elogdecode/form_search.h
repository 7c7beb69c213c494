// Reads one record backwards through one form: every state of the form's
// enumerated fields is re-encoded with the fields read from the bytes, the
// states that give the record's bytes are summed up as answers, and each
// answer is confirmed once more with other values of its open fields and
// conditions. An answer that any of those re-encodings contradicts is
// dropped.
#pragma once

#include <string>
#include <vector>

#include "tools/elogdecode/record_form.h"
#include "tools/elogdecode/reencoder.h"
#include "tools/elogdecode/state_cover.h"

namespace elogdecode {

struct FieldAnswer {
  const ReportField *field = nullptr;
  Constraint constraint;
  std::string text;  // the values in words
};

struct PackedAnswer {
  const ReportField *high = nullptr;
  const ReportField *low = nullptr;
  unsigned shift = 0;
  uint8_t value = 0;
};

struct Answer {
  const RecordForm *form = nullptr;
  std::vector<FieldAnswer> fields;  // in the order of the kind's fields
  std::vector<PackedAnswer> packed;
  std::vector<const ReportField *> open;
  Report example;  // a report that gives exactly the record
};

struct FormOutcome {
  std::vector<Answer> answers;
  std::string reason;  // why none, when there is none
};

FormOutcome SearchForm(const RecordForm &form, const Bytes &record, Reencoder &encoder);

// Every state of a form's enumerated fields that can be built, as the search
// walks them, with the report of each.
struct FormState {
  State values;
  Report report;
};
std::vector<FormState> FormStates(const RecordForm &form);

}  // namespace elogdecode
