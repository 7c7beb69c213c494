// VariantF17M3::BuildMcaDescriptor: the descriptor of one bank, by the first
// of DescriptorRows that matches it.
#include "translate/mca_builders.h"
#include "translate/mca_f17m3_descriptor_rows.h"

namespace VariantF17M3 {

EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out, UINT8 BankIndex) {
  if (Record == nullptr || Out == nullptr || BankIndex >= Record->BankCount) {
    return EFI_INVALID_PARAMETER;
  }
  const McaBankEntry &Bank = *Record->F17M3Bank(BankIndex);
  for (const McaDescriptorRow &Row : DescriptorRows) {
    if (!McaBankMatches(Row.Match, Bank)) {
      continue;
    }
    if (!Row.Encoded) {
      return EFI_NOT_FOUND;
    }
    WriteMcaDescriptor(Row.Encoding, *Record, Bank, ClassifyEccError, Out);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

}  // namespace VariantF17M3
