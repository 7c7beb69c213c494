// ElogRedirectProtocol, implemented by the event loggers. The driver calls
// slot 0 (WriteLogData) and slot 3 (ActivateLog) only.
#pragma once

#include "interface_support.h"

ELOG_CONSTANT(UINT32, LogTypeSmbios, 0);
ELOG_CONSTANT(UINT32, LogTypeIpmi, 1);
ELOG_CONSTANT(UINT32, LogTypeCount, 5);  // types 0 to 4 are probed at discovery

typedef struct ElogRedirectProtocol ElogRedirectProtocol;

typedef EFI_STATUS(EFIAPI *ELOG_WRITE_LOG_DATA)(ElogRedirectProtocol *This, UINT8 *Data, UINT32 LogType,
                                                BOOLEAN Alert, UINTN DataSize, UINT64 *RecordId);
typedef EFI_STATUS(EFIAPI *ELOG_ACTIVATE_LOG)(ElogRedirectProtocol *This, UINT32 LogType, BOOLEAN *EnableLog,
                                              UINT32 *LogStatus);

struct ElogRedirectProtocol {
  ELOG_WRITE_LOG_DATA WriteLogData;  // 0
  void *Slot1;                       // 1: not called by this driver
  void *Slot2;                       // 2: not called by this driver
  ELOG_ACTIVATE_LOG ActivateLog;     // 3
};
ELOG_CHECK_OFFSET(ElogRedirectProtocol, WriteLogData, 0);
ELOG_CHECK_OFFSET(ElogRedirectProtocol, ActivateLog, 24);
ELOG_CHECK_SIZE(ElogRedirectProtocol, 32);
