/*
 * Rebuilds ipmitool's text for a 16-byte SEL record from its raw bytes, then explains where that
 * text misleads for a decoded answer. Both public functions take the sensor type and event data
 * straight from the record by SelRecord offsets, and share one test for whether the CPU/DIMM
 * column appears. The notes also draw on the answer: its form says which field was copied into
 * event data 3, and its field list gives that field's value in words. The bytes are indexed
 * without a length test, so callers must pass a whole record.
 */
#include "tools/elogdecode/decoded_output.h"

#include <string_view>

#include "logger_records.h"
#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

constexpr uint8_t SensorSpecific = 0x6F;  // event type, assertion
constexpr uint8_t Deassertion = 0x80;
constexpr uint8_t OemSensorTypes = 0xC0;  // 0xC0-0xFF
// The place of "Memory Device Disabled" in the Memory offsets below; the two must stay in step.
constexpr uint8_t MemoryDeviceDisabled = 4;
// Event Data 1 bits 5:4 = 10b: event data 3 holds an OEM code, which
// ipmitool prints for a memory record as "CPU n DIMM m".
constexpr uint8_t EventData3FlagMask = 0x30;
constexpr uint8_t EventData3Oem = 0x20;

struct SensorType {
  uint8_t type;
  std::string_view name;
  std::vector<std::string_view> offsets;  // by Event Data 1 bits 3:0
};

const std::vector<SensorType> &SensorTypes() {
  // Built on the first call and kept for the program's life, so the pointers TypeOf returns stay
  // valid.
  static const std::vector<SensorType> types = {
      {SelSensorMemory,
       "Memory",
       {"Correctable ECC", "Uncorrectable ECC", "Parity", "Memory Scrub Failed", "Memory Device Disabled",
        "Correctable ECC logging limit reached", "Presence Detected", "Configuration Error", "Spare", "Throttled",
        "Critical Overtemperature"}},
      {SelSensorCriticalInterrupt,
       "Critical Interrupt",
       {"NMI/Diag Interrupt", "Bus Timeout", "I/O Channel check NMI", "Software NMI", "PCI PERR", "PCI SERR",
        "EISA failsafe timeout", "Bus Correctable error", "Bus Uncorrectable error", "Fatal NMI", "Bus Fatal Error",
        "Bus Degraded"}},
  };
  return types;
}

// Null means no entry in the table, which covers the OEM types as well; the caller has to tell
// those from types that are not modelled.
const SensorType *TypeOf(uint8_t type) {
  for (const SensorType &t : SensorTypes()) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

// For a memory record, Event Data 1 of 0xA1 passes (0xA1 & 0x30 = 0x20) and 0x81 does not (0x81 &
// 0x30 = 0).
bool CpuDimmLabel(const Bytes &sel) {
  return sel[offsetof(SelRecord, SensorType)] == SelSensorMemory &&
         (sel[offsetof(SelRecord, EventData1)] & EventData3FlagMask) == EventData3Oem;
}

// Matches by pointer, so field must be the very ReportField object the answer's form refers to.
const FieldAnswer *FieldOf(const Answer &answer, const ReportField *field) {
  for (const FieldAnswer &f : answer.fields) {
    if (f.field == field) return &f;
  }
  return nullptr;
}

// What the answer says event data 3 is: the field copied into it.
std::string EventData3Meaning(const Bytes &sel, const Answer &answer) {
  const uint8_t byte = sel[offsetof(SelRecord, EventData3)];
  // Two steps: the form tells which field lands in this byte, the answer tells its value. If
  // either is missing, the text falls back to "not a DIMM".
  for (const CopiedField &c : answer.form->copied) {
    if (c.byte != offsetof(SelRecord, EventData3)) continue;
    const FieldAnswer *f = FieldOf(answer, c.field);
    if (f == nullptr) break;
    std::string meaning = "the " + std::string(c.field->label) + " (" + f->text + ")";
    const uint64_t first = f->constraint.ranges.empty() ? 0 : f->constraint.ranges.front().first;
    // The bits of the byte that the field's first possible value does not have. With byte 0x85 and
    // a first value of 0x05 this leaves 0x80, reported as ORed in.
    const uint8_t ored = static_cast<uint8_t>(byte & ~first);
    if (ored != 0) meaning += " ORed with " + Hex2(ored) + " for this kind of error";
    return meaning;
  }
  return "not a DIMM";
}

}  // namespace

std::string IpmitoolElist(const Bytes &sel) {
  const uint8_t type = sel[offsetof(SelRecord, SensorType)];
  const uint8_t dirType = sel[offsetof(SelRecord, EventDirType)];
  // Dropping bit 7 lets 0x6F (asserted) and 0xEF (deasserted) both through; the bit itself picks
  // the last word below.
  if ((dirType & ~Deassertion) != SensorSpecific) return "(not modelled for event dir/type " + Hex2(dirType) + ")";
  const SensorType *known = TypeOf(type);
  // An OEM type goes on without a table entry and prints as "Unknown" with an empty offset column.
  if (known == nullptr && type < OemSensorTypes) return "(not modelled for sensor type " + Hex2(type) + ")";
  const size_t offset = sel[offsetof(SelRecord, EventData1)] & 0x0F;
  std::string line = known == nullptr ? "Unknown" : std::string(known->name);
  line += " | ";
  // The offset can reach 15 but the lists are shorter, so a number past the end leaves the column
  // empty.
  if (known != nullptr && offset < known->offsets.size()) line += known->offsets[offset];
  line += (dirType & Deassertion) != 0 ? " | Deasserted" : " | Asserted";
  if (CpuDimmLabel(sel)) {
    const uint8_t data3 = sel[offsetof(SelRecord, EventData3)];
    // The low half is the CPU and the high half the DIMM: 0x21 prints as "CPU 1 DIMM 2".
    line += " | CPU " + std::to_string(data3 & 0x0F) + " DIMM " + std::to_string(data3 >> 4);
  }
  return line;
}

// The tests are independent, so one record can collect several notes; an empty list means none of
// them applied.
std::vector<std::string> IpmitoolNotes(const Bytes &sel, const Answer &answer) {
  std::vector<std::string> notes;
  const uint8_t type = sel[offsetof(SelRecord, SensorType)];
  if (type >= OemSensorTypes) {
    notes.push_back("\"Unknown\": sensor type " + Hex2(type) + " is this driver's OEM type; the record is a " +
                    answer.form->title + " report");
  }
  if (CpuDimmLabel(sel)) {
    const uint8_t data3 = sel[offsetof(SelRecord, EventData3)];
    notes.push_back("\"CPU " + std::to_string(data3 & 0x0F) + " DIMM " + std::to_string(data3 >> 4) +
                    "\" is event data 3 " + Hex2(data3) + " split in two; it holds " + EventData3Meaning(sel, answer) +
                    (answer.form->entry == ReportKind::MemTest ? "; the DIMM is in event data 2's low 4 bits"
                                                               : "; no DIMM is recorded"));
  }
  // The offset alone is not enough: the note holds only for an answer whose form is a memory test.
  if (type == SelSensorMemory && (sel[offsetof(SelRecord, EventData1)] & 0x0F) == MemoryDeviceDisabled &&
      answer.form->entry == ReportKind::MemTest) {
    notes.push_back("\"Memory Device Disabled\" is the offset this driver writes for every memory-test error; the "
                    "record does not say that a device was disabled");
  }
  if (type == SelSensorCriticalInterrupt) {
    notes.push_back("ipmitool does not show event data 2 (the PCI bus) and 3 (device and function)");
  }
  return notes;
}

}  // namespace elogdecode
