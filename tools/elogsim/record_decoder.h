// Names for the bytes the loggers received: SMBIOS event-log types, IPMI
// sensor types, event offsets and event data usage. Each record is decoded
// from its own bytes, so a wrong byte shows as a wrong name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace elogsim {

std::string SmbiosEventTypeName(uint8_t eventType);
std::string SelSensorTypeName(uint8_t sensorType);
std::string SelEventOffsetName(uint8_t sensorType, uint8_t offset);

// Decoded lines of a descriptor (3 or 4 bytes) and of a 16-byte SEL record.
std::vector<std::string> DecodeDescriptor(const std::vector<uint8_t> &bytes);
std::vector<std::string> DecodeSelRecord(const std::vector<uint8_t> &bytes);

// Lowercase hex: "0906a5" without separators, "09 06 a5" spaced.
std::string HexBytes(const std::vector<uint8_t> &bytes, bool spaced);

}  // namespace elogsim
