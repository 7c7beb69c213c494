// Reads one record backwards through one form: every state of the form's
// enumerated fields is re-encoded with the fields read from the bytes, the
// states that give the record's bytes are summed up as answers, and each
// answer is confirmed once more with other values of its open fields and
// conditions. An answer that any of those re-encodings contradicts is
// dropped.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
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

// Every state of a form's enumerated fields that can be built, as the search
// walks them, with the report of each.
struct FormState {
  State values;
  Report report;
};
std::vector<FormState> FormStates(const RecordForm &form);

// What the search keeps of a form from one record to the next: its states,
// each re-encoded with the wide and packed fields at 0, and the byte each
// value of a wide field gives in a state, re-encoded when first asked.
class FormMemo {
 public:
  FormMemo(const RecordForm &form, Reencoder &encoder);

  const RecordForm &Form() const { return *form_; }
  Reencoder &Encoder() const { return *encoder_; }
  const std::vector<FormState> &States() const { return states_; }
  // The state's record with the wide and packed fields at 0; none when the
  // driver writes no record for it.
  const std::optional<Bytes> &Encoded(size_t state) const { return encoded_[state]; }
  // The byte that value (at its place in the field) of wide field `wide`
  // gives in the state; none when the report gives no record.
  std::optional<uint8_t> WideByte(size_t state, size_t wide, uint64_t value);
  // Every value the form writes in a byte over its states.
  const std::set<uint8_t> &Written(size_t byte) const;
  // The length of the records it writes; 0 when it writes none in its variant.
  size_t Length() const { return written_.size(); }

 private:
  const RecordForm *form_;
  Reencoder *encoder_;
  std::vector<FormState> states_;
  std::vector<std::optional<Bytes>> encoded_;
  std::vector<std::set<uint8_t>> written_;
  std::map<std::pair<size_t, size_t>, std::vector<int>> wideBytes_;  // -2 not asked yet, -1 no record
};

FormOutcome SearchForm(FormMemo &memo, const Bytes &record);

}  // namespace elogdecode
