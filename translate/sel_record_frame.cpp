#include "translate/record_formats.h"

// The fixed fields of a SEL system event record, as produced by system
// software. Bytes 0-1 (Record ID), 10, 11, 14 and 15 belong to the builder
// or keep the buffer's earlier contents.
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

void InitSelSensorFrame(SelRecord *Record, UINT8 SensorType) {
  static_cast<void>(InitSelRecordFrame(Record));
  Record->SensorType = SensorType;
  Record->SensorNumber = 0x00;
}
