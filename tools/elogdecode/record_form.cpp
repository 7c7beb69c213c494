#include "tools/elogdecode/record_form.h"

namespace elogdecode {

namespace {

constexpr const char *SelByteNames[16] = {
    "record ID", "record ID", "record type", "timestamp", "timestamp", "timestamp", "timestamp", "generator ID",
    "generator ID", "EvM revision", "sensor type", "sensor number", "event dir/type", "event data 1",
    "event data 2", "event data 3",
};

constexpr const char *DescriptorByteNames[4] = {"event type", "event code", "event detail", "event extra"};

}  // namespace

std::string ByteName(RecordKind record, size_t index) {
  if (record == RecordKind::Sel) return index < 16 ? SelByteNames[index] : "?";
  return index < 4 ? DescriptorByteNames[index] : "?";
}

}  // namespace elogdecode
