#include "core/driver_init.h"

#include "base/record_variant.h"
#include "base/service_globals.h"
#include "debug/debug_print.h"
#include "driver_state.h"
#include "platform/cpu_primitives.h"
#include "targets/log_target_table.h"
#include "translate/error_log_entries.h"

DRIVER_STATE constinit void *ElogRedirectRegistration = nullptr;

BOOLEAN ProcessorMatches(const ProcessorSignature *Signature) {
  UINT32 Eax = 0;
  UINT32 Ebx = 0;
  UINT32 Ecx = 0;
  UINT32 Edx = 0;
  CpuidQuery(0x80000001, &Eax, &Ebx, &Ecx, &Edx);
  // Extended family, extended model and base family; stepping and base model
  // are ignored. EBX bits 31:28 carry the package type.
  if (Signature->FamilySignature != (Eax & 0x0FFF0F00)) {
    return FALSE;
  }
  if (Signature->PackageType != ((Ebx >> 28) & 0xF)) {
    return FALSE;
  }
  return TRUE;
}

EFI_EVENT CreateProtocolNotifyEvent(const EFI_GUID *ProtocolGuid, EFI_TPL NotifyTpl,
                                    EFI_EVENT_NOTIFY NotifyFunction, void *NotifyContext,
                                    void **Registration) {
  EFI_EVENT Event = nullptr;
  EFI_STATUS Status =
      BootServicesGlobal->CreateEvent(EVT_NOTIFY_SIGNAL, NotifyTpl, NotifyFunction, NotifyContext, &Event);
  AssertStatus(Status);
  if (EfiError(Status)) {
    // No event exists: nothing to register or signal. The assertion print is the report.
    return nullptr;
  }

  Status = BootServicesGlobal->RegisterProtocolNotify(ProtocolGuid, Event, Registration);
  AssertStatus(Status);

  // Runs the notify function once, so that instances installed before the
  // registration are found too.
  BootServicesGlobal->SignalEvent(Event);
  return Event;
}

EFI_STATUS InitializeDriver(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  SaveDriverServices(ImageHandle, SystemTable);

  RecordVariant = ProcessorMatches(&VariantF17M3Signature) ? RecordVariantF17M3 : RecordVariantDefault;

  // A failed installation is not reported: the logger notification is still
  // set up. The installation reads the driver set, the notification set-up
  // the start-up set (the rule is in base/service_globals.h).
  EFI_HANDLE Handle = nullptr;
  DriverBootServices->InstallProtocolInterface(&Handle, &ErrorLogProtocolGuid, EFI_NATIVE_INTERFACE,
                                               const_cast<ErrorLogProtocol *>(&ErrorLogInterface));

  CreateProtocolNotifyEvent(&ElogRedirectProtocolGuid, TPL_CALLBACK, OnElogRedirectInstalled, nullptr,
                            &ElogRedirectRegistration);
  return EFI_SUCCESS;
}
