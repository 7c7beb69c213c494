// VariantDefault::BuildMcaDescriptor: the descriptor of the first entry of a
// record that it can encode.
#include "translate/mca_builders.h"
#include "translate/mca_default_descriptor_rows.h"

namespace VariantDefault {

// Out stays untouched on EFI_NOT_FOUND, so its bytes mean something only after EFI_SUCCESS.
EFI_STATUS EncodeMcaDescriptor(const McaErrorRecord &Record, const McaEntryScan &Scan, SmbiosEventDescriptor *Out) {
  if (Scan.Entry == nullptr) {
    return EFI_NOT_FOUND;
  }
  // A kind added to EntryKindRows needs a row here too: without one the scan still stops at that
  // entry, and the build ends in EFI_NOT_FOUND with no later entry tried.
  for (const McaDescriptorRow &Row : DescriptorRows) {
    if (Row.Kind == Scan.Kind) {
      WriteMcaDescriptor(Row.Encoding, Record, *Scan.Entry, ClassifyEccError, Out);
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EncodeMcaDescriptor(*Record, ScanMcaEntries(*Record), Out);
}

}  // namespace VariantDefault
