// The output lines the elogsim tests expect, spelled from their parts, and
// the records of the elogdecode tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace elogsim_test {

// The SEL record as the loggers must receive it, as hex: bytes 0-1 carried in
// the shared buffer, the fixed frame (system event record, timestamp 0,
// generator 0x0021, EvM rev 4, event dir/type 0x6F) and the builder's bytes.
inline std::string SelHex(const std::string &bytes01, const std::string &sensorType, const std::string &eventData) {
  return bytes01 + "02" + "00000000" + "2100" + "04" + sensorType + "00" + "6f" + eventData;
}

inline std::string Q(const std::string &hex) { return "\"" + hex + "\""; }

// The same record as a quoted JSON value.
inline std::string Sel(const std::string &bytes01, const std::string &sensorType, const std::string &eventData) {
  return Q(SelHex(bytes01, sensorType, eventData));
}

// One json output line of a processed report.
inline std::string Line(int n, const std::string &kind, const std::string &smbios, const std::string &sel) {
  return "{\"line\":" + std::to_string(n) + ",\"kind\":\"" + kind + "\",\"smbios\":" + smbios + ",\"sel\":" + sel +
         "}";
}

inline const std::string Null = "null";

// The bytes that hex text spells: a raw SEL from its records in hex.
inline std::string RawBytes(const std::string &hex) {
  std::string raw;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) raw += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
  return raw;
}

// A SEL record as the driver frames it with bytes 0-1 zero: bytes 10-15 as given.
inline std::string FramedSel(const std::string &sensorType, const std::string &eventData) {
  return SelHex("0000", sensorType, eventData);
}

// The bytes that hex text spells, as the decoder reads a record.
inline std::vector<uint8_t> HexRecord(const std::string &hex) {
  const std::string raw = RawBytes(hex);
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

}  // namespace elogsim_test
