// VariantF17M3::ReportMcaError: LogMcaError in this variant, the two phases
// of every entry with the builders of one bank.
#include "translate/mca_builders.h"
#include "translate/record_dispatch.h"

namespace VariantF17M3 {

EFI_STATUS ReportMcaError(const McaErrorRecord *Record, const UINT8 *DimmSelector,
                                 const McaLocation *Location, UINT8 BankIndex) {
  UINT64 RecordId = 0;
  if (BuildMcaDescriptor(Record, &RecordBuffer.Descriptor, BankIndex) == EFI_SUCCESS) {
    WriteToFirstLogger(LogTypeSmbios, McaDescriptorSize, &RecordId);
  }
  if (BuildMcaSelRecord(Record, &RecordBuffer.Sel, DimmSelector, Location, BankIndex) == EFI_SUCCESS) {
    WriteToFirstLogger(LogTypeIpmi, SelRecordDataSize, &RecordId);
  }
  return EFI_SUCCESS;
}

}  // namespace VariantF17M3
