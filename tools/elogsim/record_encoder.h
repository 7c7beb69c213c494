// Lays a Report out in the driver's input record of its kind, in the layout
// of the active variant, as a reporting driver would fill it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/elogsim/options.h"
#include "tools/elogsim/report.h"

namespace elogsim {

struct EncodedReport {
  ReportKind kind = ReportKind::Oem40;
  bool nullRecord = false;
  std::vector<uint8_t> record;    // the record's bytes, exactly as long as its layout
  std::vector<uint8_t> location;  // McaLocation bytes; empty for a NULL pointer
  std::vector<uint8_t> dimm;      // the DimmSelector byte; empty for a NULL pointer
  uint8_t bankIndex = 0;

  // The pointers the entry receives.
  const void *RecordPointer() const { return nullRecord ? nullptr : record.data(); }
  const void *LocationPointer() const { return location.empty() ? nullptr : location.data(); }
  const uint8_t *DimmPointer() const { return dimm.empty() ? nullptr : dimm.data(); }
};

EncodedReport EncodeReport(const Report &report, Variant variant);

}  // namespace elogsim
