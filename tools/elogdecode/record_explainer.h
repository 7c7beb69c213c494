// Says of one record, in one variant, whether the driver can have written it
// and from which reports: first the bytes every record of its kind shares
// (the SEL frame, the sensor or event types the driver uses), then every
// form whose table holds the record's bytes. The tables are built once, at
// Start, through the real driver; explaining reads them alone.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/elogdecode/form_lookup.h"
#include "tools/elogdecode/platform_topology.h"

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
  Topology platform;            // what the answers were narrowed to
};

// A frame field and every value the forms write in it.
struct FrameField {
  const RecordPart *part = nullptr;
  std::vector<uint64_t> values;
};

class RecordExplainer {
 public:
  // Loads the driver for the variant, builds every form's table and unloads
  // the driver again. An empty string on success.
  std::string Start(Variant variant);
  Variant variant() const { return variant_; }
  // The platform answers are narrowed to; the variant's default until set.
  void SetPlatform(const Topology &platform) { platform_ = platform; }

  Verdict Explain(RecordKind record, const Bytes &bytes) const;

  const std::vector<FormTable> &Tables() const { return tables_; }
  // The frame fields of the records of that kind and length.
  const std::vector<FrameField> &Frame(RecordKind record, size_t length) const;

 private:
  std::string FrameReason(RecordKind record, const Bytes &bytes) const;
  // Every value the forms of a record kind write in a byte of their records
  // of that length.
  std::set<uint8_t> WrittenByAny(RecordKind record, size_t length, size_t byte) const;

  Variant variant_ = Variant::Default;
  Topology platform_;
  std::vector<FormTable> tables_;
  struct Kind {
    std::vector<FrameField> frame;
    std::set<uint8_t> keys;  // the values of the key field
  };
  std::map<std::pair<RecordKind, size_t>, Kind> kinds_;
};

}  // namespace elogdecode
