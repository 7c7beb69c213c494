// VariantF17M3::BuildMcaDescriptor: the descriptor of one bank.
#include "translate/mca_f17m3_descriptor.h"

#include "translate/mca_builders.h"
#include "translate/mca_f17m3_bank_kinds.h"

namespace VariantF17M3 {

EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out, UINT8 BankIndex) {
  if (Record == nullptr || Out == nullptr || BankIndex >= Record->BankCount) {
    return EFI_INVALID_PARAMETER;
  }
  const McaBankEntry &Bank = *Record->F17M3Bank(BankIndex);
  return EncodeMcaDescriptor(BankKinds.FirstMatch(McaBankKeyOf(Bank), DescriptorTable), *Record, Bank, Out);
}

}  // namespace VariantF17M3
