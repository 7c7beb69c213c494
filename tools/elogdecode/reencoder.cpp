#include "tools/elogdecode/reencoder.h"

#include "tools/elogsim/record_encoder.h"

namespace elogdecode {

namespace {

constexpr uint32_t DefaultEccNode = 0x480;

}  // namespace

std::string Reencoder::Start(Variant variant) {
  variant_ = variant;
  session_ = std::make_unique<elogsim::DriverSession>();
  return session_->Start(variant, {DefaultEccNode});
}

std::optional<Bytes> Reencoder::Encode(const Report &report, RecordKind record) {
  const elogsim::ReportOutcome outcome = session_->Run(elogsim::EncodeReport(report, variant_));
  return record == RecordKind::Sel ? outcome.sel : outcome.smbios;
}

const std::vector<size_t> &JudgedBytes(RecordKind record, size_t length) {
  static const std::vector<size_t> sel = {2, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  static const std::vector<size_t> shortDescriptor = {0, 1, 2};
  static const std::vector<size_t> longDescriptor = {0, 1, 2, 3};
  if (record == RecordKind::Sel) return sel;
  return length == 4 ? longDescriptor : shortDescriptor;
}

bool SameRecord(RecordKind record, const Bytes &a, const Bytes &b) {
  if (a.size() != b.size()) return false;
  for (size_t i : JudgedBytes(record, a.size())) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace elogdecode
