// One error report as read from an input line, before it is laid out in the
// driver's input record of its kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace elogsim {

enum class ReportKind { Mca, Pcie, MemTest, Oem40, Oem50, Oem60 };

std::string_view KindName(ReportKind kind);

struct McaBank {
  uint64_t number = 0;
  uint64_t status = 0;
  uint64_t addr = 0;
  uint64_t ipid = 0;
  uint64_t synd = 0;
};

struct McaReport {
  uint8_t socket = 0;
  uint8_t die = 0;
  std::vector<McaBank> banks;
  std::optional<uint8_t> bankCount;  // f17m3 layout; the number of banks given when absent
  uint8_t bankIndex = 0;             // f17m3 layout
  bool locationNull = false;
  uint8_t locationSocket = 0;
  uint8_t locationChannel = 0;
  bool dimmNull = false;
  uint8_t dimm = 0;
};

struct PcieReport {
  uint32_t severity = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
};

struct MemTestReport {
  uint16_t socket = 0;
  uint16_t channel = 0;
  uint16_t dimm = 0;
};

struct Oem50Report {
  uint32_t errorWord = 0;
};

struct Oem60Report {
  uint32_t severity = 0;
  uint32_t flags = 0;
  uint8_t errorId = 0;
};

struct Report {
  ReportKind kind = ReportKind::Oem40;
  bool nullRecord = false;  // "null":true: the entry gets a NULL record pointer
  McaReport mca;
  PcieReport pcie;
  MemTestReport memTest;
  Oem50Report oem50;
  Oem60Report oem60;
};

}  // namespace elogsim
