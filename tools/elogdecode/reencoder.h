// The real driver, loaded into the simulated platform as elogsim loads it,
// turning a candidate report back into the records it sends. Every answer
// the decoder prints has been re-encoded here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/elogdecode/record_form.h"
#include "tools/elogsim/driver_session.h"

namespace elogdecode {

using Bytes = std::vector<uint8_t>;

class Reencoder {
 public:
  // Loads the driver for a variant on elogsim's default machine (its
  // default --ecc-nodes). An empty string on success.
  std::string Start(Variant variant);
  Variant variant() const { return variant_; }

  // The record of that kind the driver sends for the report, if any.
  std::optional<Bytes> Encode(const Report &report, RecordKind record);

 private:
  std::unique_ptr<elogsim::DriverSession> session_;
  Variant variant_ = Variant::Default;
};

// The bytes of a record that say what the driver wrote: all but the BMC's
// (a SEL record's ID and timestamp), which are not compared.
const std::vector<size_t> &JudgedBytes(RecordKind record, size_t length);
bool SameRecord(RecordKind record, const Bytes &a, const Bytes &b);

}  // namespace elogdecode
