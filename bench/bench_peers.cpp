/*
 * Installs two loggers and a printer whose functions SetPeerMode exchanges inside the same static
 * structures, so an interface pointer cached by the driver stays valid across a change of mode.
 * The checking functions add to a shared list and a counter, which grow until ClearReceived
 * empties them.
 */
#include "bench/bench_peers.h"

#include "efi_guid.h"
#include "sim/firmware.h"

namespace bench {

namespace {

std::vector<SentRecord> &Sent() {
  static std::vector<SentRecord> sent;
  return sent;
}
uint64_t Printed = 0;

EFI_STATUS EFIAPI FastWrite(ElogRedirectProtocol *, UINT8 *, UINT32, BOOLEAN, UINTN, UINT64 *) {
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CheckingWrite(ElogRedirectProtocol *, UINT8 *, UINT32 LogType, BOOLEAN Alert, UINTN DataSize,
                                UINT64 *) {
  Sent().push_back({LogType, Alert, DataSize});
  return EFI_SUCCESS;
}

// Answers from the log type alone and leaves both output parameters unwritten.
EFI_STATUS EFIAPI ServeSmbios(ElogRedirectProtocol *, UINT32 LogType, BOOLEAN *, UINT32 *) {
  return LogType == LogTypeSmbios ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI ServeIpmi(ElogRedirectProtocol *, UINT32 LogType, BOOLEAN *, UINT32 *) {
  return LogType == LogTypeIpmi ? EFI_SUCCESS : EFI_NOT_FOUND;
}

void EFIAPI FastPrint(UINTN, const CHAR8 *, VA_LIST) {}

void EFIAPI CheckingPrint(UINTN, const CHAR8 *, VA_LIST) { ++Printed; }

// The two null members must not be called while the benchmark runs.
ElogRedirectProtocol SmbiosLogger = {FastWrite, nullptr, nullptr, ServeSmbios};
ElogRedirectProtocol IpmiLogger = {FastWrite, nullptr, nullptr, ServeIpmi};
DebugPrintProtocol Printer = {FastPrint};

}  // namespace

void InstallPrinter() { sim::Firmware::Get().Install(DebugPrintProtocolGuid, &Printer); }

void InstallPeers() {
  sim::Firmware &firmware = sim::Firmware::Get();
  InstallPrinter();
  firmware.Install(ElogRedirectProtocolGuid, &SmbiosLogger);
  firmware.Install(ElogRedirectProtocolGuid, &IpmiLogger);
}

// Takes effect with the next call of a peer; records already received are kept.
void SetPeerMode(PeerMode mode) {
  const bool fast = mode == PeerMode::Fast;
  SmbiosLogger.WriteLogData = fast ? FastWrite : CheckingWrite;
  IpmiLogger.WriteLogData = fast ? FastWrite : CheckingWrite;
  Printer.PrintMessage = fast ? FastPrint : CheckingPrint;
}

const std::vector<SentRecord> &SentRecords() { return Sent(); }
uint64_t PrintedLines() { return Printed; }

// Leaves the mode as it is.
void ClearReceived() {
  Sent().clear();
  Printed = 0;
}

}  // namespace bench
