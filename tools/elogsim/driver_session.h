// The real driver, loaded once into the simulated platform with two
// recording event loggers and a debug-print peer, and driven through the
// ErrorLogProtocol it publishes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error_log_protocol.h"
#include "sim/debug_print_peer.h"
#include "sim/hob_list_builder.h"
#include "sim/recording_logger.h"
#include "tools/elogsim/options.h"
#include "tools/elogsim/record_encoder.h"

namespace elogsim {

// What the loggers received and the driver printed during one report.
struct ReportOutcome {
  std::optional<std::vector<uint8_t>> smbios;  // logger A: DataSize bytes
  std::optional<std::vector<uint8_t>> sel;     // logger B: the 16 SEL bytes
  std::vector<std::string> debug;              // formatted debug-print lines
  size_t smbiosWrites = 0;                     // records logger A received (at most 1)
  size_t selWrites = 0;                        // records logger B received (at most 1)
};

class DriverSession {
 public:
  DriverSession() = default;
  DriverSession(const DriverSession &) = delete;
  DriverSession &operator=(const DriverSession &) = delete;

  // Builds the platform (CPUID of the variant, Data Fabric nodes, a HOB list
  // in the configuration table), installs
  // the peers, loads the driver and locates ErrorLogProtocol by its GUID.
  // Returns an empty string on success, else what went wrong.
  std::string Start(Variant variant, const std::vector<uint32_t> &eccNodes);

  // Calls the entry of the report's kind once.
  ReportOutcome Run(const EncodedReport &report);

 private:
  sim::RecordingLogger loggerA_;  // log type 0: SMBIOS event descriptors
  sim::RecordingLogger loggerB_;  // log type 1: SEL records
  sim::DebugPrintPeer debugPrint_;
  sim::HobListBuilder hobs_;  // the hand-off table alone, as firmware passes it
  ErrorLogProtocol *protocol_ = nullptr;
};

}  // namespace elogsim
