// The boot-test harness: an EFI application that OVMF boots. It installs the
// peers the driver consumes (debug print, event loggers), loads and starts
// the embedded driver image (or, in the flash scenarios, finds the driver the
// DXE core dispatched from the flash image), runs the check groups of its
// scenario, prints the summary line and shuts the machine down.
#include "base/guid_compare.h"
#include "efi_guid.h"
#include "efi_system_table.h"
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/console.h"
#include "firmware/harness/debug_print_console.h"
#include "firmware/harness/driver_image_blob.h"
#include "firmware/harness/fw_cfg.h"
#include "firmware/harness/harness_context.h"
#include "firmware/harness/image_origin.h"
#include "firmware/harness/pci_config_port.h"

namespace {

constinit RecordingLogger SelLogger = {};
constinit RecordingLogger SilentLogger = {};
constinit RecordingLogger DescriptorLogger = {};

struct ScenarioName {
  const CHAR8 *Name;
  Scenario Value;
};

constexpr ScenarioName ScenarioNames[] = {
    {"standard", Scenario::Standard},
    {"join-registry", Scenario::JoinRegistry},
    {"bmc", Scenario::Bmc},
    {"notify-failure", Scenario::NotifyFailure},
    {FlashScenarioName, Scenario::Flash},
    {FlashNotifyFailureScenarioName, Scenario::FlashNotifyFailure},
    {FlashCModulesScenarioName, Scenario::FlashCModules},
};

const CHAR8 *NameOf(Scenario Value) {
  for (const ScenarioName &Row : ScenarioNames) {
    if (Row.Value == Value) return Row.Name;
  }
  return "?";
}

// The scenario comes from fw_cfg; without one the standard scenario runs.
// An unknown name is a failed check, not a silent default.
Scenario ChooseScenario() {
  CHAR8 Text[32];
  if (!ReadFwCfgString("opt/errorlog/scenario", Text, sizeof(Text))) return Scenario::Standard;
  for (const ScenarioName &Row : ScenarioNames) {
    if (TextEquals(Text, Row.Name)) return Row.Value;
  }
  ConsolePrint("unknown scenario \"%a\"\n", Text);
  Check("scenario-known", false);
  return Scenario::Standard;
}

void LoadAndStartDriver(HarnessContext &Context) {
  Context.LoadStatus = Context.BootServices->LoadImage(FALSE, Context.ImageHandle, nullptr,
                                                       const_cast<UINT8 *>(DriverImageBytes),
                                                       DriverImageSize(), &Context.DriverHandle);
  ConsolePrint("LoadImage (%u bytes): %r\n", DriverImageSize(), Context.LoadStatus);
  if (EfiError(Context.LoadStatus)) {
    Context.StartStatus = Context.LoadStatus;
    return;
  }
  UINTN ExitDataSize = 0;
  CHAR16 *ExitData = nullptr;
  Context.StartStatus = Context.BootServices->StartImage(Context.DriverHandle, &ExitDataSize, &ExitData);
  ConsolePrint("StartImage: %r\n", Context.StartStatus);
  Context.BootServices->HandleProtocol(Context.DriverHandle, &LoadedImageProtocolGuid,
                                       reinterpret_cast<void **>(&Context.DriverImage));
  void *Interface = nullptr;
  if (!EfiError(Context.BootServices->LocateProtocol(&ErrorLogProtocolGuid, nullptr, &Interface))) {
    Context.ErrorLog = static_cast<ErrorLogProtocol *>(Interface);
  }
}

// The test peers' logger among the installed ones: the one whose interface
// lies in the image dispatched from the test peers' firmware file.
TestPeers *FindTestPeers(HarnessContext &Context) {
  EFI_HANDLE Handles[8];
  UINTN Size = sizeof(Handles);
  if (EfiError(Context.BootServices->LocateHandle(ByProtocol, &ElogRedirectProtocolGuid, nullptr, &Size, Handles))) {
    return nullptr;
  }
  for (UINTN I = 0; I < Size / sizeof(EFI_HANDLE); ++I) {
    void *Interface = nullptr;
    if (EfiError(Context.BootServices->HandleProtocol(Handles[I], &ElogRedirectProtocolGuid, &Interface))) continue;
    const EFI_LOADED_IMAGE_PROTOCOL *Image = ImageHolding(Context.BootServices, Interface, nullptr);
    const EFI_GUID *File = Image != nullptr ? FirmwareFileName(Image) : nullptr;
    auto *Peers = static_cast<TestPeers *>(Interface);
    if (File != nullptr && GuidsEqual(File, &TestPeersFileGuid) && Peers->Signature == TestPeersSignature) {
      return Peers;
    }
  }
  return nullptr;
}

// The DXE core dispatched the driver and the test peers from the flash
// image before the harness ran: nothing is loaded here.
void FindDispatchedDriver(HarnessContext &Context) {
  void *Interface = nullptr;
  if (!EfiError(Context.BootServices->LocateProtocol(&ErrorLogProtocolGuid, nullptr, &Interface))) {
    Context.ErrorLog = static_cast<ErrorLogProtocol *>(Interface);
    Context.DriverImage = ImageHolding(Context.BootServices, Interface, &Context.DriverHandle);
  }
  Context.Peers = FindTestPeers(Context);
  if (Context.Peers != nullptr) {
    Context.PeerLoggerProbesAtStart = Context.Peers->Logger.ActivateCalls;
    Context.DescriptorLogger = &Context.Peers->Logger;
    Context.DescriptorLoggerInstalled = true;
  }
  ConsolePrint("dispatched from flash: ErrorLogProtocol %a, test peers %a\n",
               Context.ErrorLog != nullptr ? "found" : "NOT found", Context.Peers != nullptr ? "found" : "NOT found");
}

// A debug-print peer installed before the harness ran (the test peers', in
// a flash boot) is the one the driver uses; otherwise the harness installs its own.
void ChooseDebugPrintPeer(HarnessContext &Context) {
  void *Found = nullptr;
  if (!EfiError(Context.BootServices->LocateProtocol(&DebugPrintProtocolGuid, nullptr, &Found))) {
    auto *Peer = static_cast<DebugPrintPeer *>(Found);
    if (Check("debug-print-peer-found-is-the-tests", Peer->Signature == DebugPrintPeerSignature)) {
      Context.DebugLog = &Peer->Log;
      return;
    }
  }
  EFI_HANDLE DebugPrintHandle = nullptr;
  Check("debug-print-protocol-installed",
        !EfiError(Context.BootServices->InstallProtocolInterface(&DebugPrintHandle, &DebugPrintProtocolGuid,
                                                                 EFI_NATIVE_INTERFACE, &DebugPrintConsole)));
}

}  // namespace

EFI_STATUS InstallLogger(HarnessContext &Context, RecordingLogger *Logger) {
  Logger->Handle = nullptr;
  EFI_STATUS Status = Context.BootServices->InstallProtocolInterface(
      &Logger->Handle, &ElogRedirectProtocolGuid, EFI_NATIVE_INTERFACE, &Logger->Interface);
  ConsolePrint("installed logger %a: %r\n", Logger->Name, Status);
  return Status;
}

void InstallDescriptorLogger(HarnessContext &Context) {
  if (Context.DescriptorLoggerInstalled) return;
  Context.DescriptorLoggerInstalled = true;
  Check("descriptor-logger-installed", !EfiError(InstallLogger(Context, Context.DescriptorLogger)));
}

void ClearLoggers(HarnessContext &Context) {
  ClearRecordingLogger(Context.SelLogger);
  ClearRecordingLogger(Context.SilentLogger);
  ClearRecordingLogger(Context.DescriptorLogger);
}

extern "C" EFI_STATUS EFIAPI HarnessEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  HarnessContext Context = {};
  Context.ImageHandle = ImageHandle;
  Context.SystemTable = SystemTable;
  Context.BootServices = SystemTable->BootServices;
  Context.SelLogger = &SelLogger;
  Context.SilentLogger = &SilentLogger;
  Context.DescriptorLogger = &DescriptorLogger;
  Context.DebugLog = &DebugPrintConsole.Log;

  // The boot test bounds the run from outside; the firmware's watchdog
  // would reset the machine instead of letting the harness report.
  Context.BootServices->SetWatchdogTimer(0, 0, 0, nullptr);

  Context.ActiveScenario = ChooseScenario();
  ConsolePrint("\nErrorLogDxe boot test: scenario %a\n", NameOf(Context.ActiveScenario));
  // Where q35's PCI Express configuration window lies (the host bridge's
  // PCIEXBAR, bit 0 the enable): a driver image that walks a PCI path must be
  // built with this ECAM base.
  ConsolePrint("q35 PCIEXBAR: 0x%08x%08x\n", PciPortRead32(0, 0, 0, 0x64), PciPortRead32(0, 0, 0, 0x60));

  ChooseDebugPrintPeer(Context);

  InitRecordingLogger(&SelLogger, "sel (log type 1)", LogTypeIpmi);
  InitRecordingLogger(&SilentLogger, "silent (no log type)", ServesNoLogType);
  InitRecordingLogger(&DescriptorLogger, "descriptor (log type 0)", LogTypeSmbios);
  const bool Dispatched = FromFlash(Context.ActiveScenario);
  if (Dispatched) FindDispatchedDriver(Context);
  if (Context.ActiveScenario == Scenario::FlashCModules) WithdrawCLogger(Context);
  InstallLogger(Context, &SelLogger);
  InstallLogger(Context, &SilentLogger);

  const UINT32 Mask = static_cast<UINT32>(Context.ActiveScenario);
  for (const CheckGroup &Group : CheckGroups) {
    if ((Group.Scenarios & Mask) != 0 && Group.Prepare != nullptr) {
      ConsolePrint("-- prepare %a\n", Group.Name);
      Group.Prepare(Context);
    }
  }

  if (!Dispatched) LoadAndStartDriver(Context);

  for (const CheckGroup &Group : CheckGroups) {
    if ((Group.Scenarios & Mask) != 0) {
      ConsolePrint("-- %a\n", Group.Name);
      Group.Run(Context);
    }
  }

  PrintDebugMessageBytes(*Context.DebugLog);
  PrintCheckSummary();
  SystemTable->RuntimeServices->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
