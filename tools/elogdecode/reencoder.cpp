/*
 * Passes a report through a simulated driver session and returns the record of the wanted kind.
 * Start must come first: it creates the session and stores the variant that Encode uses.
 */
#include "tools/elogdecode/reencoder.h"

#include "tools/elogsim/record_encoder.h"

namespace elogdecode {

std::string Reencoder::Start(elogsim::Variant variant) {
  variant_ = variant;
  session_ = std::make_unique<elogsim::DriverSession>();
  return session_->Start(variant, elogsim::Options().eccNodes);
}

std::optional<Bytes> Reencoder::Encode(const elogsim::Report &report, RecordKind record) {
  const elogsim::ReportOutcome outcome = session_->Run(elogsim::EncodeReport(report, variant_));
  return record == RecordKind::Sel ? outcome.sel : outcome.smbios;
}

}  // namespace elogdecode
