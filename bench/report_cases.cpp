/*
 * Holds the tables of error reports for each record variant and plays them through the protocol. A
 * caller takes a case from ReportCases, has FillInputs lay it out for the same variant, and passes
 * both to CheckCase, which compares what the peers received with the counts in the case. CallEntry
 * is the bare call, used for checking and measuring alike. The peers' mode and received records
 * are shared state, so CheckCase resets them before its call and leaves the peers in Fast mode.
 */
#include "bench/report_cases.h"

#include <cstring>

#include "bench/bench_peers.h"
#include "base/record_variant.h"

namespace bench {

namespace {

// Puts the type at bit 48, the hardware id at bit 32 and the instance below: Ipid(7, 0xB0) is
// 0x000700B000000000. Nothing is masked, so a hardware id over 16 bits would spill into the type.
constexpr uint64_t Ipid(uint64_t mcaType, uint64_t hardwareId, uint64_t instance = 0) {
  return mcaType << 48 | hardwareId << 32 | instance;
}

// Bits of McaStatus, joined with | in the tables: Val | UC is 0xA000000000000000.
constexpr uint64_t Val = 1ull << 63;
constexpr uint64_t UC = 1ull << 61;
constexpr uint64_t SyndV = 1ull << 53;
// The extended error code starts at bit 16, so Ext(4) is 0x40000.
constexpr uint64_t Ext(uint64_t ext) { return ext << 16; }

// The parameters are in another order than the fields of BankRegisters: the "ext 4, instance 3"
// row passes 0 as syndrome and then 1ull << 34 as address.
constexpr BankRegisters F17M3Bank(uint64_t ipid, uint64_t status, uint64_t synd = 0, uint64_t addr = 0) {
  return {0, status, addr, ipid, synd};
}
constexpr BankRegisters DefaultBank(uint64_t number, uint64_t status, uint64_t synd = 0) {
  return {number, status, 0, 0, synd};
}

// The bank goes into both slots, so FillInputs gives every entry of the VariantDefault record the
// same registers; with VariantF17M3 only the first copy is used.
ReportCase Mca(const char *name, BankRegisters bank, uint8_t descriptors, uint8_t sels, uint8_t lines = 0) {
  return {name, Entry::Mca, bank, bank, {}, descriptors, sels, lines};
}
// Expects silence: no descriptor, SEL record or debug line.
ReportCase McaMixed(const char *name, BankRegisters even, BankRegisters odd) {
  return {name, Entry::Mca, even, odd, {}, 0, 0, 0};
}
ReportCase Other(const char *name, Entry entry, uint32_t f0, uint32_t f1, uint32_t f2, uint8_t descriptors,
                 uint8_t sels, uint8_t lines = 0) {
  return {name, entry, {}, {}, {f0, f1, f2}, descriptors, sels, lines};
}

// Kinds other than LogMcaError. LogMemTestError and LogOem60Error differ
// between the variants; the rest send the same fields to both.
std::vector<ReportCase> OtherKinds(bool f17m3) {
  // The numbers after the entry are field[0] to field[2], which FillInputs spreads over the
  // records: 0x0301 in a PCIe row becomes device 3, function 1.
  return {
      Other("system error", Entry::Pcie, 0, 0x12, 0x0301, 1, 1),
      Other("parity error", Entry::Pcie, 2, 0x12, 0x0301, 1, 1),
      Other("any record", Entry::Oem40, 0, 0, 0, 1, 0),
      Other("code byte 3Fh", Entry::Oem50, 0x00FC0000, 0, 0, 1, 0),
      f17m3 ? Other("socket 1 channel 5 DIMM 1", Entry::MemTest, 1, 5, 1, 1, 1, 1)
            : Other("socket 1 channel 5 DIMM 1, no builder", Entry::MemTest, 1, 5, 1, 0, 0),
      Other("reported, severity 1", Entry::Oem60, 1, 0x4, 0x33, 1, f17m3 ? 1 : 0),
      Other("not reported", Entry::Oem60, 0, 0x3, 0x33, 1, 0),
  };
}

// VariantF17M3: one bank of every kind and state that needs no hardware read
// (a DRAM ECC bank is classified without reading when it has no usable
// syndrome).
std::vector<ReportCase> F17M3Cases() {
  std::vector<ReportCase> cases = OtherKinds(true);
  const ReportCase mca[] = {
      Mca("memory controller DRAM ECC, no usable syndrome", F17M3Bank(Ipid(0, 0x96, 0x00150F00), Val), 1, 1, 1),
      Mca("memory controller DRAM ECC, uncorrected", F17M3Bank(Ipid(0, 0x96, 0x00150F00), Val | UC), 1, 1, 1),
      Mca("memory controller ext 4, instance 3", F17M3Bank(Ipid(0, 0x96, 0x00350F00), Val | Ext(4), 0, 1ull << 34),
          1, 1, 1),
      Mca("memory controller ext 5, unlisted instance", F17M3Bank(Ipid(0, 0x96, 0x00950F00), Val | Ext(5)), 1, 1,
          1),
      Mca("memory controller ext 3", F17M3Bank(Ipid(0, 0x96, 0x00150F00), Val | Ext(3)), 0, 0, 1),
      Mca("Data Fabric PIE, syndrome valid", F17M3Bank(Ipid(1, 0x2E), Val | SyndV | Ext(2), 0x0D), 1, 1),
      Mca("Data Fabric PIE, no syndrome, uncorrected", F17M3Bank(Ipid(1, 0x2E), Val | UC | Ext(2)), 1, 1),
      Mca("Data Fabric PIE ext 3", F17M3Bank(Ipid(1, 0x2E), Val | Ext(3)), 0, 0),
      Mca("Data Fabric CS", F17M3Bank(Ipid(2, 0x2E), Val | UC), 0, 1),
      Mca("NBIO", F17M3Bank(Ipid(0, 0x18), Val), 0, 1),
      Mca("NBIO ext 1", F17M3Bank(Ipid(0, 0x18), Val | Ext(1)), 0, 0),
      Mca("SMU, syndrome valid", F17M3Bank(Ipid(1, 0x01), Val | SyndV, 0x02000000), 0, 1),
      Mca("MP5, no syndrome", F17M3Bank(Ipid(2, 0x01), Val | UC), 0, 1),
      Mca("PSP", F17M3Bank(Ipid(1, 0xFF), Val), 0, 1),
      Mca("parameter block", F17M3Bank(Ipid(1, 0x05), Val), 0, 1),
      Mca("PCIe", F17M3Bank(Ipid(0, 0x46), Val), 0, 1),
      Mca("core load-store unit", F17M3Bank(Ipid(0, 0xB0), Val), 0, 1),
      Mca("core instruction fetch", F17M3Bank(Ipid(1, 0xB0), Val), 0, 1),
      Mca("core L2 cache", F17M3Bank(Ipid(2, 0xB0), Val | UC), 0, 1),
      Mca("core decode unit", F17M3Bank(Ipid(3, 0xB0), Val), 0, 1),
      Mca("core execution unit", F17M3Bank(Ipid(5, 0xB0), Val), 0, 1),
      Mca("core floating-point unit", F17M3Bank(Ipid(6, 0xB0), Val), 0, 1),
      Mca("L3 cache", F17M3Bank(Ipid(7, 0xB0), Val), 0, 1),
      Mca("core unit type 4, no encoding", F17M3Bank(Ipid(4, 0xB0), Val), 0, 0),
      Mca("unknown unit", F17M3Bank(Ipid(0, 0x123), Val), 0, 0),
      Mca("L3 cache without Val", F17M3Bank(Ipid(7, 0xB0), UC), 0, 0),
  };
  // A case's position in this vector is its index in CaseId, so an inserted row renumbers those
  // after it.
  cases.insert(cases.end(), std::begin(mca), std::end(mca));
  return cases;
}

// VariantDefault: 23 entries of which none can be encoded, in the forms the
// scan treats differently.
std::vector<ReportCase> DefaultCases() {
  std::vector<ReportCase> cases = OtherKinds(false);
  // Every row expects no output at all. With 23 slots, a mixed row puts its first bank in 12 of
  // them and its second in 11.
  const ReportCase mca[] = {
      Mca("23 empty entries", DefaultBank(15, 0), 0, 0),
      McaMixed("23 memory-controller entries ext 3", DefaultBank(15, Val | Ext(3)), DefaultBank(16, Val | Ext(3))),
      Mca("23 Data Fabric entries ext 1", DefaultBank(22, Val | Ext(1), 0x0D), 0, 0),
      Mca("23 Data Fabric entries without Val", DefaultBank(22, Ext(2), 0x0D), 0, 0),
      McaMixed("23 entries of unencoded banks", DefaultBank(3, Val | UC), DefaultBank(17, Val)),
      McaMixed("memory-controller ext 3 and Data Fabric ext 1 entries", DefaultBank(16, Val | Ext(3)),
               DefaultBank(22, Val | Ext(1))),
  };
  cases.insert(cases.end(), std::begin(mca), std::end(mca));
  return cases;
}

void PutBank(McaBankEntry &entry, const BankRegisters &r) {
  // Clears the fields not set below, so nothing from earlier contents is left in the entry.
  std::memset(&entry, 0, sizeof entry);
  entry.BankNumber = r.bankNumber;
  entry.McaStatus = r.status;
  entry.McaAddr = r.addr;
  entry.McaIpid = r.ipid;
  entry.McaSynd = r.synd;
}

}  // namespace

// CountInstructions also builds callgrind's function patterns from these names, so they must match
// the functions that run; a wrong one would leave its entry uncounted.
const char *EntryName(Entry entry) {
  switch (entry) {
    case Entry::Mca: return "LogMcaError";
    case Entry::Oem40: return "LogOem40Error";
    case Entry::Oem50: return "LogOem50Error";
    case Entry::Pcie: return "LogPcieError";
    case Entry::MemTest: return "LogMemTestError";
    case Entry::Oem60: return "LogOem60Error";
  }
  return "?";
}

// Both tables are built on the first call and live until the program ends, so references to cases
// stay valid. Every variant but RecordVariantF17M3 gets the default table.
const std::vector<ReportCase> &ReportCases(UINT8 variant) {
  static const std::vector<ReportCase> f17m3 = F17M3Cases();
  static const std::vector<ReportCase> other = DefaultCases();
  return variant == RecordVariantF17M3 ? f17m3 : other;
}

// Fills the records of several kinds from the same three fields, whatever the entry; CallEntry
// passes on just what its entry takes. variant must be the one the case was listed under, as it
// decides the layout of the machine-check and PCIe records.
void FillInputs(const ReportCase &c, UINT8 variant, ReportInputs &in) {
  std::memset(&in, 0, sizeof in);
  McaErrorRecord *mca = in.Mca();
  if (variant == RecordVariantF17M3) {
    mca->Socket = 1;
    mca->Die = 2;
    mca->BankCount = 1;
    PutBank(*const_cast<McaBankEntry *>(mca->F17M3Bank(0)), c.bank);
  } else {
    mca->Socket = 1;
    mca->Die = 1;
    for (size_t i = 0; i < VariantDefault::McaBankSlots; ++i) {
      PutBank(mca->Banks[i], i % 2 == 0 ? c.bank : c.oddBank);
    }
  }
  in.location.Socket = 1;
  in.location.Channel = 2;
  in.dimm = 0;

  in.oem50.ErrorWord = c.field[0];
  if (variant == RecordVariantF17M3) {
    in.pcie.F17M3.Severity = c.field[0];
    in.pcie.F17M3.Bus = static_cast<UINT8>(c.field[1]);
    in.pcie.F17M3.Device = static_cast<UINT8>(c.field[2] >> 8);
    in.pcie.F17M3.Function = static_cast<UINT8>(c.field[2]);
  } else {
    in.pcie.Default.Severity = c.field[0];
    in.pcie.Default.Bus = static_cast<UINT8>(c.field[1]);
    in.pcie.Default.Device = static_cast<UINT8>(c.field[2] >> 8);
    in.pcie.Default.Function = static_cast<UINT8>(c.field[2]);
  }
  in.memTest.Socket = static_cast<UINT16>(c.field[0]);
  in.memTest.Channel = static_cast<UINT16>(c.field[1]);
  in.memTest.Dimm = static_cast<UINT16>(c.field[2]);
  in.oem60.Severity = c.field[0];
  in.oem60.Flags = c.field[1];
  in.oem60.ErrorId = static_cast<UINT8>(c.field[2]);
}

// In a callgrind run this switch lies outside the toggled functions, so its own cost is not
// counted. The final 0 for LogMcaError is the bank index, matching the one bank that FillInputs
// stores for VariantF17M3.
void CallEntry(const ErrorLogProtocol &protocol, const ReportCase &c, ReportInputs &in) {
  switch (c.entry) {
    case Entry::Mca: protocol.LogMcaError(in.Mca(), &in.dimm, &in.location, 0); break;
    case Entry::Oem40: protocol.LogOem40Error(in.oem40); break;
    case Entry::Oem50: protocol.LogOem50Error(&in.oem50); break;
    case Entry::Pcie: protocol.LogPcieError(&in.pcie); break;
    case Entry::MemTest: protocol.LogMemTestError(&in.memTest); break;
    case Entry::Oem60: protocol.LogOem60Error(&in.oem60); break;
  }
}

std::string CheckCase(const ErrorLogProtocol &protocol, const ReportCase &c, ReportInputs &in) {
  SetPeerMode(PeerMode::Checking);
  ClearReceived();
  CallEntry(protocol, c, in);
  SetPeerMode(PeerMode::Fast);

  std::vector<SentRecord> expected;
  const UINTN descriptorSize = c.entry == Entry::Mca ? 4 : 3;
  // The order counts: descriptors first, then SEL records. A LogMcaError case with one of each
  // expects data sizes 4 and 0, the other entries 3 and 0.
  for (uint8_t i = 0; i < c.descriptors; ++i) expected.push_back({LogTypeSmbios, FALSE, descriptorSize});
  for (uint8_t i = 0; i < c.sels; ++i) expected.push_back({LogTypeIpmi, FALSE, 0});

  const std::vector<SentRecord> &sent = SentRecords();
  // Equal lengths are required first, which keeps expected[i] in range in the loop.
  bool same = sent.size() == expected.size();
  for (size_t i = 0; same && i < sent.size(); ++i) {
    same = sent[i].logType == expected[i].logType && sent[i].alert == expected[i].alert &&
           sent[i].dataSize == expected[i].dataSize;
  }
  std::string problem;
  if (!same) {
    problem = "sent";
    for (const SentRecord &s : sent) {
      problem += " (type " + std::to_string(s.logType) + ", size " + std::to_string(s.dataSize) + ")";
    }
    if (sent.empty()) problem += " nothing";
    problem += ", expected " + std::to_string(c.descriptors) + " descriptor(s) of " +
               std::to_string(descriptorSize) + " bytes then " + std::to_string(c.sels) + " SEL record(s)";
  }
  // Checked apart from the records, so one text can report both differences, joined by "; ".
  if (PrintedLines() != c.lines) {
    if (!problem.empty()) problem += "; ";
    problem += "printed " + std::to_string(PrintedLines()) + " debug line(s), expected " + std::to_string(c.lines);
  }
  return problem;
}

}  // namespace bench
