// The real driver, loaded into the simulated platform as elogsim loads it,
// turning a report into the records it sends. The forms' tables are built
// through it; one exists at a time (the simulated platform is one machine).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tools/elogdecode/record_layout.h"
#include "tools/elogsim/driver_session.h"

namespace elogdecode {

class Reencoder {
 public:
  // Loads the driver for a variant on elogsim's default machine (its
  // default --ecc-nodes). An empty string on success.
  std::string Start(elogsim::Variant variant);

  // The record of that kind the driver sends for the report, if any.
  std::optional<Bytes> Encode(const elogsim::Report &report, RecordKind record);

 private:
  std::unique_ptr<elogsim::DriverSession> session_;
  elogsim::Variant variant_ = elogsim::Variant::Default;
};

}  // namespace elogdecode
