/*
 * Puts names and hex text to the raw bytes of a log record. Constant code tables feed one linear
 * search, and the name functions add fallbacks for codes the tables lack, so they give some text
 * for any byte. The two record decoders check the length first, then read fixed byte positions.
 * Some bytes depend on others: sensor type and event type together choose the offset name, and
 * event data 1 tells how to label the two bytes after it.
 */
#include "tools/elogsim/record_decoder.h"

#include <cstdio>
#include <string_view>

#include "tools/elogsim/number_text.h"

namespace elogsim {

namespace {

struct CodeName {
  uint8_t code;
  std::string_view name;
};

// SMBIOS event-log types (System Event Log, event log types).
constexpr CodeName SmbiosEventTypes[] = {
    {0x01, "single-bit ECC memory error"},
    {0x02, "multi-bit ECC memory error"},
    {0x03, "parity memory error"},
    {0x04, "bus time-out"},
    {0x05, "I/O channel check"},
    {0x06, "software NMI"},
    {0x07, "POST memory resize"},
    {0x08, "POST error"},
    {0x09, "PCI parity error"},
    {0x0A, "PCI system error"},
    {0x0B, "CPU failure"},
    {0x0C, "EISA failsafe timer time-out"},
    {0x0D, "correctable memory log disabled"},
    {0x0E, "logging disabled for a specific event type"},
    {0x10, "system limit exceeded"},
    {0x11, "asynchronous hardware timer expired"},
    {0x12, "system configuration information"},
    {0x13, "hard-disk information"},
    {0x14, "system reconfigured"},
    {0x15, "uncorrectable CPU-complex error"},
    {0x16, "log area reset/cleared"},
    {0x17, "system boot"},
};

// IPMI sensor types.
constexpr CodeName SelSensorTypes[] = {
    {0x01, "Temperature"},
    {0x02, "Voltage"},
    {0x04, "Fan"},
    {0x07, "Processor"},
    {0x08, "Power Supply"},
    {0x0C, "Memory"},
    {0x0F, "System Firmware Progress"},
    {0x10, "Event Logging Disabled"},
    {0x12, "System Event"},
    {0x13, "Critical Interrupt"},
};

// Sensor-specific event offsets of the Memory sensor type.
constexpr CodeName MemoryOffsets[] = {
    {0x0, "Correctable ECC / other correctable memory error"},
    {0x1, "Uncorrectable ECC / other uncorrectable memory error"},
    {0x2, "Parity"},
    {0x3, "Memory Scrub Failed"},
    {0x4, "Memory Device Disabled"},
    {0x5, "Correctable ECC / other correctable memory error logging limit reached"},
    {0x6, "Presence detected"},
    {0x7, "Configuration error"},
    {0x8, "Spare"},
    {0x9, "Memory Automatically Throttled"},
    {0xA, "Critical Overtemperature"},
};

// Sensor-specific event offsets of the Critical Interrupt sensor type.
constexpr CodeName CriticalInterruptOffsets[] = {
    {0x0, "Front Panel NMI / Diagnostic Interrupt"},
    {0x1, "Bus Timeout"},
    {0x2, "I/O channel check NMI"},
    {0x3, "Software NMI"},
    {0x4, "PCI PERR"},
    {0x5, "PCI SERR"},
    {0x6, "EISA Fail Safe Timeout"},
    {0x7, "Bus Correctable Error"},
    {0x8, "Bus Uncorrectable Error"},
    {0x9, "Fatal NMI"},
    {0xA, "Bus Fatal Error"},
    {0xB, "Bus Degraded"},
};

struct OffsetTable {
  uint8_t sensorType;
  const CodeName *rows;
  size_t count;
};

// A sensor type needs a row here before its offsets get names; the row count travels with the
// pointer because the tables differ in length.
constexpr OffsetTable OffsetTables[] = {
    {0x0C, MemoryOffsets, sizeof MemoryOffsets / sizeof MemoryOffsets[0]},
    {0x13, CriticalInterruptOffsets, sizeof CriticalInterruptOffsets / sizeof CriticalInterruptOffsets[0]},
};

// What Event Data 1 bits 7:6 say of Event Data 2, and bits 5:4 of Event Data 3.
constexpr std::string_view EventData2Usage[] = {"unspecified", "previous state and/or severity", "OEM code",
                                                "sensor-specific extension code"};
// Indexed directly by a two-bit field, so it must keep four entries in code order, as must the
// table above.
constexpr std::string_view EventData3Usage[] = {"unspecified", "reserved", "OEM code",
                                                "sensor-specific extension code"};

// An empty view means the code was not found, so no table row may have an empty name.
std::string_view Find(const CodeName *rows, size_t count, uint8_t code) {
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].code == code) return rows[i].name;
  }
  return {};
}

template <size_t N>
std::string_view Find(const CodeName (&rows)[N], uint8_t code) {
  return Find(rows, N, code);
}


}  // namespace

// The table is tried first and the ranges only after it: 0x08 gives "POST error", 0x80 gives
// "OEM", 0xFF gives "end of log", and 0x18, which is in neither, gives "unused".
std::string SmbiosEventTypeName(uint8_t eventType) {
  const std::string_view name = Find(SmbiosEventTypes, eventType);
  if (!name.empty()) return std::string(name);
  if (eventType >= 0x80 && eventType <= 0xFE) return "OEM";
  if (eventType == 0xFF) return "end of log";
  return "unused";
}

std::string SelSensorTypeName(uint8_t sensorType) {
  const std::string_view name = Find(SelSensorTypes, sensorType);
  if (!name.empty()) return std::string(name);
  if (sensorType >= 0xC0) return "OEM";
  return "other";
}

// Tells three kinds of miss apart. Sensor type 0x0C with offset 0xB has a table but no row, so it
// is "reserved"; 0xC0 has no table and is "(OEM-defined)"; 0x07 is a named sensor type without an
// offset table, so it gives "(not named here)".
std::string SelEventOffsetName(uint8_t sensorType, uint8_t offset) {
  for (const OffsetTable &table : OffsetTables) {
    if (table.sensorType != sensorType) continue;
    const std::string_view name = Find(table.rows, table.count, offset);
    return name.empty() ? std::string("reserved") : std::string(name);
  }
  if (sensorType >= 0xC0) return "(OEM-defined)";
  return "(not named here)";
}

std::string HexBytes(const std::vector<uint8_t> &bytes, bool spaced) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (spaced && i != 0) out += ' ';
    out += HexDigits[bytes[i] >> 4];
    out += HexDigits[bytes[i] & 0xF];
  }
  return out;
}

std::vector<std::string> DecodeDescriptor(const std::vector<uint8_t> &b) {
  std::vector<std::string> lines;
  // The first three bytes are read without further checks, so shorter input must stop here.
  if (b.size() < 3) {
    lines.push_back("(" + std::to_string(b.size()) + " bytes: too short for a descriptor)");
    return lines;
  }
  lines.push_back("event type " + Hex2(b[0]) + ": " + SmbiosEventTypeName(b[0]));
  std::string codes = "event code " + Hex2(b[1]) + ", event detail " + Hex2(b[2]);
  if (b.size() >= 4) codes += ", event extra " + Hex2(b[3]);
  lines.push_back(codes);
  return lines;
}

std::vector<std::string> DecodeSelRecord(const std::vector<uint8_t> &b) {
  std::vector<std::string> lines;
  // Every index up to b[15] below relies on this check.
  if (b.size() != 16) {
    lines.push_back("(" + std::to_string(b.size()) + " bytes: not a 16-byte SEL record)");
    return lines;
  }
  // Multi-byte fields are little-endian: bytes 34 12 give 0x1234.
  const unsigned recordId = b[0] | (b[1] << 8);
  // The top byte is widened before the shift because a uint8_t promotes to int, where a value of
  // 0x80 or more shifted by 24 would reach the sign bit.
  const uint32_t timestamp = b[3] | (b[4] << 8) | (b[5] << 16) | (static_cast<uint32_t>(b[6]) << 24);
  const unsigned generator = b[7] | (b[8] << 8);
  // The driver never writes the record ID: the SEL record shares its buffer
  // with the descriptor, so these are bytes an earlier record left there.
  lines.push_back("record id " + HexText(recordId, 4) +
                  ": not written by the driver, left in the shared buffer by the previous record"
                  " (the BMC assigns its own ID)");
  lines.push_back("record type " + Hex2(b[2]) + (b[2] == 0x02 ? " (system event record)" : "") + ", timestamp " +
                  HexText(timestamp, 8));
  // Bit 0 picks the label and the seven bits above it are the value: 0x0041 reads as system
  // software ID 0x20, 0x0040 as slave address 0x20.
  lines.push_back("generator id " + HexText(generator, 4) + " (" +
                  ((generator & 1) ? "system software ID " : "IPMB slave address ") + Hex2((generator >> 1) & 0x7F) +
                  "), EvM rev " + Hex2(b[9]));
  lines.push_back("sensor type " + Hex2(b[10]) + ": " + SelSensorTypeName(b[10]) + ", sensor number " + Hex2(b[11]));
  // Bit 7 is the direction and is masked off: 0xEF is a deassertion of type 0x6F.
  const uint8_t eventType = b[12] & 0x7F;
  // The mask above limits the value to 0x7F, so OEM is 0x70 to 0x7F; 0x00 and 0x0D to 0x6E end as
  // unspecified.
  std::string typeName = eventType == 0x6F   ? "sensor-specific"
                         : eventType == 0x01 ? "threshold"
                         : (eventType >= 0x02 && eventType <= 0x0C) ? "generic"
                         : (eventType >= 0x70)                      ? "OEM"
                                                                    : "unspecified";
  lines.push_back("event dir/type " + Hex2(b[12]) + ": " + ((b[12] & 0x80) ? "deassertion" : "assertion") + ", " +
                  typeName);
  const uint8_t offset = b[13] & 0x0F;
  // The offset names belong to the sensor type only for sensor-specific events.
  lines.push_back("event data 1 " + Hex2(b[13]) + ": offset " + std::to_string(offset) + " " +
                  (eventType == 0x6F ? SelEventOffsetName(b[10], offset) : std::string("(not sensor-specific)")));
  // With event data 1 of 0x81, bits 7:6 are 2, so event data 2 is labelled an OEM code, and bits
  // 5:4 are 0, so event data 3 is unspecified; the offset is 1.
  lines.push_back("event data 2 " + Hex2(b[14]) + " (" + std::string(EventData2Usage[b[13] >> 6]) +
                  "), event data 3 " + Hex2(b[15]) + " (" + std::string(EventData3Usage[(b[13] >> 4) & 3]) + ")");
  return lines;
}

}  // namespace elogsim
