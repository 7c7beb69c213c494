#include "translate/record_dispatch.h"

#include "targets/log_target_table.h"

void WriteToFirstLogger(UINT32 LogType, UINTN DataSize, UINT64 *RecordId) {
  for (UINTN Index = 0; Index < LogTargetSlotCount; ++Index) {
    // A discovery pass may rewrite the table meanwhile: the interface is
    // read once and used only when it is non-NULL.
    ElogRedirectProtocol *Interface = LogTargetTable[Index].Interface;
    if (LogTargetTable[Index].LogType != LogType || Interface == nullptr) {
      continue;
    }
    Interface->WriteLogData(Interface, RecordBuffer.Bytes, LogType, FALSE, DataSize, RecordId);
    return;
  }
}
