#include "tools/elogdecode/reencoder.h"

#include <map>
#include <utility>

#include "tools/elogsim/record_encoder.h"

namespace elogdecode {

std::string Reencoder::Start(Variant variant) {
  variant_ = variant;
  session_ = std::make_unique<elogsim::DriverSession>();
  return session_->Start(variant, elogsim::Options().eccNodes);
}

std::optional<Bytes> Reencoder::Encode(const Report &report, RecordKind record) {
  const elogsim::ReportOutcome outcome = session_->Run(elogsim::EncodeReport(report, variant_));
  return record == RecordKind::Sel ? outcome.sel : outcome.smbios;
}

const std::vector<size_t> &JudgedBytes(RecordKind record, size_t length) {
  // Per record kind and length (a descriptor has 3 or 4 bytes).
  static std::map<std::pair<RecordKind, size_t>, std::vector<size_t>> judged;
  std::vector<size_t> &bytes = judged[{record, length}];
  if (bytes.empty()) {
    for (const driver_tables::RecordPart &part : PartsOf(record)) {
      if (part.use == driver_tables::PartUse::Bmc) continue;
      for (size_t i = part.offset; i < part.offset + part.width && i < length; ++i) bytes.push_back(i);
    }
  }
  return bytes;
}

bool SameRecord(RecordKind record, const Bytes &a, const Bytes &b) {
  if (a.size() != b.size()) return false;
  for (size_t i : JudgedBytes(record, a.size())) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace elogdecode
