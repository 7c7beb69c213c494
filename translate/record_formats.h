// The two records written to the event loggers, built in place in the one
// shared RecordBuffer: the SMBIOS-style event descriptor (3 or 4 bytes, log
// type 0) and the 16-byte IPMI SEL system event record (log type 1).
#pragma once

#include "efi_base.h"

struct __attribute__((packed)) SmbiosEventDescriptor {
  UINT8 EventType;
  UINT8 EventCode;
  UINT8 EventDetail;
  UINT8 EventExtra;  // only in descriptors of LogMcaError
};
static_assert(sizeof(SmbiosEventDescriptor) == 4);
static_assert(offsetof(SmbiosEventDescriptor, EventType) == 0);
static_assert(offsetof(SmbiosEventDescriptor, EventCode) == 1);
static_assert(offsetof(SmbiosEventDescriptor, EventDetail) == 2);
static_assert(offsetof(SmbiosEventDescriptor, EventExtra) == 3);

struct __attribute__((packed)) SelRecord {
  UINT16 RecordId;       // never written: carries the buffer's earlier bytes
  UINT8 RecordType;      // 0x02, system event record
  UINT32 Timestamp;      // 0
  UINT16 GeneratorId;    // 0x0021: system software ID 0x10
  UINT8 EvmRev;          // 0x04
  UINT8 SensorType;
  UINT8 SensorNumber;
  UINT8 EventDirType;    // 0x6F: assertion, sensor-specific
  UINT8 EventData1;      // preset 0xA0, event offset in bits 3:0
  UINT8 EventData2;
  UINT8 EventData3;
};
static_assert(sizeof(SelRecord) == 16);
static_assert(offsetof(SelRecord, RecordId) == 0);
static_assert(offsetof(SelRecord, RecordType) == 2);
static_assert(offsetof(SelRecord, Timestamp) == 3);
static_assert(offsetof(SelRecord, GeneratorId) == 7);
static_assert(offsetof(SelRecord, EvmRev) == 9);
static_assert(offsetof(SelRecord, SensorType) == 10);
static_assert(offsetof(SelRecord, SensorNumber) == 11);
static_assert(offsetof(SelRecord, EventDirType) == 12);
static_assert(offsetof(SelRecord, EventData1) == 13);
static_assert(offsetof(SelRecord, EventData2) == 14);
static_assert(offsetof(SelRecord, EventData3) == 15);

// SMBIOS event-log types used by the builders.
inline constexpr UINT8 SmbiosEventSingleBitEcc = 0x01;
inline constexpr UINT8 SmbiosEventMultiBitEcc = 0x02;
inline constexpr UINT8 SmbiosEventParityMemory = 0x03;
inline constexpr UINT8 SmbiosEventPciParity = 0x09;
inline constexpr UINT8 SmbiosEventPciSystem = 0x0A;
inline constexpr UINT8 SmbiosEventOem = 0x90;

// IPMI sensor types used by the builders.
inline constexpr UINT8 SelSensorMemory = 0x0C;
inline constexpr UINT8 SelSensorCriticalInterrupt = 0x13;
inline constexpr UINT8 SelSensorOem = 0xC0;

// The fixed SEL fields written by InitSelRecordFrame.
inline constexpr UINT8 SelRecordTypeSystemEvent = 0x02;
inline constexpr UINT16 SelGeneratorSystemSoftware = 0x0021;  // software ID 0x10, bit 0 set
inline constexpr UINT8 SelEvmRevision = 0x04;
inline constexpr UINT8 SelEventDirTypeAssertionSensorSpecific = 0x6F;
// Event Data 1 preset: OEM codes in Event Data 2 and 3; builders OR their
// event offset into bits 3:0.
inline constexpr UINT8 SelEventData1OemCodes = 0xA0;

// Descriptor lengths handed to WriteLogData: LogMcaError's descriptors carry
// EventExtra, all others are three bytes. SEL records go out with DataSize 0.
inline constexpr UINTN McaDescriptorSize = 4;
inline constexpr UINTN ShortDescriptorSize = 3;
inline constexpr UINTN SelRecordDataSize = 0;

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
