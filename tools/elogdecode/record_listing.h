// The listing: one line per SEL record, for a SEL of hundreds of records
// read first at a glance (which unit, where, how severe), before the full
// answers of a few.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/elogdecode/record_explainer.h"
#include "tools/elogdecode/record_input.h"

namespace elogdecode {

// The BMC's fields of a SEL record and the first answer in a reader's terms.
struct ListingEntry {
  unsigned recordId = 0;
  std::optional<uint32_t> timestamp;  // none in an OEM record without one (record type 0xE0-0xFF)
  std::string time;                   // "2027-01-01 03:10:05" (UTC), "pre-init", or "no timestamp"
  std::vector<std::string> variants;  // those that explain the record; none: not the driver's
  std::string unit;
  std::string where;
  std::string severity;
  size_t answers = 0;                 // over every variant
};

ListingEntry ListingOf(const InputRecord &record, const std::vector<Verdict> &verdicts);

// The BMC's record ID of a SEL record (bytes 0-1).
unsigned SelRecordId(const std::vector<uint8_t> &bytes);
// A timestamp as the listing shows it.
std::string ListingTime(std::optional<uint32_t> timestamp);

// The column heads, a line.
std::string ListingHead();
// A line, or a JSON object without its newline.
std::string ListingTextLine(const ListingEntry &entry);
std::string ListingJsonLine(const InputRecord &record, const ListingEntry &entry);
std::string ListingErrorLine(const InputRecord &record);

}  // namespace elogdecode
