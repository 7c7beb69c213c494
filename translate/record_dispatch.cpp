#include "translate/record_dispatch.h"

void WriteToFirstLogger(UINT32 LogType, UINTN DataSize, UINT64 *RecordId) {
  SendToFirstLogger(LogType, DataSize, RecordId);
}
