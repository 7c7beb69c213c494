/*
 * Swaps one entry of the boot services table for a function that refuses and counts registrations
 * for a single protocol and hands the rest to the saved pointer. Installing fills file-level
 * variables that the replacement reads on every call, so one patched table is tracked at a time.
 * Restoring clears the table pointer, which makes a repeated restore do nothing.
 */
#include "firmware/harness/notify_refusal.h"

#include "base/guid_compare.h"
#include "efi_guid.h"

namespace {

using RegisterProtocolNotifyFunction = EFI_STATUS(EFIAPI *)(const EFI_GUID *Protocol, EFI_EVENT Event,
                                                            void **Registration);

constinit EFI_BOOT_SERVICES *PatchedServices = nullptr;
constinit RegisterProtocolNotifyFunction OriginalRegisterProtocolNotify = nullptr;
constinit UINTN *RefusedCount = nullptr;
constinit bool RefuseOnce = false;

EFI_STATUS EFIAPI RefusingRegisterProtocolNotify(const EFI_GUID *Protocol, EFI_EVENT Event, void **Registration) {
  const RegisterProtocolNotifyFunction Original = OriginalRegisterProtocolNotify;
  if (Protocol != nullptr && GuidsEqual(Protocol, &ElogRedirectProtocolGuid)) {
    ++*RefusedCount;
    if (RefuseOnce) RestoreRegisterProtocolNotify();
    return EFI_OUT_OF_RESOURCES;
  }
  return Original(Protocol, Event, Registration);
}

}  // namespace

void RefuseElogRedirectNotify(EFI_BOOT_SERVICES *BootServices, UINTN *Refused, bool Once) {
  PatchedServices = BootServices;
  // Needs the table unpatched: pass-through calls and the restore both use the pointer saved here.
  OriginalRegisterProtocolNotify = BootServices->RegisterProtocolNotify;
  RefusedCount = Refused;
  RefuseOnce = Once;
  BootServices->RegisterProtocolNotify = RefusingRegisterProtocolNotify;
}

void RestoreRegisterProtocolNotify() {
  if (PatchedServices == nullptr) return;
  PatchedServices->RegisterProtocolNotify = OriginalRegisterProtocolNotify;
  PatchedServices = nullptr;
}
