// ElogRedirectProtocol, implemented by the event loggers. The driver calls
// slot 0 (WriteLogData) and slot 3 (ActivateLog) only.
#pragma once

#include "efi_base.h"

inline constexpr UINT32 LogTypeSmbios = 0;
inline constexpr UINT32 LogTypeIpmi = 1;
inline constexpr UINT32 LogTypeCount = 5;  // types 0 to 4 are probed at discovery

struct ElogRedirectProtocol;

using ELOG_WRITE_LOG_DATA = EFI_STATUS(EFIAPI *)(ElogRedirectProtocol *This, UINT8 *Data, UINT32 LogType,
                                                 BOOLEAN Alert, UINTN DataSize, UINT64 *RecordId);
using ELOG_ACTIVATE_LOG = EFI_STATUS(EFIAPI *)(ElogRedirectProtocol *This, UINT32 LogType,
                                               BOOLEAN *EnableLog, UINT32 *LogStatus);

struct ElogRedirectProtocol {
  ELOG_WRITE_LOG_DATA WriteLogData;  // 0
  void *Slot1;                       // 1: not called by this driver
  void *Slot2;                       // 2: not called by this driver
  ELOG_ACTIVATE_LOG ActivateLog;     // 3
};
static_assert(offsetof(ElogRedirectProtocol, WriteLogData) == 0);
static_assert(offsetof(ElogRedirectProtocol, ActivateLog) == 24);
static_assert(sizeof(ElogRedirectProtocol) == 32);
