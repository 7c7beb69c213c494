#include "translate/record_dispatch.h"

#include "driver_state.h"
#include "targets/log_target_table.h"

// Zero at load and never cleared: every build writes over what the one
// before it left.
DRIVER_STATE constinit RecordBufferStorage RecordBuffer = {};

// Bytes 0-1 (Record ID), 10, 11, 14 and 15 belong to the builder or keep the
// buffer's earlier contents.
EFI_STATUS InitSelRecordFrame(SelRecord *Record) {
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Record->RecordType = SelRecordTypeSystemEvent;
  Record->Timestamp = 0;
  Record->GeneratorId = SelGeneratorSystemSoftware;
  Record->EvmRev = SelEvmRevision;
  Record->EventDirType = SelEventDirTypeAssertionSensorSpecific;
  Record->EventData1 = SelEventData1OemCodes;
  return EFI_SUCCESS;
}

// Out of line: inlined, each SEL builder of both variants would carry its own
// copy of the frame's stores.
__attribute__((noinline)) void InitSelSensorFrame(SelRecord *Record, UINT8 SensorType) {
  static_cast<void>(InitSelRecordFrame(Record));
  Record->SensorType = SensorType;
  Record->SensorNumber = 0x00;
}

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
