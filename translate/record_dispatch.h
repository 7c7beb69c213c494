// The two phases every error-report entry runs: build a descriptor into
// RecordBuffer and send it to the first logger of log type 0, then build a
// SEL record over it and send that to the first logger of log type 1.
#pragma once

#include "base/record_variant.h"
#include "elog_redirect_protocol.h"
#include "translate/record_formats.h"

// Sends RecordBuffer through the first LogTargetTable slot that holds an
// interface recorded under LogType. Only that one logger is written, whatever
// it answers; nothing is written when no slot qualifies.
void WriteToFirstLogger(UINT32 LogType, UINTN DataSize, UINT64 *RecordId);

// Row index of the active variant in the builder tables below.
inline constexpr UINTN VariantDefaultIndex = 0;
inline constexpr UINTN VariantF17M3Index = 1;
inline constexpr UINTN VariantIndexCount = 2;

inline UINTN ActiveVariantIndex() {
  return RecordVariant == RecordVariantF17M3 ? VariantF17M3Index : VariantDefaultIndex;
}

// Stands in for the builder of a kind that has none in a variant: it builds
// and reads nothing and leaves the phase at EFI_NOT_FOUND, so that every slot
// of a kind's table holds a builder and the entries call it without a test.
template <typename RecordType, typename OutType>
EFI_STATUS NoBuilder(const RecordType *, OutType *) {
  return EFI_NOT_FOUND;
}

// The builders of one error kind for each variant; NoBuilder where the kind
// has no builder in that variant (its phase then writes nothing).
template <typename RecordType>
struct ErrorKindBuilders {
  EFI_STATUS (*Descriptor[VariantIndexCount])(const RecordType *Record, SmbiosEventDescriptor *Out);
  EFI_STATUS (*Sel[VariantIndexCount])(const RecordType *Record, SelRecord *Out);
};

// Both phases for a kind whose builders take (record, buffer). A failed
// build suppresses only its own phase's write. Always EFI_SUCCESS.
template <typename RecordType>
EFI_STATUS ReportThroughBuilders(const ErrorKindBuilders<RecordType> &Builders, const RecordType *Record) {
  UINT64 RecordId = 0;
  const UINTN Variant = ActiveVariantIndex();

  EFI_STATUS Status = Builders.Descriptor[Variant](Record, &RecordBuffer.Descriptor);
  if (Status == EFI_SUCCESS) {
    WriteToFirstLogger(LogTypeSmbios, ShortDescriptorSize, &RecordId);
  }

  Status = Builders.Sel[Variant](Record, &RecordBuffer.Sel);
  if (Status == EFI_SUCCESS) {
    WriteToFirstLogger(LogTypeIpmi, SelRecordDataSize, &RecordId);
  }
  return EFI_SUCCESS;
}
