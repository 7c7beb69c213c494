// The two records this driver hands to the event loggers: the SMBIOS-style
// event descriptor (3 or 4 bytes, log type 0) and the 16-byte IPMI SEL system
// event record (log type 1), with the codes that appear in them.
#pragma once

#include "interface_support.h"

typedef struct __attribute__((packed)) SmbiosEventDescriptor {
  UINT8 EventType;
  UINT8 EventCode;
  UINT8 EventDetail;
  UINT8 EventExtra;  // only in descriptors of LogMcaError
} SmbiosEventDescriptor;
ELOG_CHECK_SIZE(SmbiosEventDescriptor, 4);
ELOG_CHECK_OFFSET(SmbiosEventDescriptor, EventType, 0);
ELOG_CHECK_OFFSET(SmbiosEventDescriptor, EventCode, 1);
ELOG_CHECK_OFFSET(SmbiosEventDescriptor, EventDetail, 2);
ELOG_CHECK_OFFSET(SmbiosEventDescriptor, EventExtra, 3);

typedef struct __attribute__((packed)) SelRecord {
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
} SelRecord;
ELOG_CHECK_SIZE(SelRecord, 16);
ELOG_CHECK_OFFSET(SelRecord, RecordId, 0);
ELOG_CHECK_OFFSET(SelRecord, RecordType, 2);
ELOG_CHECK_OFFSET(SelRecord, Timestamp, 3);
ELOG_CHECK_OFFSET(SelRecord, GeneratorId, 7);
ELOG_CHECK_OFFSET(SelRecord, EvmRev, 9);
ELOG_CHECK_OFFSET(SelRecord, SensorType, 10);
ELOG_CHECK_OFFSET(SelRecord, SensorNumber, 11);
ELOG_CHECK_OFFSET(SelRecord, EventDirType, 12);
ELOG_CHECK_OFFSET(SelRecord, EventData1, 13);
ELOG_CHECK_OFFSET(SelRecord, EventData2, 14);
ELOG_CHECK_OFFSET(SelRecord, EventData3, 15);

// SMBIOS event-log types used by the builders.
ELOG_CONSTANT(UINT8, SmbiosEventSingleBitEcc, 0x01);
ELOG_CONSTANT(UINT8, SmbiosEventMultiBitEcc, 0x02);
ELOG_CONSTANT(UINT8, SmbiosEventParityMemory, 0x03);
ELOG_CONSTANT(UINT8, SmbiosEventPciParity, 0x09);
ELOG_CONSTANT(UINT8, SmbiosEventPciSystem, 0x0A);
ELOG_CONSTANT(UINT8, SmbiosEventOem, 0x90);

// IPMI sensor types used by the builders.
ELOG_CONSTANT(UINT8, SelSensorMemory, 0x0C);
ELOG_CONSTANT(UINT8, SelSensorCriticalInterrupt, 0x13);
ELOG_CONSTANT(UINT8, SelSensorOem, 0xC0);

// The fixed SEL fields every record carries.
ELOG_CONSTANT(UINT8, SelRecordTypeSystemEvent, 0x02);
ELOG_CONSTANT(UINT16, SelGeneratorSystemSoftware, 0x0021);  // software ID 0x10, bit 0 set
ELOG_CONSTANT(UINT8, SelEvmRevision, 0x04);
ELOG_CONSTANT(UINT8, SelEventDirTypeAssertionSensorSpecific, 0x6F);
// Event Data 1 preset: OEM codes in Event Data 2 and 3; builders OR their
// event offset into bits 3:0.
ELOG_CONSTANT(UINT8, SelEventData1OemCodes, 0xA0);

// Descriptor lengths handed to WriteLogData: LogMcaError's descriptors carry
// EventExtra, all others are three bytes. SEL records go out with DataSize 0.
ELOG_CONSTANT(UINTN, McaDescriptorSize, 4);
ELOG_CONSTANT(UINTN, ShortDescriptorSize, 3);
ELOG_CONSTANT(UINTN, SelRecordDataSize, 0);
