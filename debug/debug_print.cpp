#include "debug/debug_print.h"

#include "base/service_globals.h"
#include "driver_state.h"
#include "efi_guid.h"

DRIVER_STATE constinit DebugTextSink DebugTextEcho = nullptr;

namespace {
DRIVER_STATE constinit DebugPrintProtocol *CachedDebugPrint = nullptr;
}

DebugPrintProtocol *FindDebugPrintProtocol(void) {
  if (CachedDebugPrint != nullptr) {
    return CachedDebugPrint;
  }

  // The current TPL is only readable by raising and restoring at once.
  const EFI_TPL CurrentTpl = BootServicesGlobal->RaiseTPL(TPL_HIGH_LEVEL);
  BootServicesGlobal->RestoreTPL(CurrentTpl);
  if (CurrentTpl > TPL_NOTIFY) {
    // LocateProtocol may not be called above TPL_NOTIFY.
    return nullptr;
  }

  const EFI_STATUS Status = BootServicesGlobal->LocateProtocol(
      &DebugPrintProtocolGuid, nullptr, reinterpret_cast<void **>(&CachedDebugPrint));
  if (EfiError(Status)) {
    CachedDebugPrint = nullptr;
  }
  return CachedDebugPrint;
}

void EFIAPI DebugPrint(UINTN ErrorLevel, const CHAR8 *Format, ...) {
  if constexpr (DebugTextToOutputTargets) {
    // The same lines the protocol gets, formatted here for the debug output
    // targets; they go out whether or not a protocol is installed.
    if (DebugTextEcho != nullptr && LevelPasses(ErrorLevel, ProtocolLevelMask)) {
      VA_LIST Marker;
      VA_START(Marker, Format);
      FormatDebugText(DebugTextEcho, Format, Marker);
      VA_END(Marker);
    }
  }
  DebugPrintProtocol *Protocol = FindDebugPrintProtocol();
  if (Protocol == nullptr) {
    return;
  }
  if (!LevelPasses(ErrorLevel, ProtocolLevelMask)) {
    return;
  }
  VA_LIST Marker;
  VA_START(Marker, Format);
  Protocol->PrintMessage(ErrorLevel, Format, Marker);
  VA_END(Marker);
}
