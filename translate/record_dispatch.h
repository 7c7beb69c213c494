// The shared RecordBuffer, and the two phases every error-report entry runs
// over it: build a descriptor and send it to the first logger of log type 0,
// then build a SEL record over it and send that to the first logger of log
// type 1. The records (logger_records.h) are the SMBIOS-style event
// descriptor (3 or 4 bytes) and the 16-byte IPMI SEL system event record.
#pragma once

#include "base/record_variant.h"
#include "elog_redirect_protocol.h"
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

// Sends RecordBuffer through the first LogTargetTable slot that holds an
// interface recorded under LogType. Only that one logger is written, whatever
// it answers; nothing is written when no slot qualifies.
void WriteToFirstLogger(UINT32 LogType, UINTN DataSize, UINT64 *RecordId);

// The one two-phase send. A failed build suppresses only its own phase's
// write; the SEL phase runs whatever the descriptor phase did, over the
// descriptor's bytes (its bytes 0-1 go out as the SEL record's Record ID).
// It and the two build lambdas each caller hands it are always inlined: at
// -Oz the compiler would otherwise keep an out-of-line copy per kind and pass
// the lambdas' captures through the stack, a third more instructions per
// report.
#define SEND_RECORDS_INLINE __attribute__((always_inline))

template <typename DescriptorBuild, typename SelBuild>
SEND_RECORDS_INLINE inline EFI_STATUS SendRecords(UINTN DescriptorSize, DescriptorBuild BuildDescriptor, SelBuild BuildSel) {
  UINT64 RecordId = 0;
  if (BuildDescriptor(&RecordBuffer.Descriptor) == EFI_SUCCESS) {
    WriteToFirstLogger(LogTypeSmbios, DescriptorSize, &RecordId);
  }
  if (BuildSel(&RecordBuffer.Sel) == EFI_SUCCESS) {
    WriteToFirstLogger(LogTypeIpmi, SelRecordDataSize, &RecordId);
  }
  return EFI_SUCCESS;
}

// Two ways of having no record, kept apart on purpose:
// - NoBuilder fills the slot of a kind that has no builder at all in a
//   variant (memory-test errors in VariantDefault). Nothing runs, not even a
//   NULL test, and the buffer is left exactly as it was.
// - NoSelForm is a real SEL builder of a kind whose SEL form is empty (the
//   OEM 0x40, 0x50 and 0x60 kinds). Called directly it refuses a NULL record
//   or buffer as every builder does; otherwise it has no encoding.
// Both leave their phase without a write; only a direct caller of the
// builder sees the difference, in the status.
template <typename RecordType, typename OutType>
EFI_STATUS NoBuilder(const RecordType *, OutType *) {
  return EFI_NOT_FOUND;
}

inline EFI_STATUS NoSelForm(const void *Record, const SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_NOT_FOUND;
}

// The builders of one error kind, by record variant (RecordVariantDefault,
// RecordVariantF17M3); NoBuilder where the kind has none in a variant.
template <typename RecordType>
struct ErrorKindBuilders {
  EFI_STATUS (*Descriptor[RecordVariantCount])(const RecordType *Record, SmbiosEventDescriptor *Out);
  EFI_STATUS (*Sel[RecordVariantCount])(const RecordType *Record, SelRecord *Out);
};

// Both phases for a kind whose builders take (record, buffer). Always
// EFI_SUCCESS.
template <typename RecordType>
EFI_STATUS ReportThroughBuilders(const ErrorKindBuilders<RecordType> &Builders, const RecordType *Record) {
  const UINT8 Variant = ActiveRecordVariant();
  return SendRecords(
      ShortDescriptorSize,
      [&](SmbiosEventDescriptor *Out) SEND_RECORDS_INLINE { return Builders.Descriptor[Variant](Record, Out); },
      [&](SelRecord *Out) SEND_RECORDS_INLINE { return Builders.Sel[Variant](Record, Out); });
}
