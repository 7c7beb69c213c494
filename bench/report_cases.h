// The error reports the benchmark sends through ErrorLogProtocol, per record
// variant: for each entry the cases whose cost is measured, each with the
// writes and debug lines it must produce, so that a measurement is only taken
// on a path proven to be the whole one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "error_log_protocol.h"
#include "error_records.h"
#include "mca_error_record.h"

namespace bench {

enum class Entry : uint8_t { Mca, Oem40, Oem50, Pcie, MemTest, Oem60 };
inline constexpr Entry AllEntries[] = {Entry::Pcie, Entry::Oem40, Entry::Oem50,
                                       Entry::MemTest, Entry::Oem60, Entry::Mca};

// The entry's name as the protocol's table names it, e.g. "LogPcieError".
const char *EntryName(Entry entry);

struct BankRegisters {
  uint64_t bankNumber;
  uint64_t status;
  uint64_t addr;
  uint64_t ipid;
  uint64_t synd;
};

struct ReportCase {
  const char *name;
  Entry entry;
  // LogMcaError. VariantF17M3: the one bank (BankCount 1, BankIndex 0).
  // VariantDefault: every even entry of the 23; oddBank every odd entry.
  BankRegisters bank;
  BankRegisters oddBank;
  // The other kinds: PCIe {Severity, Bus, Device << 8 | Function};
  // OEM 50h {ErrorWord}; memory test {Socket, Channel, Dimm};
  // OEM 60h {Severity, Flags, ErrorId}.
  uint32_t field[3];
  // What the call must produce: descriptors to log type 0, SEL records to
  // log type 1, lines to the debug-print protocol.
  uint8_t descriptors;
  uint8_t sels;
  uint8_t lines;
};

// The records a case is sent in. The machine-check record is sized for the
// VariantDefault layout, which also holds one VariantF17M3 bank.
struct ReportInputs {
  alignas(8) uint8_t mcaStorage[sizeof(McaErrorRecord)];
  McaLocation location;
  DimmSelector dimm;
  uint8_t oem40[16];
  Oem50ErrorRecord oem50;
  PcieErrorRecord pcie;
  MemTestErrorRecord memTest;
  Oem60ErrorRecord oem60;

  McaErrorRecord *Mca() { return reinterpret_cast<McaErrorRecord *>(mcaStorage); }
};

const std::vector<ReportCase> &ReportCases(UINT8 variant);

void FillInputs(const ReportCase &c, UINT8 variant, ReportInputs &in);

// One call of the case's entry through the protocol table.
void CallEntry(const ErrorLogProtocol &protocol, const ReportCase &c, ReportInputs &in);

// Calls the case once with the peers checking and tells what differs from
// the expected writes and lines; empty when the path is the expected one.
std::string CheckCase(const ErrorLogProtocol &protocol, const ReportCase &c, ReportInputs &in);

}  // namespace bench
