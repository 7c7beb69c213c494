// Fuzz target: the nine ErrorLogProtocol entries in both record variants.
//
// The input picks the processor (and so the variant), the event loggers and
// the log types they serve, the Data Fabric behind the ECC classification
// (any node count, node bus numbers, ECC control values), and then a run of
// entry calls, each on arbitrary record bytes: bank counts, bank indices and
// every field, McaLocation and DimmSelector present or NULL, NULL records.
// Every record is an exact heap copy of the bytes its layout promises, so
// that AddressSanitizer reports any read past it. After every call:
//  - the entry returned EFI_SUCCESS;
//  - no driver static but RecordBuffer changed, and the caller's records
//    are as they were;
//  - a descriptor and a SEL record were written exactly when the oracle
//    (expected_records.h), working from the input bytes alone, says the
//    phase's build succeeds and a logger of its type is recorded: once, to
//    the first such logger, from RecordBuffer, with Alert FALSE and the
//    entry's DataSize, carrying the bytes the oracle predicts, and
//    RecordBuffer holds the predicted bytes afterwards;
//  - the only hardware touched is PCI configuration through the ECAM window,
//    the only writes the SMN index of a node's bus, no node device beyond
//    the eighth is read; no pool is taken and no boot service is called but
//    those of the debug print.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/record_variant.h"
#include "debug/debug_print.h"
#include "error_log_protocol.h"
#include "error_records.h"
#include "fuzz/expected_records.h"
#include "fuzz/fuzz_support.h"
#include "mca_error_record.h"
#include "sim/data_fabric_model.h"
#include "sim/debug_print_peer.h"
#include "sim/platform.h"
#include "sim/recording_logger.h"
#include "targets/log_target_table.h"
#include "translate/error_log_entries.h"
#include "translate/record_dispatch.h"

namespace {

using fuzz::ExactBuffer;
using fuzz::InputReader;
using sim::DataFabricModel;
using sim::operator==;

constexpr unsigned MaxLoggers = 6;
constexpr unsigned MaxCalls = 16;

enum Entry : uint8_t {
  EntryMca,
  EntryOem40,
  EntryOem50,
  EntryPcie,
  EntryMemTest,
  EntryReserved5,
  EntryReserved6,
  EntryReserved7,
  EntryOem60,
  EntryCount,
};

const char *const EntryNames[EntryCount] = {"LogMcaError",   "LogOem40Error",   "LogOem50Error",
                                            "LogPcieError",  "LogMemTestError", "ReservedEntry(5)",
                                            "ReservedEntry(6)", "ReservedEntry(7)", "LogOem60Error"};

EFI_STATUS MakeStatus(uint8_t selector, InputReader &in) {
  switch (selector % 5) {
    case 0: return EFI_SUCCESS;
    case 1: return EFI_NOT_FOUND;
    case 2: return EFI_DEVICE_ERROR;
    case 3: return EFI_UNSUPPORTED;
    default: return in.U64();
  }
}

fuzz::ReportKind KindOf(Entry entry) {
  switch (entry) {
    case EntryMca: return fuzz::ReportKind::Mca;
    case EntryOem40: return fuzz::ReportKind::Oem40;
    case EntryOem50: return fuzz::ReportKind::Oem50;
    case EntryPcie: return fuzz::ReportKind::Pcie;
    case EntryMemTest: return fuzz::ReportKind::MemTest;
    case EntryOem60: return fuzz::ReportKind::Oem60;
    default: return fuzz::ReportKind::Reserved;
  }
}

// The first slot that a sender of the log type uses, or NULL.
sim::RecordingLogger *FirstLoggerOf(UINT32 logType, const std::vector<std::unique_ptr<sim::RecordingLogger>> &loggers) {
  for (const LogTargetSlot &slot : LogTargetTable) {
    if (slot.LogType != logType || slot.Interface == nullptr) {
      continue;
    }
    for (const auto &logger : loggers) {
      if (logger->Interface() == slot.Interface) {
        return logger.get();
      }
    }
    FUZZ_CHECK(false, "table slot holds an interface that no logger owns");
  }
  return nullptr;
}

void CheckHardwareAccesses(const std::vector<sim::Access> &log, const char *entry) {
  size_t writes = 0;
  for (const sim::Access &a : log) {
    const bool ecam = a.address >= sim::Machine::EcamBase && a.address < sim::Machine::EcamBase + sim::Machine::EcamSize;
    FUZZ_CHECK((a.op == sim::Op::MmioRead || a.op == sim::Op::MmioWrite) && ecam,
               "%s: hardware access other than PCI configuration: %s", entry, sim::ToString(a).c_str());
    const uint64_t cfg = a.address - sim::Machine::EcamBase;
    if (a.op == sim::Op::MmioWrite) {
      ++writes;
      FUZZ_CHECK((cfg & 0xFFFFF) == DataFabricModel::SmnIndexRegister && a.width == 4 &&
                     a.value == DataFabricModel::EccControlSmnAddress,
                 "%s: configuration write other than the SMN index: %s", entry, sim::ToString(a).c_str());
    } else if (cfg >> 20 == 0 && (cfg & 0xFFF) == DataFabricModel::NodeBusRegister && ((cfg >> 12) & 7) == 0) {
      const uint64_t device = (cfg >> 15) & 0x1F;
      FUZZ_CHECK(device >= DataFabricModel::FirstNodeDevice, "%s: node bus read of device 0x%llx", entry,
                 static_cast<unsigned long long>(device));
    }
  }
  // Two classifications at most (descriptor and SEL), eight nodes each.
  FUZZ_CHECK(writes <= 2 * DataFabricModel::NodeDevices, "%s: %zu SMN index writes", entry, writes);
}

struct Call {
  Entry entry;
  std::unique_ptr<ExactBuffer> record;      // NULL: a NULL record
  std::unique_ptr<ExactBuffer> dimm;        // LogMcaError: DimmSelector or NULL
  std::unique_ptr<ExactBuffer> location;    // LogMcaError: McaLocation or NULL
  UINT8 bankIndex = 0;
};

Call DecodeCall(InputReader &in, bool f17m3) {
  Call call;
  const uint8_t selector = in.U8();
  call.entry = static_cast<Entry>((selector & 0x7F) % EntryCount);
  const bool nullRecord = (selector & 0x80) != 0;
  size_t size = 0;
  switch (call.entry) {
    case EntryMca: {
      if (f17m3) {
        const uint8_t bankCount = in.U8();
        std::vector<uint8_t> bytes = in.Bytes(VariantF17M3::McaErrorRecordSize(bankCount));
        bytes[offsetof(McaErrorRecord, BankCount)] = bankCount;
        if (!nullRecord) call.record = std::make_unique<ExactBuffer>(bytes);
      } else if (!nullRecord) {
        call.record = std::make_unique<ExactBuffer>(in.Bytes(sizeof(McaErrorRecord)));
      }
      const uint8_t extras = in.U8();
      if ((extras & 1) != 0) call.dimm = std::make_unique<ExactBuffer>(in.Bytes(sizeof(DimmSelector)));
      if ((extras & 2) != 0) call.location = std::make_unique<ExactBuffer>(in.Bytes(sizeof(McaLocation)));
      call.bankIndex = in.U8();
      return call;
    }
    case EntryOem40: size = 1; break;  // opaque: no byte of it is read
    case EntryOem50: size = sizeof(Oem50ErrorRecord); break;
    case EntryPcie: size = f17m3 ? sizeof(VariantF17M3::PcieErrorLayout) : sizeof(VariantDefault::PcieErrorLayout); break;
    case EntryMemTest: size = sizeof(MemTestErrorRecord); break;
    case EntryOem60: size = sizeof(Oem60ErrorRecord); break;
    default: size = 1; break;
  }
  if (!nullRecord) call.record = std::make_unique<ExactBuffer>(in.Bytes(size));
  return call;
}

EFI_STATUS Invoke(const ErrorLogProtocol *protocol, Call &call) {
  void *record = call.record ? call.record->Data() : nullptr;
  switch (call.entry) {
    case EntryMca:
      return protocol->LogMcaError(static_cast<const McaErrorRecord *>(record), call.dimm ? call.dimm->Data() : nullptr,
                                   call.location ? reinterpret_cast<const McaLocation *>(call.location->Data()) : nullptr,
                                   call.bankIndex);
    case EntryOem40: return protocol->LogOem40Error(record);
    case EntryOem50: return protocol->LogOem50Error(static_cast<const Oem50ErrorRecord *>(record));
    case EntryPcie: return protocol->LogPcieError(static_cast<const PcieErrorRecord *>(record));
    case EntryMemTest: return protocol->LogMemTestError(static_cast<const MemTestErrorRecord *>(record));
    case EntryReserved5: return protocol->Reserved5(record);
    case EntryReserved6: return protocol->Reserved6(record);
    case EntryReserved7: return protocol->Reserved7(record);
    case EntryOem60: return protocol->LogOem60Error(static_cast<const Oem60ErrorRecord *>(record));
    default: return EFI_SUCCESS;
  }
}

using Loggers = std::vector<std::unique_ptr<sim::RecordingLogger>>;

// Set-up: the processor, with the signature of VariantF17M3 or any other;
// TRUE for VariantF17M3.
bool SetUpProcessor(InputReader &in, uint8_t setup) {
  uint32_t eax = 0x00830F10;
  uint32_t ebx = 0x40000000;
  if ((setup & 1) == 0) {
    eax = in.U32();
    ebx = in.U32();
  }
  sim::Machine::Get().SetCpuid(0x80000001, eax, ebx, 0, 0);
  return (eax & 0x0FFF0F00) == 0x00830F00 && (ebx >> 28) == 4;
}

// Set-up: the Data Fabric, a node count, ECC control values for the node
// devices, optionally arbitrary bus numbers in their bus registers.
void SetUpDataFabric(InputReader &in, uint8_t setup) {
  const uint8_t nodeCount = in.U8();
  std::vector<uint32_t> eccControl(nodeCount, 0);
  for (unsigned n = 0; n < nodeCount && n < DataFabricModel::NodeDevices; ++n) {
    eccControl[n] = in.U32();
  }
  DataFabricModel::Install(eccControl);
  if ((setup & 2) != 0) {
    for (unsigned n = 0; n < DataFabricModel::NodeDevices; ++n) {
      sim::Machine::Get().Pci().Set8(DataFabricModel::NodeBusAddress(n), in.U8());
    }
  }
}

// Set-up: up to MaxLoggers loggers, each serving the log types and answering
// writes as the input says.
Loggers SetUpLoggers(InputReader &in) {
  Loggers loggers;
  for (unsigned n = in.U8() % (MaxLoggers + 1); n > 0; --n) {
    auto logger = std::make_unique<sim::RecordingLogger>();
    const uint8_t serves = in.U8();
    for (UINT32 t = 0; t < LogTypeCount; ++t) {
      logger->activateAnswers[t] = ((serves >> t) & 1) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
    }
    logger->writeAnswer = MakeStatus(in.U8(), in);
    logger->Install();
    loggers.push_back(std::move(logger));
  }
  return loggers;
}

// Start-up: the driver loaded, in the variant the processor gives, with one
// ErrorLogProtocol.
const ErrorLogProtocol *StartDriver(bool f17m3) {
  sim::Firmware &fw = sim::Firmware::Get();
  FUZZ_CHECK_EQ(sim::LoadDriver(), EFI_SUCCESS, "DriverEntry");
  FUZZ_CHECK_EQ(RecordVariant, f17m3 ? RecordVariantF17M3 : RecordVariantDefault, "RecordVariant");
  const std::vector<EFI_HANDLE> handles = fw.HandlesWith(ErrorLogProtocolGuid);
  FUZZ_CHECK_EQ(handles.size(), 1, "ErrorLogProtocol instances");
  const auto *protocol = static_cast<const ErrorLogProtocol *>(fw.InterfaceOf(handles[0], ErrorLogProtocolGuid));
  // Settles the debug-print cache, the one static a message may fill.
  FindDebugPrintProtocol();
  return protocol;
}

// What a call is checked against, taken just before it.
struct CallBaseline {
  sim::RecordingLogger *descriptorLogger;
  sim::RecordingLogger *selLogger;
  std::vector<size_t> writesBefore;
  size_t poolBefore;
  uint64_t allocationsBefore;
  RecordBufferStorage bufferBefore;
};

CallBaseline TakeBaseline(const Loggers &loggers) {
  sim::Firmware &fw = sim::Firmware::Get();
  CallBaseline baseline{FirstLoggerOf(LogTypeSmbios, loggers), FirstLoggerOf(LogTypeIpmi, loggers), {},
                        fw.OutstandingCount(), fw.AllocationCount(), {}};
  for (const auto &logger : loggers) baseline.writesBefore.push_back(logger->writes.size());
  std::memcpy(&baseline.bufferBefore, &RecordBuffer, sizeof baseline.bufferBefore);
  sim::Machine::Get().ClearLog();
  fw.ClearCalls();
  return baseline;
}

// Check: only RecordBuffer of the driver's statics written, the caller's
// records untouched, no pool, no boot service but the TPL pair and the
// debug-print look-up, and hardware only for the ECC classification.
void CheckSideEffects(const Call &call, const CallBaseline &baseline, const fuzz::DriverStateSnapshot &state,
                      const char *name) {
  sim::Firmware &fw = sim::Firmware::Get();
  state.CheckUnchangedExcept({{&RecordBuffer, sizeof RecordBuffer}}, name);
  if (call.record) call.record->CheckUnchanged("input record");
  if (call.dimm) call.dimm->CheckUnchanged("DimmSelector");
  if (call.location) call.location->CheckUnchanged("McaLocation");
  FUZZ_CHECK(fw.OutstandingCount() == baseline.poolBefore && fw.AllocationCount() == baseline.allocationsBefore,
             "%s: pool taken", name);
  for (const sim::ServiceCall &c : fw.Calls()) {
    FUZZ_CHECK(c.service == sim::Service::RaiseTPL || c.service == sim::Service::RestoreTPL ||
                   (c.service == sim::Service::LocateProtocol && c.guid == DebugPrintProtocolGuid),
               "%s: boot service %s called", name, sim::ServiceName(c.service));
  }
  CheckHardwareAccesses(sim::Machine::Get().Log(), name);
  // Only the ECC classification of a machine check reads hardware.
  if (call.entry != EntryMca) {
    FUZZ_CHECK(sim::Machine::Get().Log().empty(), "%s: hardware touched", name);
  }
}

// Check: the records written by this call, and RecordBuffer after it,
// against the oracle's.
void CheckRecords(const Call &call, bool f17m3, const Loggers &loggers, const CallBaseline &baseline,
                  const char *name) {
  const char *variant = f17m3 ? "F17M3" : "Default";
  const fuzz::ExpectedReport expected = fuzz::ExpectReport(
      {KindOf(call.entry), f17m3, call.record ? call.record->Data() : nullptr,
       call.location ? call.location->Data() : nullptr, call.bankIndex, baseline.bufferBefore.Bytes});
  size_t descriptors = 0;
  size_t sels = 0;
  for (size_t i = 0; i < loggers.size(); ++i) {
    const sim::RecordingLogger &logger = *loggers[i];
    for (size_t w = baseline.writesBefore[i]; w < logger.writes.size(); ++w) {
      const sim::LogWrite &write = logger.writes[w];
      FUZZ_CHECK(write.data == RecordBuffer.Bytes, "%s: record not written from RecordBuffer", name);
      FUZZ_CHECK_EQ(write.alert, FALSE, "Alert");
      FUZZ_CHECK(write.recordId != nullptr, "%s: no RecordId", name);
      if (write.logType == LogTypeSmbios) {
        ++descriptors;
        FUZZ_CHECK(&logger == baseline.descriptorLogger, "%s: descriptor not sent to the first logger of type 0", name);
        FUZZ_CHECK_EQ(write.dataSize, call.entry == EntryMca ? McaDescriptorSize : ShortDescriptorSize,
                      "descriptor DataSize");
        const std::string wrong = expected.sentDescriptor.Mismatch(write.bytes.data(), write.bytes.size());
        FUZZ_CHECK(wrong.empty(), "%s (%s): descriptor %s", name, variant, wrong.c_str());
      } else {
        FUZZ_CHECK_EQ(write.logType, LogTypeIpmi, "LogType of a write");
        ++sels;
        FUZZ_CHECK(&logger == baseline.selLogger, "%s: SEL record not sent to the first logger of type 1", name);
        FUZZ_CHECK_EQ(write.dataSize, SelRecordDataSize, "SEL DataSize");
        FUZZ_CHECK_EQ(write.bytes.size(), sizeof(SelRecord), "SEL bytes recorded");
        const std::string wrong = expected.sentSel.Mismatch(write.bytes.data(), write.bytes.size());
        FUZZ_CHECK(wrong.empty(), "%s (%s): SEL record %s", name, variant, wrong.c_str());
      }
    }
  }
  if (fuzz::Verbose()) {
    std::fprintf(stderr, "%s (%s): %zu descriptor, %zu SEL writes, %zu hardware accesses\n", name, variant,
                 descriptors, sels, sim::Machine::Get().Log().size());
  }
  FUZZ_CHECK(descriptors == (expected.descriptor && baseline.descriptorLogger != nullptr ? 1u : 0u),
             "%s: %zu descriptor writes, the build %s", name, descriptors, expected.descriptor ? "succeeds" : "fails");
  FUZZ_CHECK(sels == (expected.sel && baseline.selLogger != nullptr ? 1u : 0u), "%s: %zu SEL writes, the build %s",
             name, sels, expected.sel ? "succeeds" : "fails");
  // Nothing writes RecordBuffer after the SEL build (or the build that stopped).
  const std::string wrong = expected.sentSel.Mismatch(RecordBuffer.Bytes, sizeof RecordBuffer.Bytes);
  FUZZ_CHECK(wrong.empty(), "%s (%s): RecordBuffer after the call: %s", name, variant, wrong.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sim::ResetPlatform();
  InputReader in(data, size);

  const uint8_t setup = in.U8();
  const bool f17m3 = SetUpProcessor(in, setup);
  SetUpDataFabric(in, setup);
  sim::DebugPrintPeer peer;
  if ((setup & 4) != 0) {
    peer.Install();
  }
  const Loggers loggers = SetUpLoggers(in);
  const ErrorLogProtocol *protocol = StartDriver(f17m3);

  for (unsigned n = 0; n < MaxCalls && !in.AtEnd(); ++n) {
    Call call = DecodeCall(in, f17m3);
    const char *name = EntryNames[call.entry];
    const CallBaseline baseline = TakeBaseline(loggers);
    const fuzz::DriverStateSnapshot state;
    FUZZ_CHECK_EQ(Invoke(protocol, call), EFI_SUCCESS, name);
    CheckSideEffects(call, baseline, state, name);
    CheckRecords(call, f17m3, loggers, baseline, name);
  }
  return 0;
}
