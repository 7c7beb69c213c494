// Driver initialisation: the driver's own service copies, the record variant,
// ErrorLogProtocol and the notification on the event loggers.
#pragma once

#include "efi_system_table.h"

struct ProcessorSignature {
  UINT32 FamilySignature;
  UINT8 PackageType;
};

// Family 17h, extended model 3, package type 4.
inline constexpr ProcessorSignature VariantF17M3Signature = {0x00830F00, 4};

EFI_STATUS InitializeDriver(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
BOOLEAN ProcessorMatches(const ProcessorSignature *Signature);
EFI_EVENT CreateProtocolNotifyEvent(const EFI_GUID *ProtocolGuid, EFI_TPL NotifyTpl,
                                    EFI_EVENT_NOTIFY NotifyFunction, void *NotifyContext,
                                    void **Registration);

extern void *ElogRedirectRegistration;
