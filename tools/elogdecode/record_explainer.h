// Says of one record, in one variant, whether the driver can have written it
// and from which reports: first the bytes every record of its kind shares
// (the SEL frame, the sensor or event types the driver uses), then every
// form whose bytes can match, each read backwards and confirmed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/elogdecode/form_search.h"
#include "tools/elogdecode/reencoder.h"

namespace elogdecode {

struct FormTried {
  const RecordForm *form = nullptr;
  std::string reason;
};

struct Verdict {
  Variant variant = Variant::Default;
  std::vector<Answer> answers;  // empty: the driver cannot have written the record
  std::string reason;           // why not, when there is no answer
  std::vector<FormTried> tried; // the forms that came close, each with its reason
};

class RecordExplainer {
 public:
  RecordExplainer() = default;
  // The forms' memos point at the encoder.
  RecordExplainer(const RecordExplainer &) = delete;
  RecordExplainer &operator=(const RecordExplainer &) = delete;

  // Loads the driver for the variant and re-encodes the states of its
  // forms. An empty string on success.
  std::string Start(Variant variant);
  Variant variant() const { return encoder_.variant(); }

  Verdict Explain(RecordKind record, const Bytes &bytes);

  // Every value the forms of a record kind write in a byte of their records
  // of that length.
  std::set<uint8_t> WrittenByAny(RecordKind record, size_t length, size_t byte) const;
  Reencoder &Encoder() { return encoder_; }

 private:
  std::string FrameReason(RecordKind record, const Bytes &bytes) const;

  Reencoder encoder_;
  std::vector<FormMemo> memos_;  // one per form of the variant
};

}  // namespace elogdecode
