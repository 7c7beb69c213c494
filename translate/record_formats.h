// The two records written to the event loggers (logger_records.h), built in
// place in the one shared RecordBuffer: the SMBIOS-style event descriptor (3
// or 4 bytes, log type 0) and the 16-byte IPMI SEL system event record (log
// type 1).
#pragma once

#include "logger_records.h"

// One buffer holds whichever record is being built. Bytes a build does not
// write keep what an earlier build left: a SEL record's bytes 0-1 are the
// descriptor's first two bytes built just before it.
union RecordBufferStorage {
  UINT8 Bytes[16];
  SmbiosEventDescriptor Descriptor;
  SelRecord Sel;
};
static_assert(sizeof(RecordBufferStorage) == 16);

extern RecordBufferStorage RecordBuffer;

// Writes the fixed SEL fields; bytes 0, 1, 10, 11, 14 and 15 are left alone.
EFI_STATUS InitSelRecordFrame(SelRecord *Record);

// How every SEL builder starts: the frame, then Sensor Type and Sensor
// Number 0x00. Record is not NULL.
void InitSelSensorFrame(SelRecord *Record, UINT8 SensorType);
