// What the check groups share: the firmware's tables, the started driver,
// the located ErrorLogProtocol and the loggers the harness plays.
#pragma once

#include "efi_system_table.h"
#include "error_log_protocol.h"
#include "firmware/harness/debug_print_console.h"
#include "firmware/harness/recording_logger.h"
#include "firmware/harness/test_peers.h"

// The boot test runs the harness once per scenario, each in its own boot.
enum class Scenario : UINT32 {
  Standard = 1,      // the driver creates and publishes the heap-buffer registry
  JoinRegistry = 2,  // the harness publishes a registry first; the driver joins it
  Bmc = 4,           // SEL records go on to a BMC over KCS (QEMU's isa-ipmi-kcs)
  NotifyFailure = 8, // RegisterProtocolNotify fails for the loggers while the driver starts
  // The DXE core dispatched the driver from the flash image, after the test
  // peers driver; the harness loads nothing.
  Flash = 16,
  FlashNotifyFailure = 32,  // as Flash, and the test peers refused the driver's logger notification
  // As Flash, in a platform image built by EDK2 with the package's C test
  // modules: the C logger, withdrawn before the harness installs its
  // loggers, and the C RAS driver, which sends its reports again to them.
  FlashCModules = 64,
};

constexpr bool FromFlash(Scenario S) {
  return S == Scenario::Flash || S == Scenario::FlashNotifyFailure || S == Scenario::FlashCModules;
}

struct HarnessContext {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_BOOT_SERVICES *BootServices;
  Scenario ActiveScenario;

  EFI_STATUS LoadStatus;
  EFI_STATUS StartStatus;
  EFI_HANDLE DriverHandle;
  // The driver's image: started by the harness, or the one holding the
  // ErrorLogProtocol interface when the DXE core dispatched it; NULL when
  // neither is found.
  EFI_LOADED_IMAGE_PROTOCOL *DriverImage;
  ErrorLogProtocol *ErrorLog;  // NULL when it cannot be located

  // Installed before the driver starts: log type 1, and one that answers
  // "EFI_NOT_FOUND" to every type and so must never receive a record. In the
  // flash scenarios both are installed after the driver started.
  RecordingLogger *SelLogger;
  RecordingLogger *SilentLogger;
  // Log type 0: installed after the driver has started (InstallDescriptorLogger),
  // or in the flash scenarios the test peers' logger, there before the driver.
  RecordingLogger *DescriptorLogger;
  bool DescriptorLoggerInstalled;

  // The registry the harness published before the driver started, in the
  // JoinRegistry scenario; NULL otherwise.
  void *OwnHeapRegistry;

  // The debug-print peer whose log holds the driver's lines: the harness's
  // own, or the test peers' one when that was there first.
  const DebugPrintLog *DebugLog;
  // Flash scenarios: what the test peers driver left, and how often the
  // driver had probed its logger when the harness started.
  TestPeers *Peers;
  UINTN PeerLoggerProbesAtStart;
  // FlashCModules: what withdrawing the C logger's instances returned, and
  // the SEL logger's instance (the firmware's, from IpmiSelLoggerDxe's file).
  EFI_STATUS CLoggerWithdrawal;
  EFI_STATUS SelLoggerWithdrawal;
  // What the SEL logger answered before it was withdrawn: ActivateLog for
  // log types 0 to 4 (EnableLog NULL, as the driver asks) and WriteLogData
  // of one probe record (its status and the record ID it gave back).
  EFI_STATUS SelLoggerActivate[5];
  EFI_STATUS SelLoggerProbeWrite;
  UINT64 SelLoggerProbeRecordId;
};

EFI_STATUS InstallLogger(HarnessContext &Context, RecordingLogger *Logger);
// Installs the log-type-0 logger once; the driver's notification records it.
void InstallDescriptorLogger(HarnessContext &Context);
// Forgets what every logger received so far.
void ClearLoggers(HarnessContext &Context);
// FlashCModules: withdraws the C logger's instances and the firmware's SEL
// logger before the harness's own go in.
void WithdrawCLogger(HarnessContext &Context);
