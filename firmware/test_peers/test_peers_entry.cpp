// ErrorLogTestPeersDxe: a test-only DXE driver in the flash image beside
// ErrorLogDxe, dispatched just before it. It installs an event logger of log
// type 0 (which ErrorLogDxe must find at its own start, in the DXE phase)
// and, in the flash-notify-failure scenario, what a failing start needs: a
// debug-print peer to record the driver's assertion line, a
// RegisterProtocolNotify that refuses the logger notification once, and bus
// numbers and an I/O window for the PCI-to-PCI bridge in front of the test's
// PCI UART, as a platform does for a debug port it wants before PCI
// enumeration. Everything it did stays in TestPeers for the harness.
#include "efi_guid.h"
#include "efi_system_table.h"
#include "firmware/harness/console.h"
#include "firmware/harness/fw_cfg.h"
#include "firmware/harness/notify_refusal.h"
#include "firmware/harness/pci_config_port.h"
#include "firmware/harness/test_peers.h"

namespace {

constinit TestPeers Peers = {};
constinit EFI_BOOT_SERVICES *BootServices = nullptr;

// The bridge the UART boots put in front of the pci-serial device, and the
// window it gets here: bus 1, I/O 0x6000-0x6FFF (16-bit decoding).
constexpr UINT32 BridgeDevice = 5;
constexpr UINT8 BridgeSecondaryBus = 1;
constexpr UINT32 BridgeIoWindow = 0x6060;
constexpr UINT32 BusNumberRegister = 0x18;
constexpr UINT32 IoWindowRegister = 0x1C;
constexpr UINT32 HeaderTypeRegister = 0x0C;
constexpr UINT32 PciToPciBridgeHeader = 1;

void PrepareUartBridge() {
  const UINT32 Id = PciPortRead32(0, BridgeDevice, 0, 0);
  const UINT32 HeaderType = (PciPortRead32(0, BridgeDevice, 0, HeaderTypeRegister) >> 16) & 0x7F;
  if ((Id & 0xFFFF) == 0xFFFF || HeaderType != PciToPciBridgeHeader) return;
  const UINT32 Buses = PciPortRead32(0, BridgeDevice, 0, BusNumberRegister);
  PciPortWrite32(0, BridgeDevice, 0, BusNumberRegister,
                 (Buses & 0xFF000000) | (UINT32{BridgeSecondaryBus} << 16) | (UINT32{BridgeSecondaryBus} << 8));
  const UINT32 Io = PciPortRead32(0, BridgeDevice, 0, IoWindowRegister);
  PciPortWrite32(0, BridgeDevice, 0, IoWindowRegister, (Io & 0xFFFF0000) | BridgeIoWindow);
  Peers.BridgeSecondaryBus = BridgeSecondaryBus;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI TestPeersEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *SystemTable) {
  BootServices = SystemTable->BootServices;
  Peers.Signature = TestPeersSignature;
  void *ErrorLog = nullptr;
  Peers.ErrorLogLookup = BootServices->LocateProtocol(&ErrorLogProtocolGuid, nullptr, &ErrorLog);

  InitRecordingLogger(&Peers.Logger, "early (log type 0)", LogTypeSmbios);
  const EFI_STATUS Installed = BootServices->InstallProtocolInterface(
      &Peers.Logger.Handle, &ElogRedirectProtocolGuid, EFI_NATIVE_INTERFACE, &Peers.Logger.Interface);
  ConsolePrint("test peers: installed logger %a: %r\n", Peers.Logger.Name, Installed);

  CHAR8 Scenario[32];
  if (ReadFwCfgString("opt/errorlog/scenario", Scenario, sizeof(Scenario)) &&
      TextEquals(Scenario, FlashNotifyFailureScenarioName)) {
    EFI_HANDLE PeerHandle = nullptr;
    if (!EfiError(BootServices->InstallProtocolInterface(&PeerHandle, &DebugPrintProtocolGuid, EFI_NATIVE_INTERFACE,
                                                         &DebugPrintConsole))) {
      Peers.DebugPeer = &DebugPrintConsole;
    }
    // Once: no one is left to put the firmware's own function back later.
    RefuseElogRedirectNotify(BootServices, &Peers.RefusedRegistrations, true);
    PrepareUartBridge();
    ConsolePrint("test peers: debug-print peer %a, logger notification refused once, UART bridge bus %u\n",
                 Peers.DebugPeer != nullptr ? "installed" : "NOT installed", Peers.BridgeSecondaryBus);
  }
  return EFI_SUCCESS;
}
