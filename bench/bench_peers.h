// The peers of the benchmark: two event loggers (one serving log type 0, one
// log type 1) and a debug-print protocol. Each has two modes behind the same
// interface pointer the driver caches: Checking records what the driver sent,
// so that the path about to be measured is proven to be the full one; Fast
// returns at once, so that the measured cost is the driver's own.
#pragma once

#include <cstdint>
#include <vector>

#include "debug_print_protocol.h"
#include "elog_redirect_protocol.h"

namespace bench {

struct SentRecord {
  UINT32 logType;
  BOOLEAN alert;
  UINTN dataSize;
};

enum class PeerMode { Checking, Fast };

// Installs both loggers and the debug-print protocol in the simulated firmware.
void InstallPeers();
// Installs the debug-print protocol alone.
void InstallPrinter();
void SetPeerMode(PeerMode mode);

// What the loggers and the debug-print protocol received in Checking mode.
const std::vector<SentRecord> &SentRecords();
uint64_t PrintedLines();
void ClearReceived();

}  // namespace bench
