// VariantDefault::ReportMcaError: LogMcaError in this variant.
#include "translate/mca_builders.h"
#include "translate/record_dispatch.h"

namespace VariantDefault {

EFI_STATUS ReportMcaError(const McaErrorRecord *Record) {
  // Both builders refuse a NULL record and otherwise encode the entry one
  // scan of the record finds: the scan runs once.
  if (Record == nullptr) {
    return EFI_SUCCESS;
  }
  UINT64 RecordId = 0;
  const McaEntryScan Scan = ScanMcaEntries(*Record);
  if (EncodeMcaDescriptor(*Record, Scan, &RecordBuffer.Descriptor) == EFI_SUCCESS) {
    WriteToFirstLogger(LogTypeSmbios, McaDescriptorSize, &RecordId);
  }
  if (EncodeMcaSelRecord(*Record, Scan, &RecordBuffer.Sel) == EFI_SUCCESS) {
    WriteToFirstLogger(LogTypeIpmi, SelRecordDataSize, &RecordId);
  }
  return EFI_SUCCESS;
}

}  // namespace VariantDefault
