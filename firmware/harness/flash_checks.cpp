// The driver as the DXE core dispatched it from the flash image: where its
// ErrorLogProtocol came from (the image holding the interface, loaded from
// the firmware file with ErrorLogDxe's GUID), the logger of the test peers
// driver that it found at its own start, and the loggers the harness
// installs now, which it can only have found through its notification.
#include "base/guid_compare.h"
#include "errorlog_dxe_file.h"
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/console.h"
#include "firmware/harness/image_origin.h"
#include "firmware/harness/report_check.h"

namespace {

constexpr UINTN MaxProtocolHandles = 8;

UINTN CountHandles(HarnessContext &Context, const EFI_GUID &Protocol) {
  EFI_HANDLE Handles[MaxProtocolHandles];
  UINTN Size = sizeof(Handles);
  const EFI_STATUS Status = Context.BootServices->LocateHandle(ByProtocol, &Protocol, nullptr, &Size, Handles);
  if (Status == EFI_BUFFER_TOO_SMALL) return Size / sizeof(EFI_HANDLE);
  return EfiError(Status) ? 0 : Size / sizeof(EFI_HANDLE);
}

// A dispatched image: from a firmware file of that GUID on a firmware
// volume, boot-services code, no Unload function.
void CheckDispatchedImage(HarnessContext &Context, const CHAR8 *Name, const EFI_LOADED_IMAGE_PROTOCOL *Image,
                          const EFI_GUID &FileGuid) {
  CHAR8 Text[96];
  if (!Check(JoinName(Text, sizeof(Text), Name, "image-found"), Image != nullptr)) return;
  const EFI_GUID *File = FirmwareFileName(Image);
  Check(JoinName(Text, sizeof(Text), Name, "device-path-has-firmware-file-node"), File != nullptr);
  Check(JoinName(Text, sizeof(Text), Name, "firmware-file-guid"), File != nullptr && GuidsEqual(File, &FileGuid));
  void *Volume = nullptr;
  CheckStatus(JoinName(Text, sizeof(Text), Name, "device-is-a-firmware-volume"),
              Context.BootServices->HandleProtocol(Image->DeviceHandle, &FirmwareVolume2ProtocolGuid, &Volume),
              EFI_SUCCESS);
  CheckValue(JoinName(Text, sizeof(Text), Name, "boot-services-code"), Image->ImageCodeType, EfiBootServicesCode);
  Check(JoinName(Text, sizeof(Text), Name, "no-unload"), Image->Unload == nullptr);
}

// The driver's table of nine entries lies in its image, and so does every entry.
bool EntriesInImage(const ErrorLogProtocol *Log, const EFI_LOADED_IMAGE_PROTOCOL *Image) {
  const void *const *Entry = reinterpret_cast<const void *const *>(Log);
  for (UINTN I = 0; I < sizeof(ErrorLogProtocol) / sizeof(void *); ++I) {
    if (!ImageHolds(Image, Entry[I])) return false;
  }
  return true;
}

}  // namespace

void RunFlashOriginChecks(HarnessContext &Context) {
  if (!Check("flash/error-log-protocol-installed", Context.ErrorLog != nullptr)) return;
  CheckValue("flash/one-error-log-protocol", CountHandles(Context, ErrorLogProtocolGuid), 1);
  CheckDispatchedImage(Context, "flash/driver", Context.DriverImage, ErrorLogDxeFileGuid);
  if (Context.DriverImage != nullptr) {
    Check("flash/driver/entries-in-its-image", EntriesInImage(Context.ErrorLog, Context.DriverImage));
    ConsolePrint("ErrorLogDxe dispatched from flash: image at %p, 0x%lx bytes\n", Context.DriverImage->ImageBase,
                 Context.DriverImage->ImageSize);
  }

  if (!Check("flash/test-peers-found", Context.Peers != nullptr)) return;
  CheckDispatchedImage(Context, "flash/test-peers",
                       ImageHolding(Context.BootServices, Context.Peers, nullptr), TestPeersFileGuid);
  // Its dependency expression put it just before the driver.
  CheckStatus("flash/test-peers-ran-before-the-driver", Context.Peers->ErrorLogLookup, EFI_NOT_FOUND);
}

void RunFlashDiscoveryChecks(HarnessContext &Context) {
  if (Context.Peers == nullptr) return;
  const RecordingLogger &Early = Context.Peers->Logger;
  // The first discovery pass, in the DXE phase: the driver probed the test
  // peers' logger once (it serves type 0) before the harness ran.
  CheckValue("flash/driver-found-the-early-logger-at-its-start", Context.PeerLoggerProbesAtStart, 1);
  // The harness's two loggers, installed after the driver started, each set
  // off a pass over all loggers present: the early one twice more, the type-1
  // logger in both (types 0 and 1), the silent one in the second (all five).
  CheckValue("flash/notification-probed-the-early-logger-twice-more", Early.ActivateCalls, 3);
  CheckValue("flash/notification-probed-the-sel-logger-in-two-passes", Context.SelLogger->ActivateCalls, 4);
  CheckValue("flash/notification-probed-the-silent-logger-in-one-pass", Context.SilentLogger->ActivateCalls, 5);
}

void RunFlashNotifyFailureChecks(HarnessContext &Context) {
  if (Context.Peers == nullptr) return;
  const TestPeers &Peers = *Context.Peers;
  CheckValue("flash-notify-failure/registration-refused-once", Peers.RefusedRegistrations, 1);
  if (Check("flash-notify-failure/test-peers-debug-print-peer-used", Peers.DebugPeer != nullptr &&
                                                                           Context.DebugLog == &Peers.DebugPeer->Log)) {
    UINTN Level = 0;
    CheckValue("flash-notify-failure/driver-printed-one-message", Context.DebugLog->Count, 1);
    Check("flash-notify-failure/assertion-text",
          TextEquals(RecentDebugMessage(*Context.DebugLog, 0, &Level), "\nASSERT_EFI_ERROR (Status = Out of Resources)\n"));
    CheckValue("flash-notify-failure/assertion-level-error", Level, 0x80000000);
  }
  // The event was signalled once in the DXE phase: the early logger was
  // probed then, and never again, although the harness installed two more.
  CheckValue("flash-notify-failure/signal-probed-the-early-logger-once", Peers.Logger.ActivateCalls, 1);
  CheckValue("flash-notify-failure/later-loggers-never-probed",
             Context.SelLogger->ActivateCalls + Context.SilentLogger->ActivateCalls, 0);
  if (!Check("flash-notify-failure/error-log-protocol-available", Context.ErrorLog != nullptr)) return;
  UINT8 Record[ReportRecordSize];
  BuildReportRecord(Record, PcieSystemErrorReport);
  ClearLoggers(Context);
  // The descriptor reaches the early logger; the SEL record finds no logger.
  CheckReport(Context, "flash-notify-failure/pcie-report",
              Context.ErrorLog->LogPcieError(reinterpret_cast<const PcieErrorRecord *>(Record)),
              {3, {0x09, 0x06, 0x00}, false, {}});
}
